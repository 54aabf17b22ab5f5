/*
 * These tests cover the binary material palette file: a 29-byte header holding a 4-byte record
 * count at offset 23, followed by records of 73 fixed bytes plus the stored name and texture name
 * lengths. Expected files are built by hand from byte pieces and compared exactly against
 * SavePalette and EncodePalette. Read-back goes through LoadPalette and LoadPaletteFromMemory,
 * which append to the caller's list and report status, counts and a message. The tests also check
 * how foreign, cut-short and unwritable files fail, and that a failed save leaves nothing behind.
 * Each test works in its own temporary folder.
 */
#include "materials/PaletteFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the byte pieces in order, so a file layout can be written down one field at a time.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The explicit size lets embedded or trailing zeros count: Text("default", 8) includes the
// terminating zero.
Bytes Text(const char* s, std::size_t size)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + size);
}

// This is 23 bytes of magic text, a zero count and two closing bytes: 23 + 4 + 2 = 29.
const Bytes kEmptyPalette = Concat({Text("QUARTZ Material V358bin", 23), {0, 0, 0, 0, 0x00, 0x0A}});

// The record of a new material, laid out by hand.
const Bytes kDefaultRecord = Concat({
    {8, 0, 0, 0, 0},
    Text("default", 8),
    {0},
    {0xFF, 0, 0, 0, 0, 0, 0xFF, 0},
    {0x0A},
    {0x00, 0x00, 0x80, 0x3F, 0},
    Bytes(45, 0),
    {0x0A},
    {5, 0, 0, 0, 0},
    Text("none", 5),
    {0, 0x0A},
});

// Writes the count into the four bytes at offset 23 in host byte order.
Bytes PaletteHeader(std::uint32_t count)
{
    Bytes header = kEmptyPalette;
    std::memcpy(&header[23], &count, 4);
    return header;
}

// Spreads index i over bytes, floats and names so records differ in many fields. -0.0f checks that
// a signed zero keeps its bytes, and every third record gets a texture name.
MaterialRecord Sample(int i)
{
    MaterialRecord m;
    m.setName("material" + std::to_string(i));
    m.red = static_cast<std::uint8_t>(10 * i);
    m.green = static_cast<std::uint8_t>(255 - i);
    m.blue = static_cast<std::uint8_t>(i * i);
    m.alpha = static_cast<std::uint8_t>(128 + i);
    m.power = 2.5f * static_cast<float>(i);
    m.specularRed = 0.1f * static_cast<float>(i);
    m.emissiveGreen = 1.0f / static_cast<float>(i + 3);
    m.ambientBlue = 0.75f;
    m.ambientRed = -0.0f;
    if (i % 3 == 0)
        m.setTextureName("/textures/brick" + std::to_string(i) + ".bmp");
    return m;
}

// Records the debug lines of the reader for one test.
class DebugLines {
public:
    // Swaps in a sink that collects lines and keeps the previous sink. The destructor puts it
    // back, so the capture lasts exactly as long as this object.
    DebugLines()
    {
        m_previous = SetPaletteDebugSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~DebugLines() { SetPaletteDebugSink(std::move(m_previous)); }
    std::vector<std::string> lines;

private:
    PaletteDebugSink m_previous;
};

class PaletteFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the test and emptied first, so files from an earlier run
        // cannot affect the checks.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::path(::testing::TempDir()) / ("palette-" + std::string(info->name()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    static Bytes ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The stream iterator keeps zero bytes. A file that cannot be opened reads as empty.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteAll(const std::string& path, const Bytes& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path m_dir;
};

} // namespace

TEST_F(PaletteFiles, EmptyPaletteIsTwentyNineBytes)
{
    const std::string path = PathOf("empty.xmf");
    // The empty list is passed as an empty span.
    EXPECT_TRUE(SavePalette(path, {}).ok());
    EXPECT_EQ(ReadAll(path), kEmptyPalette);

    std::vector<MaterialRecord> read;
    const PaletteResult result = LoadPalette(path, read);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.declaredCount, 0u);
    EXPECT_TRUE(read.empty());
}

TEST_F(PaletteFiles, NewMaterialRecordIsEightySixBytes)
{
    const MaterialRecord fresh;
    const Bytes bytes = EncodePalette({&fresh, 1});
    ASSERT_EQ(kDefaultRecord.size(), 86u);
    EXPECT_EQ(bytes, Concat({PaletteHeader(1), kDefaultRecord}));

    std::vector<MaterialRecord> read;
    ASSERT_TRUE(LoadPaletteFromMemory(bytes, read).ok());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], fresh);
}

