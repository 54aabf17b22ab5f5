// Saves that fail half way keep the old file; damaged files fail to open cleanly and change nothing.

#include "ObjectFileFixture.h"

#include "files/MeshConversion.h"
#include "files/ObjectFileFormat.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three points, two material records, one face that uses material 1 and one group of all three
// points with camera seed 0.5, so every part of the file has something to write.
TestModel Triangle()
{
    TestModel m;
    m.AddPoint(0, 0, 0);
    m.AddPoint(1, 0, 0);
    m.AddPoint(0, 1, 0);
    m.materials.resize(2);
    m.AddFace({0, 1, 2}, 1);
    m.AddGroup({0, 1, 2}, 0.5f);
    return m;
}

// Matches a whole captured debug line exactly, not a part of one, so the expected text must carry
// its own leading and trailing newlines.
bool HasLine(const ui::ScriptedResponder& r, const char* text)
{
    return std::any_of(r.debugLines.begin(), r.debugLines.end(), [&](const QString& l) { return l == text; });
}

} // namespace

TEST(ObjectFileSave, FullDiskAtEveryStepKeepsTheOldFileByteForByte)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("keep.qzm").toStdString();
    const TestModel old = [] {
        TestModel m;
        m.AddPoint(5, 6, 7);
        return m;
    }();
    ui::ScriptedResponder responder;
    // The file to keep holds only one point, so its bytes differ from any complete save of the
    // triangle.
    ASSERT_TRUE(SaveObjectFile(path, *old.mesh, old.materials, old.faceMaterials, old.groups).ok);
    const std::string before = ReadBytes(path);

    const TestModel model = Triangle();
    const std::string full = dir.filePath("full.qzm").toStdString();
    // A complete save to a side file gives the full size of the triangle's file, from which the
    // room values below are taken.
    ASSERT_TRUE(SaveObjectFile(full, *model.mesh, model.materials, model.faceMaterials, model.groups).ok);
    const std::size_t size = ReadBytes(full).size();
    // The disk fills at points inside each step: templates, mesh, ..., the last mouse list.
    for (const std::size_t room : {std::size_t{0}, std::size_t{100}, size / 2, size - 40, size - 1}) {
        // With a full size of 1000 bytes the rooms would be 0, 100, 500, 960 and 999, failing on
        // the first byte, early, midway, near the end and on the very last byte.
        SCOPED_TRACE(room);
        responder.debugLines.clear();
        xfile::SimulateFullDisk(room);
        const FileResult r = SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups);
        // The simulated limit is lifted before any expectation, so the ASSERT below cannot leave
        // the test with the disk still full for later saves.
        xfile::SimulateFullDisk(std::nullopt);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("No space left"), std::string::npos) << r.message;
        // The old file must match the bytes read before the loop for every room, and the new
        // file's ".part" copy must not be left behind.
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
        ASSERT_FALSE(responder.debugLines.empty());
        // The failing step reports last, and its line ends with "test failed.".
        EXPECT_TRUE(responder.debugLines.back().endsWith(QStringLiteral("test failed.\n")))
            << responder.debugLines.back().toStdString();
    }
}

TEST(ObjectFileSave, TargetThatCannotBeCreatedFailsAndKeepsTheOldFile)
{
    // A read-only folder (root writes anyway, so also: a folder standing where the new file goes).
    const struct {
        const char* what;
        bool readOnlyFolder;
    } cases[] = {{"read-only folder", true}, {"folder in the way", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Root ignores folder permissions, so the read-only case would save; only the
        // folder-in-the-way case runs under effective user 0.
        if (c.readOnlyFolder && geteuid() == 0)
            continue;
        QTemporaryDir dir;
        const std::string path = dir.filePath("keep.qzm").toStdString();
        WriteBytes(path, "old contents");
        // 0555 leaves read and search but no write, so no new entry can be made in the folder;
        // otherwise a folder is created at path + ".part".
        if (c.readOnlyFolder)
            ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
        else
            std::filesystem::create_directory(path + ".part");
        ui::ScriptedResponder responder;
        const TestModel model = Triangle();
        const FileResult r = SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups);
        // Write access comes back before the checks, so QTemporaryDir can remove the folder when
        // it goes out of scope.
        chmod(dir.path().toLocal8Bit().constData(), 0755);
        EXPECT_FALSE(r.ok);
        // The message names the file the user asked for.
        EXPECT_NE(r.message.find("keep.qzm"), std::string::npos) << r.message;
        EXPECT_EQ(ReadBytes(path), "old contents");
        // Creating the target fails at the first step, so the templates step is the one reported.
        EXPECT_TRUE(HasLine(responder, "\nSave templates test failed.\n"));
        // The folder that blocked the save must still be there afterwards.
        EXPECT_EQ(std::filesystem::is_directory(path + ".part"), !c.readOnlyFolder) << "nothing of the user's is removed";
    }
}

