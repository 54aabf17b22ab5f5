// Recent files: the "Open &Recent" list of the command menu and the desktop's recently-used list
// ($XDG_DATA_HOME/recently-used.xbel, the freedesktop XBEL file that other programs' file
// dialogs read), to which every file opened or saved is added with Velmora as the application.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The desktop's list: $XDG_DATA_HOME/recently-used.xbel (~/.local/share/recently-used.xbel);
// under QStandardPaths' test mode, in Qt's test folder.
QString RecentlyUsedListPath();

// The MIME type a recently-used entry names for `path`: the object file and DirectX types for
// .qzm and .x, else what the MIME database says.
QString RecentFileMimeType(const QString& path);

struct RecentlyUsedUse {
    QString file;        // the file opened or saved (made absolute)
    QString mimeType;
    QString application; // "Velmora"
    QString exec;        // how the application opens it: "'velmora %f'"
    QDateTime when = QDateTime::currentDateTimeUtc();
};

// Adds `use` to the XBEL list at `listPath`: a new bookmark, or the file's bookmark with its
// modified and visited times, MIME type and this application's entry (count + 1) brought up to
// date. Every other bookmark, element and attribute is kept as it was. The list is written
// beside itself and renamed over it when complete. A list that cannot be read (not XML, not
// XBEL) is left alone: false, with `error` saying why, and nothing written.
bool AddToRecentlyUsed(const QString& listPath, const RecentlyUsedUse& use, QString* error = nullptr);

// The command menu's list: the last kRecentFilesShown files, newest first, without repeats.
// Kept in the program's settings ("recentFiles") when `kept` is on; otherwise for this run only.
class CRecentFiles {
public:
    static constexpr int kRecentFilesShown = 12;

    // `kept`: read from and written to the settings, and each file added to the desktop's list.
    explicit CRecentFiles(bool kept = false);

    const QStringList& Files() const { return m_files; }
    // Puts `path` first (made absolute); the desktop's list learns of it when kept.
    void Add(const QString& path);
    void Remove(const QString& path);

private:
    void Store() const;

    bool m_kept;
    QStringList m_files;
};
