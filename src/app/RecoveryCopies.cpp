#include "app/RecoveryCopies.h"

#include "app/KeptSettings.h"
#include "files/DirectXFile.h"
#include "files/ObjectFileFormat.h"
#include "platform/ui/ProgramSettings.h"
#include "platform/xfile/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <filesystem>

namespace {

constexpr const char* kKeptSuffix = ".kept.x";

// The kept scenes' file: written when there are any, removed when there are none (a copy never
// pairs with an older copy's meshes).
FileResult WriteKeptScenes(const std::string& path, const KeptScenes& kept)
{
    if (kept.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return FileResult::Success();
    }
    std::string bytes;
    if (FileResult r = EncodeKeptScenes(kept, true, bytes); !r)
        return r;
    if (const std::string error = xfile::WriteFileAtomically(path, bytes); !error.empty())
        return FileResult::Failure(error);
    return FileResult::Success();
}
const QString kSetAsidePrefix = QStringLiteral("set-aside-");

// The copy's description beside it: the work's own file and when the copy was written.
bool WriteInfo(const QString& path, const QString& originalPath, const QString& textureFolder, const QDateTime& written)
{
    QJsonObject info;
    info.insert(QStringLiteral("file"), originalPath);
    if (!textureFolder.isEmpty())
        info.insert(QStringLiteral("keptTextureFolder"), textureFolder);
    info.insert(QStringLiteral("written"), written.toUTC().toString(Qt::ISODate));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(info).toJson(QJsonDocument::Compact));
    return file.commit();
}

void ReadInfo(const QString& path, RecoveryCandidate& candidate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject info = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    candidate.originalPath = info.value(QStringLiteral("file")).toString();
    candidate.keptTextureFolder = info.value(QStringLiteral("keptTextureFolder")).toString();
    const QDateTime written = QDateTime::fromString(info.value(QStringLiteral("written")).toString(), Qt::ISODate);
    if (written.isValid())
        candidate.written = written.toLocalTime();
}

} // namespace

CRecoveryCopies::CRecoveryCopies(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

CRecoveryCopies::~CRecoveryCopies()
{
    (void)Wait(); // a copy half written is no copy; its result has no one left to tell
}

QString CRecoveryCopies::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("recovery"));
}

int CRecoveryCopies::IntervalSeconds()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VELMORA_AUTOSAVE_SECONDS", &ok);
    if (ok && fromEnvironment > 0)
        return fromEnvironment;
    return ReadKeptSettings(*ui::ProgramSettings()).autosaveSeconds;
}

QString CRecoveryCopies::PathOf(const QString& id, const char* suffix) const
{
    return QDir(m_folder).filePath(id + QLatin1String(suffix));
}

QString CRecoveryCopies::CopyPath() const
{
    return PathOf(m_id, ".qzm");
}

