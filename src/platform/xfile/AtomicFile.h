// A file written whole or not at all: the bytes go to a file beside the target, which replaces the
// target only once every byte is on disk. Until then, and after any failure, the old file stays
// exactly as it was. Used by every writer of the program's own files.
//
// The bytes are synced to the disk before the rename and the folder after it. A symbolic link is
// written through (the file it names is replaced, the link stays); a file without write
// permission is not replaced; the new file keeps the old one's permissions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace xfile {

// Where a writer puts its bytes, part by part. A part that cannot be stored fails the write.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    [[nodiscard]] virtual bool Write(std::string_view bytes) = 0;
};

class AtomicFile final : public ByteSink {
public:
    // Creates the file beside `target`; Ok() says whether that worked.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile() override; // removes the partial file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Ok() const { return file_ != nullptr && !failed_; }
    [[nodiscard]] bool Write(std::string_view bytes) override;
    // Flushes, closes and moves the file over the target. False (target untouched) on any failure.
    [[nodiscard]] bool Commit();
    // What went wrong, for the user; empty while all is well.
    const std::string& Error() const { return error_; }

private:
    void Fail(std::string why);

    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::FILE* file_ = nullptr;
    bool created_ = false;
    bool failed_ = false;
    bool committed_ = false;
    std::string error_;
};

// Test hook: every AtomicFile created afterwards stores at most `bytes` bytes and then reports
// the disk full; nullopt ends the simulation.
void SimulateFullDisk(std::optional<std::uint64_t> bytes);

// Writes `bytes` to `path` through an AtomicFile; the error text on failure, empty on success.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace xfile
