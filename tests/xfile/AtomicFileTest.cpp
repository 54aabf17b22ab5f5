// Saving over real files in a temporary folder: links are written through, read-only files are
// left alone with a reason, permissions carry over, and nothing is left beside the target.
#include "platform/xfile/AtomicFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Each test gets its own fresh folder made by mkdtemp in SetUp and removed with everything in it
// in TearDown, so the entry counts below see only what the test and the save left there.
class AtomicSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX of the pattern in place, so the pattern must be a
        // writable buffer; the string's non-const data() gives one, and the rewritten pattern is
        // then the folder's name.
        std::string pattern = (fs::temp_directory_path() / "atomicXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Owner permissions are added back to the folder before it is removed, so that removal is
        // not blocked by missing permissions; errors are ignored so a failed cleanup cannot fail a
        // test.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes; a file that cannot be opened reads as an empty
        // string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the next line runs.
    static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static unsigned Mode(const fs::path& path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // The mask keeps the permission bits together with setuid, setgid and sticky and drops the
        // file-type bits, so a regular file with st_mode 0100640 gives 0640.
        return info.st_mode & 07777;
    }
    // Counts only the folder's direct entries; a value of 1 after a save means nothing was left
    // beside the target.
    std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
};

} // namespace

TEST_F(AtomicSave, NewAndReplacedFilesHoldTheBytesAndKeepThePermissions)
{
    const fs::path target = dir / "model.qzm";
    // An empty string means the save succeeded; any other string is the error.
    EXPECT_EQ(xfile::WriteFileAtomically(target.string(), "first"), "");
    EXPECT_EQ(Read(target), "first");

    // Two different modes in turn, so a save that created a new file with default permissions
    // would fail one of the Mode checks.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    EXPECT_EQ(xfile::WriteFileAtomically(target.string(), "second"), "");
    EXPECT_EQ(Read(target), "second");
    EXPECT_EQ(Mode(target), 0640u);
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    EXPECT_EQ(xfile::WriteFileAtomically(target.string(), "third"), "");
    EXPECT_EQ(Mode(target), 0604u);
    EXPECT_EQ(Entries(), 1u); // no partial file left behind
}

TEST_F(AtomicSave, ALinkIsWrittenThroughAndStaysALink)
{
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "model.qzm";
    Write(real, "old");
    // A relative link, and a link to that link.
    fs::create_symlink(fs::path("real") / "model.qzm", dir / "link.qzm");
    // The second link points at the first by a name relative to the folder, so writing through it
    // resolves two links before reaching the real file.
    fs::create_symlink("link.qzm", dir / "link2.qzm");
    for (const char* name : {"link.qzm", "link2.qzm"}) {
        SCOPED_TRACE(name);
        const std::string bytes = std::string("through ") + name;
        EXPECT_EQ(xfile::WriteFileAtomically((dir / name).string(), bytes), "");
        // The name is still a link afterwards: the file at the end of the chain was replaced, not
        // the link itself.
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(Read(real), bytes);
    }
    // A link whose file does not exist yet makes that file.
    fs::create_symlink(fs::path("real") / "new.qzm", dir / "dangling.qzm");
    EXPECT_EQ(xfile::WriteFileAtomically((dir / "dangling.qzm").string(), "made"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.qzm"));
    EXPECT_EQ(Read(dir / "real" / "new.qzm"), "made");
}

TEST_F(AtomicSave, AReadOnlyFileIsNotReplacedAndTheErrorSaysSo)
{
    const fs::path target = dir / "locked.qzm";
    Write(target, "keep me");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const std::string error = xfile::WriteFileAtomically(target.string(), "lost");
    // The error must give both the reason and the file's name.
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_NE(error.find("locked.qzm"), std::string::npos) << error;
    EXPECT_EQ(Read(target), "keep me");
    EXPECT_EQ(Mode(target), 0444u);
    EXPECT_EQ(Entries(), 1u);
    // Through a link as well.
    fs::create_symlink("locked.qzm", dir / "link.qzm");
    // The link resolves to the read-only file, so the save is refused there too.
    EXPECT_NE(xfile::WriteFileAtomically((dir / "link.qzm").string(), "lost").find("read-only"), std::string::npos);
    EXPECT_EQ(Read(target), "keep me");
}

TEST_F(AtomicSave, AFullDiskKeepsTheOldFile)
{
    const fs::path target = dir / "model.qzm";
    Write(target, "old");
    // The simulated full disk is switched off again right after the failing save, so it cannot
    // affect later saves in the process.
    xfile::SimulateFullDisk(2);
    EXPECT_NE(xfile::WriteFileAtomically(target.string(), "longer than two"), "");
    xfile::SimulateFullDisk(std::nullopt);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Entries(), 1u);
}