TEST_F(PaletteFiles, TenMaterialsRoundTripByteExact)
{
    std::vector<MaterialRecord> materials;
    for (int i = 0; i < 10; ++i)
        materials.push_back(Sample(i));
    materials[4].setName("ninechars");
    // "ninechars" has nine letters, and the stored length of 10 includes its zero.
    ASSERT_EQ(materials[4].nameLength, 10u);

    const std::string path = PathOf("ten.xmf");
    ASSERT_TRUE(SavePalette(path, materials).ok());
    const Bytes written = ReadAll(path);
    std::size_t expectedSize = 29;
    for (const MaterialRecord& m : materials)
        expectedSize += 73 + m.nameLength + m.textureNameLength;
    EXPECT_EQ(written.size(), expectedSize);

    // The list is appended to, not replaced.
    std::vector<MaterialRecord> read(1);
    const PaletteResult result = LoadPalette(path, read);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.declaredCount, 10u);
    EXPECT_EQ(result.materialsRead, 10u);
    ASSERT_EQ(read.size(), 11u);
    EXPECT_EQ(read[0], MaterialRecord{});
    read.erase(read.begin());
    EXPECT_EQ(read, materials);
    EXPECT_EQ(read[4].name, "ninechars");
    EXPECT_EQ(read[1].specularGreen, 0.0f);

    // Saving what was read must reproduce the first file byte for byte.
    ASSERT_TRUE(SavePalette(path, read).ok());
    EXPECT_EQ(ReadAll(path), written);
}

TEST_F(PaletteFiles, StoredLengthDecidesTheBytesWritten)
{
    // A length longer than the text pads with zeros; the text reads back up to its first zero.
    MaterialRecord m;
    // A length of 12 for the 8-byte "default" makes the writer pad. The name bytes start at 34 (29
    // + 5) and hold seven letters and five zeros.
    m.nameLength = 12;
    Bytes bytes = EncodePalette({&m, 1});
    EXPECT_EQ(bytes.size(), 29u + 73 + 12 + 5);
    EXPECT_EQ(Bytes(bytes.begin() + 34, bytes.begin() + 46), Concat({Text("default", 7), Bytes(5, 0)}));
    std::vector<MaterialRecord> read;
    ASSERT_TRUE(LoadPaletteFromMemory(bytes, read).ok());
    EXPECT_EQ(read.at(0).name, "default");
    // The reader keeps the stored length, so encoding again gives the same bytes.
    EXPECT_EQ(read.at(0).nameLength, 12u);
    EXPECT_EQ(EncodePalette(read), bytes);
}

TEST_F(PaletteFiles, OtherFilesGiveNoMaterials)
{
    struct Case {
        const char* name;
        Bytes bytes;
        PaletteStatus status;
    };
    const Case cases[] = {
        {"text palette", Text("QUARTZ Material V358txt\n0 materials", 35), PaletteStatus::TextPalette},
        {"other file", Text("xof 0303txt 0032\n", 17), PaletteStatus::NotPalette},
        {"empty file", {}, PaletteStatus::NotPalette},
        {"older magic", Text("QUARTZ Material V357bin\0\0\0\0\0\n", 29), PaletteStatus::NotPalette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("other.xmf");
        WriteAll(path, c.bytes);
        std::vector<MaterialRecord> read;
        const PaletteResult result = LoadPalette(path, read);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.message.empty());
        EXPECT_TRUE(read.empty());
    }

    std::vector<MaterialRecord> read;
    const PaletteResult missing = LoadPalette(PathOf("missing.xmf"), read);
    EXPECT_EQ(missing.status, PaletteStatus::CannotOpen);
    // A folder path fails to open just like a missing file.
    EXPECT_EQ(LoadPalette(m_dir.string(), read).status, PaletteStatus::CannotOpen);
    EXPECT_TRUE(read.empty());
}

TEST_F(PaletteFiles, ReaderReportsTheFirstBytesItRead)
{
    DebugLines debug;
    std::vector<MaterialRecord> read;
    LoadPaletteFromMemory(kEmptyPalette, read);
    LoadPaletteFromMemory(Text("short", 5), read);
    LoadPaletteFromMemory(Text("ab\0cd", 5), read);
    // A debug line holds at most the first 22 bytes read and stops at a zero byte, followed by
    // "end".
    EXPECT_EQ(debug.lines, (std::vector<std::string>{"\n  QUARTZ Material V358biend\n", "\n  shortend\n", "\n  abend\n"}));
}

