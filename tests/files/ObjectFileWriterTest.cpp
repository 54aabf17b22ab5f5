// The object file's bytes against the format: templates in writing order, each data object's
// members and encodings, and the debug lines of the steps.

#include "ObjectFileFixture.h"

#include "files/ObjectFileFormat.h"
#include "files/ObjectTemplates.h"
#include "platform/xfile/XFileReader.h"

namespace {

// The file read back generically, with the standard templates only: what any DirectX reader sees.
xfile::Document ReadGeneric(const std::string& bytes)
{
    xfile::Document doc;
    // EXPECT rather than ASSERT, because the function returns a value; a failed read returns an
    // empty document, and the caller's checks then fail.
    const xfile::Status s = xfile::ReadXFile(bytes, doc);
    EXPECT_TRUE(s) << s.Message();
    return doc;
}

std::vector<std::string> TopLevelTemplates(const xfile::Document& doc)
{
    std::vector<std::string> names;
    // Names come in file order, so comparing the vectors checks the order of the data objects as
    // well as which ones are present.
    for (std::size_t i = 0; i < doc.TopLevelCount(); ++i)
        names.emplace_back(doc.TopLevel(i).TemplateName());
    return names;
}

// The ScriptedResponder and temporary directory are local, so the debug lines belong to this save
// only. The bytes are read in the return statement, before the directory is deleted.
std::string Written(const TestModel& model, std::vector<std::string>* debug = nullptr)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.qzm").toStdString();
    ui::ScriptedResponder responder;
    EXPECT_TRUE(SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups).ok);
    if (debug) {
        for (const QString& line : responder.debugLines)
            debug->push_back(line.toStdString());
    }
    return ReadBytes(path);
}

// Two triangles over four points, two materials (the second unused), one group of three.
TestModel SmallModel()
{
    TestModel m;
    // The fourth and fifth arguments are the texture coordinates, as the TCoord check below shows;
    // point 3 leaves them at 0.
    m.AddPoint(0, 0, 0, 0, 1);
    m.AddPoint(1.5f, 0, 0, 1, 1);
    m.AddPoint(0, 2, 0.1f, 0, 0);
    m.AddPoint(-1, -1, 3);
    m.AddFace({0, 1, 2}, 0);
    m.AddFace({0, 2, 3}, kNoMaterial);
    MaterialRecord red;
    red.setName("red");
    MaterialRecord other;
    // Comma operator: all four channels are assigned in one statement.
    other.red = 1, other.green = 2, other.blue = 3, other.alpha = 4;
    other.power = 5.5f;
    other.specularRed = 0.1f, other.specularGreen = 0.2f, other.specularBlue = 0.3f;
    other.emissiveRed = 0.4f, other.emissiveGreen = 0.5f, other.emissiveBlue = 0.6f;
    other.ambientRed = 0.7f, other.ambientGreen = 0.8f, other.ambientBlue = 0.9f;
    // A 7-character texture name and a 5-character material name, which give the counts 8 and 6
    // checked later.
    other.setTextureName("tex.bmp");
    other.setName("other");
    m.materials = {red, other};
    // The 10.0f also fixes the camera values checked below (10 + k/7).
    m.AddGroup({0, 1, 2}, 10.0f);
    return m;
}

} // namespace

TEST(ObjectFileWriter, TemplatesComeInTheWritingOrderWithSpacerBeforeFaceData)
{
    // Even an empty model writes every template definition.
    const xfile::Document doc = ReadGeneric(Written(TestModel{}));
    std::vector<std::string> names;
    for (const xfile::Template* t : doc.FileTemplates())
        names.push_back(t->name);
    const std::vector<std::string> expected = {
        "Morphs", "MorphArray", "Group", "GroupArray", "UserId", "QTZVector", "QTZNormals", "Mouse",
        "MouseArray", "CameraPos", "MeshVertices", "MeshFace", "MeshFaces", "V2", "TCoord",
        "Spacer", "FaceData", "MyMaterialList", "MyMaterial", "INTARRAY", "Point2", "POINTARRAY",
        "CamGridStats", "PTGROUPS"};
    // The writing order puts Spacer before FaceData, while the registry lists FaceData first, so
    // the writer sets its own order.
    EXPECT_EQ(names, expected);
    // Each written template is the registered one: same GUID and members.
    const auto registry = ObjectFileTemplates();
    for (const xfile::Template* t : doc.FileTemplates()) {
        // The lookup is by name; the GUID, member count and openness must all match what was
        // registered.
        const xfile::Template* known = registry->Find(t->name);
        ASSERT_TRUE(known) << t->name;
        EXPECT_EQ(t->guid, known->guid) << t->name;
        EXPECT_EQ(t->members.size(), known->members.size()) << t->name;
        EXPECT_EQ(t->openness, known->openness) << t->name;
    }
}

