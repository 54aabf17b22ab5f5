// Recovery copies of unsaved work. While the model has unsaved changes the main window hands a
// copy of it here every so often (the copy is taken on the user-interface thread, which is
// cheap); it is written on a worker thread, atomically, as an object file in the per-user data
// folder ("recovery" below QStandardPaths::AppDataLocation, so XDG_DATA_HOME is honoured).
//
// Each running instance writes its own copy, ID.qzm, with the meshes kept beside the model in
// ID.kept.x (a DirectX file of their frames and meshes; none while there are none), with ID.info beside it (the file the work
// belongs to and when the copy was written) and holds the lock file ID.lock for as long as it
// runs, so that another instance never takes a live one's copy. At start, the copies whose lock
// no running process holds are offered for recovery.
#pragma once

#include "files/FileResult.h"
#include "files/ObjectFileImage.h"
#include "model/MeshImage.h"

#include <QDateTime>
#include <QString>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// A copy left by an instance that no longer runs.
struct RecoveryCandidate {
    QString id;
    QString copyPath;     // the object file
    QString keptPath;     // the kept meshes' DirectX file; empty when the copy has none
    QString keptTextureFolder; // where the kept meshes' textures were found (their file's folder)
    QString originalPath; // the file the work was opened from or saved to; empty for never saved
    QDateTime written;    // when the copy was written (local time)
};

class CRecoveryCopies {
public:
    // `folder` empty: DefaultFolder().
    explicit CRecoveryCopies(QString folder = {});
    CRecoveryCopies(const CRecoveryCopies&) = delete;
    CRecoveryCopies& operator=(const CRecoveryCopies&) = delete;
    // Waits for a write in progress; the copy stays (only Remove() removes it).
    ~CRecoveryCopies();

    // "recovery" in the per-user data folder.
    static QString DefaultFolder();
    // Seconds between copies: VELMORA_AUTOSAVE_SECONDS when it holds a positive number, else the
    // setting "autosaveSeconds" when it is a whole number from 1 to a day (KeptSettings), else 60.
    static int IntervalSeconds();

    // Starts writing `image` and `kept` as this instance's copy of the work that belongs to
    // `originalPath`, on a worker thread. False, and nothing started, while the previous write
    // still runs or when the folder cannot be made or locked (then `refused` says why).
    bool Write(ObjectFileImage image, KeptScenes kept, const QString& originalPath, QString* refused = nullptr);
    // Waits for the write in progress (if any) and gives its result; success when there was none.
    FileResult Wait();
    // The result of the last write once it has ended, given once; nothing while it runs or when
    // it was given already.
    std::optional<FileResult> TakeFinished();
    bool Writing() const;
    // Removes this instance's copy (a clean exit, Discard, a save); waits for a write first.
    void Remove();
    // This instance's copy (it exists only after a write).
    QString CopyPath() const;
    const QString& Folder() const { return m_folder; }

    // The copies whose instance no longer runs, oldest first. Each stays locked by this instance
    // until it is adopted, set aside or this object goes.
    std::vector<RecoveryCandidate> TakeAbandoned();
    // Recover: the abandoned copy becomes this instance's own copy, so that a crash before the
    // next write still keeps it. False when its files could not be moved (it is then left as is).
    bool Adopt(const RecoveryCandidate& candidate);
    // Do not recover: the copy is renamed aside ("set-aside-ID.qzm") and never offered again.
    void SetAside(const RecoveryCandidate& candidate);

private:
    QString PathOf(const QString& id, const char* suffix) const;
    bool LockOwnCopy();

    QString m_folder;
    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    std::vector<std::unique_ptr<QLockFile>> m_taken; // locks of abandoned copies being offered
    std::future<FileResult> m_write;
    bool m_unreported = false; // the last write's result has not been taken
};