bool CRecoveryCopies::LockOwnCopy()
{
    if (m_lock)
        return true;
    if (!QDir().mkpath(m_folder))
        return false;
    auto lock = std::make_unique<QLockFile>(PathOf(m_id, ".lock"));
    lock->setStaleLockTime(0); // a live instance's lock never goes stale with age
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

bool CRecoveryCopies::Writing() const
{
    return m_write.valid() && m_write.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

bool CRecoveryCopies::Write(ObjectFileImage image, KeptScenes kept, const QString& originalPath, QString* refused)
{
    if (Writing())
        return false;
    if (!LockOwnCopy()) {
        if (refused)
            *refused = QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    (void)Wait(); // the finished previous write: its result is replaced by this one's
    const std::string copy = QFile::encodeName(CopyPath()).toStdString();
    const std::string keptCopy = QFile::encodeName(PathOf(m_id, kKeptSuffix)).toStdString();
    const QString info = PathOf(m_id, ".info");
    // The kept meshes are written as one file: their textures are looked for where the first
    // file that brought some was read from.
    QString textureFolder;
    for (const auto& scene : kept) {
        if (scene && !scene->sourceFolder.empty()) {
            textureFolder = QString::fromStdString(scene->sourceFolder);
            break;
        }
    }
    m_write = std::async(std::launch::async, [image = std::move(image), kept = std::move(kept), copy, keptCopy, info,
                                              originalPath, textureFolder] {
        FileResult result = SaveObjectFileImage(copy, image, {});
        // The kept scenes are shared and never changed, so reading them here is safe.
        if (result)
            result = WriteKeptScenes(keptCopy, kept);
        if (result && !WriteInfo(info, originalPath, textureFolder, QDateTime::currentDateTime()))
            result = FileResult::Failure("cannot write " + info.toStdString());
        return result;
    });
    m_unreported = true;
    return true;
}

std::optional<FileResult> CRecoveryCopies::TakeFinished()
{
    if (!m_unreported || Writing())
        return std::nullopt;
    m_unreported = false;
    return Wait();
}

FileResult CRecoveryCopies::Wait()
{
    if (!m_write.valid())
        return FileResult::Success();
    return m_write.get();
}

void CRecoveryCopies::Remove()
{
    (void)Wait(); // the copy goes either way
    m_unreported = false;
    QFile::remove(CopyPath());
    QFile::remove(PathOf(m_id, kKeptSuffix));
    QFile::remove(PathOf(m_id, ".info"));
}

std::vector<RecoveryCandidate> CRecoveryCopies::TakeAbandoned()
{
    std::vector<RecoveryCandidate> found;
    const QFileInfoList copies = QDir(m_folder).entryInfoList({ QStringLiteral("*.qzm") }, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& copy : copies) {
        const QString id = copy.completeBaseName();
        if (id == m_id || id.startsWith(kSetAsidePrefix))
            continue;
        // Held by a running instance: not ours to offer. A lock left by a process that is gone
        // is stale and taken over.
        auto lock = std::make_unique<QLockFile>(PathOf(id, ".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        RecoveryCandidate candidate{ id, copy.absoluteFilePath(), {}, {}, {}, copy.lastModified() };
        if (QFileInfo::exists(PathOf(id, kKeptSuffix)))
            candidate.keptPath = PathOf(id, kKeptSuffix);
        ReadInfo(PathOf(id, ".info"), candidate);
        found.push_back(std::move(candidate));
        m_taken.push_back(std::move(lock));
    }
    return found;
}

bool CRecoveryCopies::Adopt(const RecoveryCandidate& candidate)
{
    if (!LockOwnCopy())
        return false;
    (void)Wait();
    QFile::remove(CopyPath());
    QFile::remove(PathOf(m_id, kKeptSuffix));
    QFile::remove(PathOf(m_id, ".info"));
    if (!QFile::rename(candidate.copyPath, CopyPath()))
        return false;
    if (!candidate.keptPath.isEmpty() && !QFile::rename(candidate.keptPath, PathOf(m_id, kKeptSuffix))) {
        (void)QFile::rename(CopyPath(), candidate.copyPath); // as it was: the copy stays whole
        return false;
    }
    (void)QFile::rename(PathOf(candidate.id, ".info"), PathOf(m_id, ".info")); // the info is a help only
    QFile::remove(PathOf(candidate.id, ".lock"));
    return true;
}

void CRecoveryCopies::SetAside(const RecoveryCandidate& candidate)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-"));
    (void)QFile::rename(candidate.copyPath, PathOf(kSetAsidePrefix + stamp + candidate.id, ".qzm"));
    if (!candidate.keptPath.isEmpty())
        (void)QFile::rename(candidate.keptPath, PathOf(kSetAsidePrefix + stamp + candidate.id, kKeptSuffix));
    (void)QFile::rename(PathOf(candidate.id, ".info"), PathOf(kSetAsidePrefix + stamp + candidate.id, ".info"));
}
