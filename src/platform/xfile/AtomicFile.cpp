#include "platform/xfile/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xfile {

namespace {
std::optional<std::uint64_t> g_fullDiskAfter;

// A symbolic link is saved through: the file it names is replaced and the link stays. Links to
// links are followed as the system would (at most 40 of them).
std::filesystem::path FollowLinks(std::filesystem::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            return path;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// A file nobody may write to is not replaced, even by a user the system would let do it.
bool IsReadOnly(const std::filesystem::path& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

// The folder's entry for the renamed file reaches the disk too. Not every file system can sync a
// folder; the file itself is already safe then, so a failure here changes nothing.
void SyncFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}
} // namespace

void SimulateFullDisk(std::optional<std::uint64_t> bytes)
{
    g_fullDiskAfter = bytes;
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(FollowLinks(std::move(target)))
{
    struct stat old {};
    const bool replaces = ::stat(target_.c_str(), &old) == 0;
    if (replaces && S_ISREG(old.st_mode) && IsReadOnly(target_, old)) {
        Fail(target_.string() + " is read-only, so it was not replaced");
        return;
    }
    partial_ = target_;
    partial_ += ".part";
    file_ = std::fopen(partial_.c_str(), "wb");
    created_ = file_ != nullptr;
    if (!file_) {
        Fail("cannot create " + partial_.string() + ": " + std::strerror(errno));
        return;
    }
    // The new file takes the old one's permissions (and owner, where this user may give it).
    if (replaces && S_ISREG(old.st_mode)) {
        (void)::fchown(::fileno(file_), old.st_uid, old.st_gid);
        if (::fchmod(::fileno(file_), old.st_mode & 07777) != 0)
            Fail("cannot give " + partial_.string() + " the permissions of " + target_.string() + ": " +
                 std::strerror(errno));
    }
}

AtomicFile::~AtomicFile()
{
    if (file_)
        std::fclose(file_);
    // Only what this file created is removed: a failed creation leaves whatever stood there.
    if (created_ && !committed_) {
        std::error_code ignored;
        std::filesystem::remove(partial_, ignored);
    }
}

void AtomicFile::Fail(std::string why)
{
    if (!failed_)
        error_ = std::move(why);
    failed_ = true;
}

bool AtomicFile::Write(std::string_view bytes)
{
    if (!Ok())
        return false;
    std::size_t allowed = bytes.size();
    if (g_fullDiskAfter) {
        allowed = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, *g_fullDiskAfter));
        *g_fullDiskAfter -= allowed;
    }
    if (std::fwrite(bytes.data(), 1, allowed, file_) != allowed || allowed < bytes.size()) {
        Fail("cannot write " + target_.string() + ": " + std::strerror(allowed < bytes.size() ? ENOSPC : errno));
        return false;
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (!Ok())
        return false;
    // Every byte is on the disk before the new file takes the old one's name.
    const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    const int savedErrno = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        Fail("cannot write " + target_.string() + ": " + std::strerror(flushed ? errno : savedErrno));
        return false;
    }
    std::error_code error;
    std::filesystem::rename(partial_, target_, error);
    if (error) {
        Fail("cannot replace " + target_.string() + ": " + error.message());
        return false;
    }
    committed_ = true;
    SyncFolder(target_);
    return true;
}

std::string WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFile file(path);
    if (file.Write(bytes) && file.Commit())
        return {};
    return file.Error();
}

} // namespace xfile