TEST(ObjectFileOpen, DamagedFilesFailAndChangeNothing)
{
    const TestModel model = Triangle();
    QTemporaryDir dir;
    const std::string good = dir.filePath("good.qzm").toStdString();
    ui::ScriptedResponder responder;
    ASSERT_TRUE(SaveObjectFile(good, *model.mesh, model.materials, model.faceMaterials, model.groups).ok);
    const std::string bytes = ReadBytes(good);
    // The model's file with one fault put in the image before writing.
    const auto written = [&](const std::function<void(ObjectFileImage&)>& damage) {
        // Parses the good bytes, damages the image and writes it with SaveObjectFileImage, so the
        // fault sits inside an otherwise well-formed file; every call writes to the same path, and
        // the bytes are returned at once.
        ObjectFileImage image;
        EXPECT_TRUE(ParseObjectFile(bytes, image).ok);
        damage(image);
        const std::string path = dir.filePath("damaged.qzm").toStdString();
        EXPECT_TRUE(SaveObjectFileImage(path, image, {}).ok);
        return ReadBytes(path);
    };
    std::string lyingCount = bytes;
    // The first '1' after the last "MeshFaces {" header is the triangle's face count; it becomes
    // 4000000000 while only one face follows.
    const std::size_t faces = lyingCount.rfind("MeshFaces {");
    ASSERT_NE(faces, std::string::npos);
    lyingCount.replace(lyingCount.find('1', faces), 1, "4000000000");
    const struct {
        const char* what;
        std::string bytes;
        // An empty cause matches any message, because find("") returns 0.
        const char* cause; // part of the message
    } cases[] = {
        {"empty file", "", ""},
        {"cut in half", bytes.substr(0, bytes.size() / 2), ""},
        {"not a DirectX file", "hello world", ""},
        {"face names a missing vertex", written([](ObjectFileImage& i) { i.mesh.faces[0][2] = 7; }), "names vertex 7"},
        {"face count larger than the faces", lyingCount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.filePath("bad.qzm").toStdString();
        WriteBytes(path, c.bytes);
        responder.debugLines.clear();
        ObjectFileImage image;
        const FileResult r = LoadObjectFile(path, image);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        EXPECT_NE(r.message.find(c.cause), std::string::npos) << r.message;
        // A failed load must leave the image empty, with no partial vertices, groups or materials.
        EXPECT_TRUE(image.mesh.vertices.empty() && image.groups.empty() && image.mesh.materials.empty());
        EXPECT_TRUE(HasLine(responder, "\nSave File failed.\n"));
    }
    ObjectFileImage image;
    // A path with no file also fails.
    EXPECT_FALSE(LoadObjectFile(dir.filePath("missing.qzm").toStdString(), image).ok);
}

TEST(ObjectFileOpen, ObjectsAreMatchedByTemplateAndCountsThatLieAreBounded)
{
    const TestModel model = Triangle();
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.qzm").toStdString();
    ui::ScriptedResponder responder;
    ASSERT_TRUE(SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups).ok);
    std::string bytes = ReadBytes(path);
    // More groups promised than given: the groups given are kept.
    const std::size_t groups = bytes.rfind("PTGROUPS {");
    ASSERT_NE(groups, std::string::npos);
    // The group count 1 becomes 9, so one group is read and 8 are counted as missing.
    bytes.replace(bytes.find('1', groups), 1, "9");
    // An object the model does not know, between the mesh's objects, is passed over.
    bytes.replace(bytes.rfind("\nQTZNormals"), 1, "\nSpacer {\n 1;\n}\n");
    // The newline before the last "QTZNormals" becomes an unknown "Spacer" object, so it sits
    // between the mesh's objects; it is counted as one skipped object and the normals are still
    // read.
    ObjectFileImage image;
    const FileResult r = ParseObjectFile(bytes, image);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(image.groups.size(), 1u);
    EXPECT_EQ(image.losses.groupsMissing, 8u);
    EXPECT_EQ(image.losses.objectsSkipped, 1u);
    EXPECT_EQ(image.mesh.faces.size(), 1u);
    EXPECT_EQ(image.mesh.materials.size(), 2u);
    EXPECT_TRUE(image.mesh.hasNormals);
}

TEST(ObjectFileOpen, ShortFacesAndForeignNormalCountsAreMended)
{
    // Four vertices; face 0 has only two corners (0, 1), face 1 is 0, 2, 1 and face 2 is 1, 2, 3;
    // two normals are given for four vertices; the material list has three entries 5, 0 and
    // 4294967295.
    const std::string text = std::string(R"(xof 0303txt 0032
MeshVertices { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;; }
MeshFaces { 3; 2; 0,1;, 3; 0,2,1;, 3; 1,2,3;; }
QTZNormals { 2; 0.0;0.0;1.0;, 0.0;0.0;1.0;; }
MyMaterialList { 1; 3; 5, 0, 4294967295;; }
MyMaterial { 1; 2; 3; 4; 1.0; 0.0;0.0;0.0; 0.0;0.0;0.0; 0.0;0.0;0.0; 5; "none"; 2; "m"; }
)");
    ObjectFileImage image;
    const FileResult r = ParseObjectFile(text, image);
    ASSERT_TRUE(r.ok) << r.message;
    // The two-vertex face is dropped together with its list entry.
    ASSERT_EQ(image.mesh.faces.size(), 2u);
    // Dropping face 0 also drops its entry 5, leaving 0 and 4294967295, which is read as
    // kNoMaterial.
    EXPECT_EQ(image.mesh.faceMaterials, (std::vector<std::uint32_t>{0, kNoMaterial}));
    // Two normals for four vertices are not used: the normals are computed, (0, 0, -1) for this winding.
    EXPECT_TRUE(image.mesh.hasNormals);
    // Vertex 0 lies only on face 0, 2, 1: (0,1,0) - (0,0,0) crossed with (1,0,0) - (0,0,0) gives
    // (0, 0, -1).
    EXPECT_FLOAT_EQ(image.mesh.vertices[0].normal.z, -1.0f);
    ASSERT_EQ(image.mesh.materials.size(), 1u);
    EXPECT_EQ(image.mesh.materials[0].nameLength, 2u);
    // Faces with the material get it; the one with -1 stays as created.
    const auto mesh = BuildMesh(image.mesh);
    // The colour values 1, 2, 3, 4 come out with the fourth in the top byte, followed by the first
    // three.
    EXPECT_EQ(mesh->GetFace(0)->GetColor(), 0x04010203u);
    EXPECT_FALSE(mesh->GetFace(1)->GetMaterial());
}