TEST_F(PaletteFiles, BrokenPalettesKeepTheRecordsBeforeTheFault)
{
    const MaterialRecord fresh;
    const Bytes whole = Concat({PaletteHeader(3), kDefaultRecord, kDefaultRecord, kDefaultRecord});
    auto cut = [&](std::size_t size) { return Bytes(whole.begin(), whole.begin() + static_cast<long>(size)); };
    auto withWord = [](Bytes bytes, std::size_t offset, std::uint32_t value) {
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    // The second record starts after the 29-byte header and one 86-byte record. Its texture length
    // field sits 74 bytes in: 5 + 8 + 1 + 9 + 50 + 1.
    const std::size_t second = 29 + 86;
    const std::size_t secondTextureLength = second + 5 + 8 + 1 + 9 + 50 + 1;

    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t kept;
        const char* messagePart;
    };
    const Case cases[] = {
        {"ends inside the header", cut(25), 0, "before its material count"},
        {"ends after the first record", cut(second), 1, "ends after 1"},
        {"ends inside the second name length", cut(second + 3), 1, "material 2 of 3"},
        {"ends inside the second record", cut(second + 40), 1, "name of material 2"},
        {"ends before the second record's last byte", cut(second + 85), 1, "texture name of material 2"},
        {"name length past the end", withWord(whole, second, 0xFFFFFFF0u), 1, "name of material 2"},
        {"texture length past the end", withWord(whole, secondTextureLength, 0x7FFFFFFFu), 1, "texture name"},
        {"absurd count", withWord(whole, 23, 0xFFFFFFFFu), 3, "ends after 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MaterialRecord> read;
        const PaletteResult result = LoadPaletteFromMemory(c.bytes, read);
        EXPECT_EQ(result.status, PaletteStatus::Truncated);
        EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
        EXPECT_EQ(result.materialsRead, c.kept);
        ASSERT_EQ(read.size(), c.kept);
        for (const MaterialRecord& m : read)
            EXPECT_EQ(m, fresh);
    }
    // The whole file and extra bytes after the last record read fine.
    std::vector<MaterialRecord> read;
    EXPECT_TRUE(LoadPaletteFromMemory(whole, read).ok());
    // Bytes after the last record are ignored. The second load appends to the first, giving 3 + 3
    // = 6.
    EXPECT_TRUE(LoadPaletteFromMemory(Concat({whole, {1, 2, 3}}), read).ok());
    EXPECT_EQ(read.size(), 6u);
}

TEST_F(PaletteFiles, CutShortFileOnDiskIsReadLikeOneInMemory)
{
    const std::string path = PathOf("cut.xmf");
    // The second record is cut after 50 of its 86 bytes.
    WriteAll(path, Concat({PaletteHeader(2), kDefaultRecord, Bytes(kDefaultRecord.begin(), kDefaultRecord.begin() + 50)}));
    std::vector<MaterialRecord> read;
    const PaletteResult result = LoadPalette(path, read);
    EXPECT_EQ(result.status, PaletteStatus::Truncated);
    EXPECT_EQ(read.size(), 1u);
}

TEST_F(PaletteFiles, FailedSaveLeavesNothingAndKeepsTheOldFile)
{
    const MaterialRecord fresh;
    const PaletteResult noFolder = SavePalette(PathOf("no-such-folder/p.xmf"), {&fresh, 1});
    EXPECT_EQ(noFolder.status, PaletteStatus::CannotWrite);
    EXPECT_FALSE(noFolder.message.empty());
    // The missing folder is not created by the save.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "no-such-folder"));

    // A folder in the way of the target: the save fails and no partial file stays behind.
    std::filesystem::create_directory(m_dir / "taken.xmf");
    EXPECT_EQ(SavePalette(PathOf("taken.xmf"), {&fresh, 1}).status, PaletteStatus::CannotWrite);
    // Only the blocking folder remains in the test folder, so no partial or temporary file was
    // left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);

    // Replacing an existing palette.
    const std::string path = PathOf("p.xmf");
    // A 500-byte file shrinks to exactly the 29 bytes of an empty palette, with none of the old
    // bytes left.
    WriteAll(path, Bytes(500, 'x'));
    ASSERT_TRUE(SavePalette(path, {}).ok());
    EXPECT_EQ(ReadAll(path), kEmptyPalette);
}
