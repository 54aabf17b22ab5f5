#include "platform/xfile/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace xfile {

namespace {
std::optional<std::uint64_t> g_fullDiskAfter;
}

void SimulateFullDisk(std::optional<std::uint64_t> bytes)
{
    g_fullDiskAfter = bytes;
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target))
{
    partial_ = target_;
    partial_ += ".part";
    file_ = std::fopen(partial_.c_str(), "wb");
    created_ = file_ != nullptr;
    if (!file_)
        Fail("cannot create " + partial_.string() + ": " + std::strerror(errno));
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
    const bool flushed = std::fflush(file_) == 0;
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