TEST(ObjectFileWriter, EmptyModelIsTheTemplatesAndOnePtGroupsOfZero)
{
    std::vector<std::string> debug;
    const std::string bytes = Written(TestModel{}, &debug);
    // The text-format header of an X file.
    EXPECT_TRUE(bytes.starts_with("xof 0303txt 0032\n"));
    // The last template's closing brace is followed by one PTGROUPS object with count 0.
    EXPECT_TRUE(bytes.ends_with("}\n\nPTGROUPS {\n 0;\n}\n")) << bytes.substr(bytes.size() - 40);
    const xfile::Document doc = ReadGeneric(bytes);
    // PTGROUPS is the only data object written for an empty model.
    EXPECT_EQ(TopLevelTemplates(doc), std::vector<std::string>{"PTGROUPS"});
    // Only five steps report in; with no materials and no groups, there is no material line and no
    // points line.
    const std::vector<std::string> expected = {"Save templates test passed.\n", "Save mesh test passed.\n",
                                               "Save mesh faces test passed.\n", "Save normals test passed.\n",
                                               "Save coords test passed.\n"};
    EXPECT_EQ(debug, expected);
}

TEST(ObjectFileWriter, DataObjectsFollowTheLayoutWithEveryMember)
{
    std::vector<std::string> debug;
    const std::string bytes = Written(SmallModel(), &debug);
    const xfile::Document doc = ReadGeneric(bytes);
    const std::vector<std::string> order = {"MeshVertices", "MeshFaces", "QTZNormals", "TCoord", "MyMaterialList",
                                            "MyMaterial", "MyMaterial", "PTGROUPS", "CamGridStats", "INTARRAY",
                                            "POINTARRAY"};
    ASSERT_EQ(TopLevelTemplates(doc), order);
    for (std::size_t i = 0; i < doc.TopLevelCount(); ++i) {
        // Every data object is anonymous, flat and has no instance GUID.
        EXPECT_TRUE(doc.TopLevel(i).Name().empty());
        EXPECT_EQ(doc.TopLevel(i).ChildCount(), 0u);
        EXPECT_FALSE(doc.TopLevel(i).InstanceGuid());
    }
    std::vector<float> reals;
    std::vector<std::uint32_t> uints;
    const xfile::DataObject vertices = doc.TopLevel(0);
    EXPECT_EQ(vertices.Member("nVertices").UInt(), 4u);
    ASSERT_TRUE(vertices.Member("vertices").CopyReals(reals));
    EXPECT_EQ(reals, (std::vector<float>{0, 0, 0, 1.5f, 0, 0, 0, 2, 0.1f, -1, -1, 3}));
    ASSERT_TRUE(doc.TopLevel(1).Member("faces").CopyUInts(uints));
    EXPECT_EQ(doc.TopLevel(1).Member("nFaces").UInt(), 2u);
    // Each face is written as its vertex count followed by its indices: 3,0,1,2 then 3,0,2,3.
    EXPECT_EQ(uints, (std::vector<std::uint32_t>{3, 0, 1, 2, 3, 0, 2, 3}));
    // One normal per vertex, so the count equals the 4 vertices.
    EXPECT_EQ(doc.TopLevel(2).Member("nNormals").UInt(), 4u);
    ASSERT_TRUE(doc.TopLevel(3).Member("t").CopyReals(reals));
    // Texture coordinates come in (u, v) pairs per vertex; the fourth point's are 0,0.
    EXPECT_EQ(reals, (std::vector<float>{0, 1, 1, 1, 0, 0, 0, 0}));
    const xfile::DataObject list = doc.TopLevel(4);
    EXPECT_EQ(list.Member("nNumMaterials").UInt(), 2u);
    // nMaterialsPerFace is the length of nMaterialList, which is the face count (2), not a
    // per-face number.
    EXPECT_EQ(list.Member("nMaterialsPerFace").UInt(), 2u);
    ASSERT_TRUE(list.Member("nMaterialList").CopyUInts(uints));
    // Face 1's kNoMaterial becomes 0xFFFFFFFF.
    EXPECT_EQ(uints, (std::vector<std::uint32_t>{0, 0xFFFFFFFFu}));
    EXPECT_NE(bytes.find("4294967295"), std::string::npos) << "-1 is written as an unsigned DWORD";

    const xfile::DataObject other = doc.TopLevel(6);
    // Each expected value is the float literal widened to double, so it equals Real() exactly when
    // the float came back unchanged. The counts are the string length plus one: "tex.bmp" has 7
    // characters and gives 8, "other" has 5 and gives 6.
    const std::vector<std::pair<const char*, double>> members = {
        {"r", 1}, {"g", 2}, {"b", 3}, {"a", 4}, {"power", 5.5f}, {"sRed", 0.1f}, {"sGreen", 0.2f}, {"sBlue", 0.3f},
        {"eRed", 0.4f}, {"eGreen", 0.5f}, {"eBlue", 0.6f}, {"aRed", 0.7f}, {"aGreen", 0.8f}, {"aBlue", 0.9f},
        {"fNameCnt", 8}, {"nNameCnt", 6}};
    for (const auto& [name, value] : members) {
        const auto member = other.Member(name);
        // DWORD members are read through UInt and widened, so one table covers both kinds of
        // member.
        const double got = member.Type() == xfile::ValueType::Float ? *member.Real() : double(*member.UInt());
        EXPECT_EQ(got, value) << name;
    }
    EXPECT_EQ(other.Member("fileName").String(), "tex.bmp");
    EXPECT_EQ(other.Member("matName").String(), "other");
    const xfile::DataObject red = doc.TopLevel(5);
    // A material with no texture writes "none", whose count is 4 + 1 = 5. Its red reads back as
    // 255 although only the name was set.
    EXPECT_EQ(red.Member("fileName").String(), "none");
    EXPECT_EQ(red.Member("fNameCnt").UInt(), 5u);
    EXPECT_EQ(red.Member("r").UInt(), 255u);

    EXPECT_EQ(doc.TopLevel(7).Member("m_iPtGroupCount").UInt(), 1u);
    const xfile::DataObject camera = doc.TopLevel(8);
    // The camera record's floats in record order: position, rotation, up, then direction.
    ASSERT_EQ(camera.Data().MemberCount(), 20u);
    EXPECT_EQ(camera.Data().Member(6).Declaration()->name, "m_CamOrUpX");
    EXPECT_EQ(camera.Data().Member(9).Declaration()->name, "m_CamOrDirX");
    for (std::size_t k = 0; k < 20; ++k)
        EXPECT_EQ(static_cast<float>(*camera.Data().Member(k).Real()), 10.0f + k / 7.0f) << k;
    const xfile::DataObject points = doc.TopLevel(9);
    // The group's point list {0, 1, 2}, with dwEmptyEnd 0.
    EXPECT_EQ(points.Member("dwEmptyEnd").UInt(), 0u);
    EXPECT_EQ(points.Member("intCount").UInt(), 3u);
    ASSERT_TRUE(points.Member("value").CopyUInts(uints));
    EXPECT_EQ(uints, (std::vector<std::uint32_t>{0, 1, 2}));
    const xfile::DataObject mouse = doc.TopLevel(10);
    // The count is 3 but six DWORDs come back, because each Point2 element contributes both x and
    // y.
    EXPECT_EQ(mouse.Member("intCount").UInt(), 3u);
    ASSERT_TRUE(mouse.Member("value").CopyUInts(uints));
    EXPECT_EQ(uints, (std::vector<std::uint32_t>{0xFFFFFFFDu, 350, 4, 349, 11, 348}));

    // One material line is written per MyMaterial object, and the points step reports last.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Save mesh material test passed.\n"), 2);
    EXPECT_EQ(debug.back(), "Save Points test passed.\n");
}

