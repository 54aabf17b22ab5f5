// Save, open and compare: every float bit for bit, names whole, -1 entries kept.

#include "ObjectFileFixture.h"

namespace {

class ObjectFileRoundTrip : public ::testing::Test {
protected:
    // Saves the model to path, opens it into a fresh model and compares field by field, then saves
    // that opened model to a second file and compares its bytes with the first. Any value the
    // reader alters or drops then shows up in the bytes as well as in the model.
    void ExpectRoundTrip(const TestModel& model)
    {
        TestModel opened;
        // The file at path stays on disk after this call, so the ReadBytes below reads exactly
        // what the first save wrote.
        SaveAndOpen(model, opened, path);
        ExpectSameModel(model, opened);
        // Saving the opened model again gives the same bytes.
        const std::string first = ReadBytes(path);
        // A separate file keeps the first save untouched while the second is written.
        const std::string again = dir.filePath("again.qzm").toStdString();
        ASSERT_TRUE(SaveObjectFile(again, *opened.mesh, opened.materials, opened.faceMaterials, opened.groups).ok);
        EXPECT_EQ(ReadBytes(again), first);
    }

    // Lives as long as the fixture, so the UI and debug output of every save and open in a test
    // lands here.
    ui::ScriptedResponder responder;
    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before path asks it for a file name;
    // declaring path above dir would query an unconstructed directory.
    std::string path = dir.filePath("model.qzm").toStdString();
};

// Floats whose shortest text is long, tiny, huge or negative zero.
const float kAwkward[] = {0.1f, -0.0f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f, -123456.789f, 16777217.0f};

} // namespace

TEST_F(ObjectFileRoundTrip, PointsAndGroupsWithoutFaces)
{
    TestModel m;
    // Each point takes its values from shifted places in kAwkward, so every awkward float turns up
    // as x, y, u and v. For example, i = 7 gives x 16777217.0f, y 0.1f, z 7, u 1/3 and v
    // -16777217.0f. The % 8 relies on kAwkward having eight entries.
    for (std::size_t i = 0; i < std::size(kAwkward); ++i)
        m.AddPoint(kAwkward[i], kAwkward[(i + 1) % std::size(kAwkward)], float(i), kAwkward[(i + 3) % 8], -kAwkward[i]);
    m.AddGroup({0, 1, 2}, kAwkward[2]);
    // A group with no members, which must still come back as a group.
    m.AddGroup({}, kAwkward[6]);
    // Members out of order and a negative-zero value, which only a bitwise comparison tells apart
    // from 0.
    m.AddGroup({7, 3}, -0.0f);
    ExpectRoundTrip(m);
}

TEST_F(ObjectFileRoundTrip, FacesWithMaterialsUsedUnusedAndNone)
{
    TestModel m;
    for (int i = 0; i < 6; ++i)
        m.AddPoint(float(i) * 0.1f, float(i * i) / 7.0f, -float(i), 0.5f * float(i), 1.0f / float(i + 1));
    m.materials.resize(5);
    for (std::size_t k = 0; k < m.materials.size(); ++k) {
        // The reds are 0, 60, 120, 180 and 240, which all fit in a byte.
        m.materials[k].red = std::uint8_t(k * 60);
        m.materials[k].alpha = 128;
        m.materials[k].power = kAwkward[k];
        // k + 1 reaches at most 5, which stays inside kAwkward.
        m.materials[k].ambientBlue = kAwkward[k + 1];
        m.materials[k].setName("material " + std::to_string(k));
    }
    m.AddFace({0, 1, 2}, 0);
    m.AddFace({2, 3, 4, 5}, 2);              // a quad
    m.AddFace({0, 2, 4}, kNoMaterial);       // no material: -1
    m.AddFace({1, 3, 5}, 4);
    m.AddGroup({0, 1, 2, 3, 4, 5}, 1.0f);
    ExpectRoundTrip(m);
    // The faces' looks come from their materials; -1 leaves the face as created.
    TestModel opened;
    SaveAndOpen(m, opened, path);
    // Material 0 has alpha 128 and red 0, so the colour is 0x80000000 with green and blue 0.
    EXPECT_EQ(opened.mesh->GetFace(0)->GetColor(), 0x80000000u);
    // Face 1 uses material 2, whose red is 2 * 60 = 120 = 0x78 and alpha 0x80.
    EXPECT_EQ(opened.mesh->GetFace(1)->GetColor(), 0x80780000u);
    EXPECT_FALSE(opened.mesh->GetFace(2)->GetMaterial());
    EXPECT_EQ(opened.mesh->GetFace(2)->GetColor(), 0xFFFFFFFFu);
    ASSERT_TRUE(opened.mesh->GetFace(3)->GetMaterial());
    // Compared by bits, because the power read back must be the very float that was saved.
    EXPECT_TRUE(SameBits(opened.mesh->GetFace(3)->GetMaterial()->GetPower(), kAwkward[4]));
}

TEST_F(ObjectFileRoundTrip, NamesAreKeptWholeWhateverTheyHold)
{
    TestModel m;
    const std::vector<std::pair<std::string, std::string>> names = {
        {R"(C:\textures\stone.bmp)", R"(back\slash)"},
        {"say \"hi\"", "quote\"in\"name"},
        {"a:b", "tab\there"},
        {"Größe.bmp", "Ångström 材料"},
        {"", std::string(30, 'n')},  // no texture; a 30-character name
        {std::string(300, 't'), ""}, // longer than any fixed field; no name
        {"\\\\server\\share\\x.ppm", "\\"},
    };
    for (const auto& [texture, name] : names) {
        MaterialRecord r;
        r.setTextureName(texture);
        r.setName(name);
        // The record keeps a length apart from its text, so an empty entry is given length 0 here.
        if (texture.empty())
            r.textureNameLength = 0;
        if (name.empty())
            r.nameLength = 0;
        m.materials.push_back(r);
    }
    ExpectRoundTrip(m);
}

TEST_F(ObjectFileRoundTrip, ThreeHundredAndOneMaterialsAllReachTheTable)
{
    TestModel m;
    for (int i = 0; i < 3; ++i)
        m.AddPoint(float(i), float(i % 2), 0);
    for (int k = 0; k < 301; ++k) {
        MaterialRecord r;
        // The green value wraps in the byte: k = 300 stores 300 - 256 = 44.
        r.green = std::uint8_t(k);
        r.setName("m" + std::to_string(k));
        m.materials.push_back(r);
    }
    m.AddFace({0, 1, 2}, 300); // beyond the 300 slots of old
    ExpectRoundTrip(m);
    TestModel opened;
    SaveAndOpen(m, opened, path);
    // 0xFFFF2C00 has green 0x2C (44) from material 300. Red and alpha come out as 0xFF and blue as
    // 0 for a record with only green and name set.
    EXPECT_EQ(opened.mesh->GetFace(0)->GetColor(), 0xFFFF2C00u);
}

TEST_F(ObjectFileRoundTrip, OpenedModelReplacesWhatTheStoresHeld)
{
    TestModel m;
    m.AddPoint(1, 2, 3);
    TestModel opened;
    // Before opening, the target holds two points, a group and four materials. The comparison with
    // the one-point model shows that none of them survive or get appended to.
    opened.AddPoint(9, 9, 9);
    opened.AddPoint(8, 8, 8);
    opened.AddGroup({0, 1}, 2.0f);
    opened.materials.resize(4);
    SaveAndOpen(m, opened, path);
    ExpectSameModel(m, opened);
}