TEST(ObjectFileWriter, PointsWithoutFacesWriteNeitherFacesNorMaterialList)
{
    TestModel m;
    m.AddPoint(1, 2, 3);
    m.materials.resize(3);
    m.AddGroup({}, 0.0f);
    const xfile::Document doc = ReadGeneric(Written(m));
    // With no faces there is no MeshFaces and no MyMaterialList, yet each of the three materials
    // is still written.
    EXPECT_EQ(TopLevelTemplates(doc), (std::vector<std::string>{"MeshVertices", "QTZNormals", "TCoord", "MyMaterial",
                                                                "MyMaterial", "MyMaterial", "PTGROUPS", "CamGridStats",
                                                                "INTARRAY", "POINTARRAY"}));
    // A group with no members has lists of one entry: intCount 0.
    EXPECT_EQ(doc.TopLevel(8).Member("intCount").UInt(), 0u);
    // The POINTARRAY of the same group is empty as well.
    EXPECT_EQ(doc.TopLevel(9).Member("intCount").UInt(), 0u);
}

TEST(ObjectFileWriter, ListsShorterThanTheirFacesOrSpareEntriesWriteZeros)
{
    TestModel m = SmallModel();
    m.faceMaterials.truncate(1); // the second face has no entry
    CQTZULONGARRAY empty;        // a list without even its spare entry
    CQTZMOUSEARRAY emptyMouse;
    ASSERT_TRUE(m.groups.appendPointList(std::move(empty)));
    ASSERT_TRUE(m.groups.appendMouseList(std::move(emptyMouse)));
    ASSERT_TRUE(m.groups.appendCamera({}));
    const xfile::Document doc = ReadGeneric(Written(m));
    std::vector<std::uint32_t> uints;
    ASSERT_TRUE(doc.TopLevel(4).Member("nMaterialList").CopyUInts(uints));
    // The missing entry for face 1 is written as 0, not as the 0xFFFFFFFF that an explicit -1
    // gives.
    EXPECT_EQ(uints, (std::vector<std::uint32_t>{0, 0}));
    // The 11 objects of the small model, plus a CamGridStats, an INTARRAY and a POINTARRAY for the
    // appended camera and lists.
    ASSERT_EQ(doc.TopLevelCount(), 14u);
    // The last two objects come from the two empty lists and carry count 0.
    EXPECT_EQ(doc.TopLevel(12).Member("intCount").UInt(), 0u);
    EXPECT_EQ(doc.TopLevel(13).Member("intCount").UInt(), 0u);
}
