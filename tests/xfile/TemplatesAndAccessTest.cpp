// The template registry, typed member access, and what the reader accepts of real-world text.

#include "platform/xfile/MeshData.h"
#include "platform/xfile/TemplateRegistry.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace xfile;

namespace {

Document Read(const std::string& body)
{
    Document doc;
    const Status s = ReadXFile("xof 0303txt 0032\n" + body, doc);
    EXPECT_TRUE(s) << s.Message();
    return doc;
}

} // namespace

// Each listed template is found by its name, its GUID prints as the listed text, and a lookup by
// that GUID gives back the very same pointer rather than an equal copy.
TEST(Templates, TheStandardSetHasThePublishedTemplates)
{
    const auto standard = StandardTemplates();
    struct Expected {
        const char* name;
        const char* guid;
    };
    const Expected expected[] = {
        {"Header", "3D82AB43-62DA-11CF-AB39-0020AF71E433"},
        {"Mesh", "3D82AB44-62DA-11CF-AB39-0020AF71E433"},
        {"Frame", "3D82AB46-62DA-11CF-AB39-0020AF71E433"},
        {"Material", "3D82AB4D-62DA-11CF-AB39-0020AF71E433"},
        {"MeshNormals", "F6F23F43-7686-11CF-8F52-0040333594A3"},
        {"MeshTextureCoords", "F6F23F40-7686-11CF-8F52-0040333594A3"},
        {"MeshMaterialList", "F6F23F42-7686-11CF-8F52-0040333594A3"},
        {"TextureFilename", "A42790E1-7810-11CF-8F52-0040333594A3"},
        {"FrameTransformMatrix", "F6F23F41-7686-11CF-8F52-0040333594A3"},
        {"AnimationKey", "10DD46A8-775B-11CF-8F52-0040333594A3"},
        {"AnimationSet", "3D82AB50-62DA-11CF-AB39-0020AF71E433"},
        {"SkinWeights", "6F0D123B-BAD2-4167-A0D0-80224F25FABB"},
        {"XSkinMeshHeader", "3CF169CE-FF7C-44AB-93C0-F78F62D172E2"},
        {"DeclData", "BF22E553-292C-4781-9FEA-62BD554BDD93"},
        {"EffectInstance", "E331F7E4-0559-4CC2-8E99-1CEC1657928F"},
        {"PatchMesh9", "B9EC94E1-B9A6-4251-BA18-94893F02C0EA"},
        {"PMInfo", "B6C3E656-EC8B-4B92-9B62-681659522947"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const Template* t = standard->Find(e.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->guid.ToString(), e.guid);
        EXPECT_EQ(standard->Find(t->guid), t);
    }
    // A fixed template holds a set number of values. Vector holds three, all Float, so one type
    // serves for every value. IndexedColor has no single type for its values, so its uniformType
    // is empty.
    const Template* vector = standard->Find("Vector");
    EXPECT_TRUE(vector->fixed);
    EXPECT_EQ(vector->fixedSize, 3u);
    EXPECT_EQ(vector->uniformType, ValueType::Float);
    EXPECT_EQ(standard->Find("Matrix4x4")->fixedSize, 16u);
    EXPECT_FALSE(standard->Find("Mesh")->fixed);
    EXPECT_FALSE(standard->Find("IndexedColor")->uniformType);

    // MeshMaterialList is restricted: it takes Material children and refuses a Mesh. Frame takes a
    // Mesh. Vector takes none.
    const Template* list = standard->Find("MeshMaterialList");
    EXPECT_EQ(list->openness, Openness::Restricted);
    EXPECT_TRUE(list->AllowsChild(standard->Find("Material")));
    EXPECT_FALSE(list->AllowsChild(standard->Find("Mesh")));
    EXPECT_TRUE(standard->Find("Frame")->AllowsChild(standard->Find("Mesh")));
    EXPECT_FALSE(vector->AllowsChild(standard->Find("Mesh")));

    // The writer's text of each template registers as the same template.
    for (const Template* t : standard->Own()) {
        SCOPED_TRACE(t->name);
        // A fresh registry on top of the standard set for each template, so Own().at(0) is the one
        // template this pass registered.
        TemplateRegistry copy(standard);
        // RegisterTemplates takes the text of a whole file, header line first.
        ASSERT_TRUE(copy.RegisterTemplates("xof 0303txt 0032\n" + TemplateText(*t)));
        const Template* again = copy.Own().at(0);
        EXPECT_EQ(again->guid, t->guid);
        EXPECT_EQ(again->openness, t->openness);
        EXPECT_EQ(again->fixedSize, t->fixedSize);
        ASSERT_EQ(again->members.size(), t->members.size());
        for (size_t k = 0; k < t->members.size(); ++k) {
            EXPECT_EQ(again->members[k].name, t->members[k].name);
            EXPECT_EQ(again->members[k].type, t->members[k].type);
            EXPECT_EQ(again->members[k].structType, t->members[k].structType);
            EXPECT_EQ(again->members[k].dims.size(), t->members[k].dims.size());
        }
    }
}

TEST(Templates, LookupPrefersTheExactNameAndRegistrationIsAllOrNothing)
{
    TemplateRegistry local(StandardTemplates());
    // Outer names Inner before Inner is defined, so the names in the text must resolve across all
    // of it, not only the templates above.
    ASSERT_TRUE(local.RegisterTemplates(R"(xof 0303txt 0032
template Outer {
 <AAAAAAAA-0000-0000-0000-000000000001>
 Inner inner;     // defined further down the same text
}
template Inner {
 <AAAAAAAA-0000-0000-0000-000000000002>
 DWORD value;
}
template mesh {
 <AAAAAAAA-0000-0000-0000-000000000003>
 DWORD n;
}
)"));
    // The local "mesh" differs from "Mesh" only in case. The exact name wins, so the standard Mesh
    // is found.
    EXPECT_EQ(local.Find("Mesh"), StandardTemplates()->Find("Mesh"));
    EXPECT_EQ(local.Find("mesh")->guid.ToString(), "AAAAAAAA-0000-0000-0000-000000000003");
    // With no exact match, a name that differs only in case still finds the template, here one of
    // the standard set below the local registry.
    EXPECT_EQ(local.Find("TEXTUREFILENAME"), StandardTemplates()->Find("TextureFilename"));
    // Outer is fixed through Inner: one DWORD in all, so fixedSize is 1.
    EXPECT_EQ(local.Find("Outer")->fixedSize, 1u);
    // What the local registry takes stays out of the standard set it was built on.
    EXPECT_EQ(StandardTemplates()->Find("Outer"), nullptr);

    // Good is well formed but Bad names an unknown type. The call fails as a whole and Good is not
    // kept either.
    const Status s = local.RegisterTemplates(R"(xof 0303txt 0032
template Good { <AAAAAAAA-0000-0000-0000-000000000004> DWORD a; }
template Bad { <AAAAAAAA-0000-0000-0000-000000000005> Missing m; }
)");
    EXPECT_FALSE(s);
    EXPECT_EQ(local.Find("Good"), nullptr);
    // A data object where only templates may stand is refused.
    EXPECT_FALSE(local.RegisterTemplates("xof 0303txt 0032\nVector { 1; 2; 3; }"));
}

TEST(Access, GettersCheckTypeAndBounds)
{
    // Each value is stored at its member's width. 255 in a CHAR keeps its low eight bits, 0xFF,
    // and reads as -1. 65535 in an SWORD reads as -1. -1 in a WORD reads as 65535.
    const Document doc = Read(R"(
template Signed {
 <AAAAAAAA-0000-0000-0000-000000000010>
 CHAR c; CHAR c2; SWORD s; WORD w; UCHAR u;
}
Signed { -1; 255; 65535; -1; 200; }
Mesh tri {
 3;
 0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;;
 1;
 3; 0, 1, 2;;
}
)");
    const DataObject signedObject = doc.TopLevel(0);
    EXPECT_EQ(*signedObject.Member("c").Integer(), -1);
    EXPECT_EQ(*signedObject.Member("c2").Integer(), -1);
    EXPECT_EQ(*signedObject.Member("s").Integer(), -1);
    EXPECT_EQ(*signedObject.Member("w").UInt(), 65535u);
    EXPECT_EQ(*signedObject.Member("u").UInt(), 200u);
    // UInt refuses a signed member even when the value would fit; the getter goes by the member's
    // type.
    EXPECT_FALSE(signedObject.Member("c").UInt()) << "CHAR is signed";

    // Top-level objects are numbered in the order the file has them, so the mesh is at 1.
    const DataObject mesh = doc.TopLevel(1);
    const MemberRef nVertices = mesh.Member("nVertices");
    EXPECT_EQ(nVertices.UInt(), 3u);
    EXPECT_FALSE(nVertices.Real());
    EXPECT_FALSE(nVertices.String());
    // A single value has only index 0. Element() is for struct members only, so on a DWORD it
    // gives nothing valid.
    EXPECT_FALSE(nVertices.UInt(1));
    EXPECT_FALSE(nVertices.Element().IsValid());
    const MemberRef vertices = mesh.Member("vertices");
    EXPECT_EQ(vertices.Count(), 3u);
    EXPECT_EQ(vertices.Element(1).Member("x").Real(), 1.0);
    // Element(3) is one past the three vertices.
    EXPECT_FALSE(vertices.Element(3).IsValid());
    EXPECT_FALSE(vertices.Integer());
    // An unknown member gives an invalid reference whose getters come back empty rather than
    // failing.
    EXPECT_FALSE(mesh.Member("nothing").IsValid());
    EXPECT_FALSE(mesh.Member("nothing").UInt());
    const StructRef face = mesh.Member("faces").Element(0);
    EXPECT_EQ(face.Member("faceVertexIndices").UInt(2), 2u);
    // Face 0 has indices 0, 1 and 2, so UInt(3) is past its end.
    EXPECT_FALSE(face.Member("faceVertexIndices").UInt(3));
    std::vector<uint32_t> flat;
    // CopyUInts flattens the face structs in order, each count followed by its indices: 3, then 0,
    // 1, 2. CopyReals fails because the faces hold no reals.
    ASSERT_TRUE(mesh.Member("faces").CopyUInts(flat));
    EXPECT_EQ(flat, (std::vector<uint32_t>{3, 0, 1, 2}));
    std::vector<float> reals;
    EXPECT_FALSE(mesh.Member("faces").CopyReals(reals));
}

TEST(Access, ObjectsOfUnknownTemplatesAreReadAsWritten)
{
    // The 7 runs straight into the nested Mesh with no separator and still counts as a value.
    // {inner} refers by name, and Frame f refers by the GUID of thing.
    const Document doc = Read(R"(
MadeUp thing {
 <01234567-89AB-CDEF-0123-456789ABCDEF>
 12; -3.5; "text"; 7
 Mesh inner { 1; 0.0; 0.0; 0.0;; 0; }
 { inner }
}
Frame f { { <01234567-89AB-CDEF-0123-456789ABCDEF> } }
)");
    const DataObject thing = doc.TopLevel(0);
    EXPECT_EQ(thing.GetTemplate(), nullptr);
    EXPECT_EQ(thing.TemplateName(), "MadeUp");
    EXPECT_FALSE(thing.Data().IsValid());
    // The four values are 12, -3.5, "text" and 7. The GUID and the children are not among them.
    ASSERT_EQ(thing.GenericValueCount(), 4u);
    EXPECT_EQ(thing.GenericValueAt(0)->integer, 12);
    EXPECT_EQ(thing.GenericValueAt(1)->kind, GenericValue::Kind::Real);
    EXPECT_EQ(thing.GenericValueAt(1)->real, -3.5);
    EXPECT_EQ(thing.GenericValueAt(2)->string, "text");
    EXPECT_FALSE(thing.GenericValueAt(4));
    ASSERT_EQ(thing.ChildCount(), 2u);
    EXPECT_TRUE(thing.Child(0).object.Is("Mesh"));
    // The {inner} reference resolves to the same object as the inline mesh, so child 1 equals
    // child 0.
    EXPECT_EQ(thing.Child(1).object, thing.Child(0).object);
    EXPECT_EQ(doc.TopLevel(1).Child(0).object, thing) << "resolved by GUID";

    // Such objects are written back as they came.
    std::string text;
    // Written with default options and read again, the object of the unknown template keeps its
    // values and its instance GUID.
    ASSERT_TRUE(WriteXFile(doc, {}, text));
    Document again;
    ASSERT_TRUE(ReadXFile(text, again));
    EXPECT_EQ(again.TopLevel(0).GenericValueAt(2)->string, "text");
    EXPECT_EQ(again.TopLevel(0).InstanceGuid(), thing.InstanceGuid());
}

TEST(Access, TextAsExportersWriteItIsAccepted)
{
    // The counts and coordinates have blanks for separators, and the face count is written as the
    // real 1.0. The colours use the special spellings 1.#QNAN0, -1.#IND00 and 1.#INF00, and the
    // power has a trailing dot. The Material has no name, and TextureFileName differs from the
    // template name in case.
    const Document doc = Read(R"(
# a comment
Mesh loose {            // separators left out or doubled
 3 0 0 0 1 0 0 0 1 0 ;;;
 1.0
 3 0 1 2
 MeshMaterialList { 1; 1; 0;; Material { 1.#QNAN0; -1.#IND00; 1.#INF00; 1;; 5.; 0;0;0;; 0;0;0;;
   TextureFileName { "C:\\maps\\wood.bmp"; }
 } }
}
)");
    MeshData mesh;
    const Status s = ExtractMesh(doc.TopLevel(0), mesh);
    ASSERT_TRUE(s) << s.Message();
    EXPECT_EQ(mesh.VertexCount(), 3u);
    EXPECT_EQ(mesh.faceIndices, (MeshArray<uint32_t>{0, 1, 2}));
    ASSERT_EQ(mesh.materials.size(), 1u);
    // 1.#QNAN0 and -1.#IND00 both read as NaN, and 1.#INF00 as infinity.
    EXPECT_TRUE(std::isnan(mesh.materials[0].faceColor[0]));
    EXPECT_TRUE(std::isnan(mesh.materials[0].faceColor[1]));
    EXPECT_EQ(mesh.materials[0].faceColor[2], INFINITY);
    EXPECT_EQ(mesh.materials[0].power, 5.0f);
    // The doubled backslashes of the file become single ones in the filename.
    EXPECT_EQ(mesh.materials[0].textureFilename, "C:\\maps\\wood.bmp");
}

TEST(Access, MeshExtractionRefusesIndicesOutsideTheMesh)
{
    // The read succeeds; only ExtractMesh checks that index 3 is out of range for three vertices.
    const Document doc = Read("Mesh bad { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 3;; }");
    MeshData mesh;
    const Status s = ExtractMesh(doc.TopLevel(0), mesh);
    ASSERT_FALSE(s);
    EXPECT_NE(s.Message().find("Mesh bad: face 0 uses index 3 of 3"), std::string::npos) << s.Message();
}

TEST(Access, FaceListsReadAlikeHoweverTheyAreWrittenAndWhereverTheyFall)
{
    // Faces of every size (none too), parted by every kind of gap, with values of the forms the
    // quick way leaves to the careful one, shifted a byte at a time across the reader's blocks.
    const uint32_t vertexCount = 300;
    // Face sizes include 0 and 1, so empty and one-index faces are read too.
    const std::vector<uint32_t> sizeCycle = {3, 4, 0, 5, 1, 6, 4};
    // One gap holds a // comment with numbers in it that must not be read as indices. Another is
    // 70 blanks long.
    const std::vector<std::string> gaps = {",", ";", ", ", ";,\n  ", "\t", " // 7, 8;\n", std::string(70, ' ')};
    MeshArray<uint32_t> sizes;
    MeshArray<uint32_t> indices;
    // 120 faces with indices below 300. For example, face 2's second index is (14 + 13) % 300 =
    // 27.
    for (uint32_t f = 0; f < 120; ++f) {
        sizes.push_back(sizeCycle[f % sizeCycle.size()]);
        for (uint32_t k = 0; k < sizes.back(); ++k)
            indices.push_back((f * 7 + k * 13) % vertexCount);
    }
    // The shift puts blanks after the brace, moving every later byte; it runs 0, 3, ... 69, 24
    // passes in all.
    for (size_t shift = 0; shift < 70; shift += 3) {
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        std::string text = "Mesh grid {" + std::string(shift, ' ') + std::to_string(vertexCount) + ";\n";
        for (uint32_t v = 0; v < vertexCount; ++v)
            text += "0;0;0;" + std::string(v + 1 < vertexCount ? "," : ";");
        text += std::to_string(sizes.size()) + ";\n";
        size_t at = 0;
        for (size_t f = 0; f < sizes.size(); ++f) {
            // The gap depends on the shift as well as the face, so each face meets other gaps from
            // pass to pass.
            const std::string gap = gaps[(f + shift) % gaps.size()];
            text += std::to_string(sizes[f]) + ";";
            for (uint32_t k = 0; k < sizes[f]; ++k, ++at) {
                std::string index = std::to_string(indices[at]);
                // Face 17 is of size sizeCycle[3] = 5 and face 33 of size sizeCycle[5] = 6, so
                // both changed indices exist.
                if (f == 17 && k == 1)
                    index = "0000000000" + index; // more digits than the quick way takes
                // A whole number written as a real is taken as an integer, while the broken case
                // below shows that 1.5 is not.
                if (f == 33 && k == 2)
                    index += ".0"; // a whole number written as a real
                text += index + (k + 1 < sizes[f] ? gap : ";");
            }
            text += f + 1 < sizes.size() ? "," + gap : ";";
        }
        // On odd shifts 100 blanks follow the mesh, so the file ends at another place too.
        text += "\n}\n" + std::string(shift % 2 ? 100 : 0, ' ');
        const Document doc = Read(text);
        MeshData mesh;
        const Status s = ExtractMesh(doc.TopLevel(0), mesh);
        ASSERT_TRUE(s) << s.Message();
        EXPECT_EQ(mesh.faceSizes, sizes);
        EXPECT_EQ(mesh.faceIndices, indices);
    }

    // Lists that cannot be read end in an error that says where, however long the file.
    const std::string padding = "\n" + std::string(200, ' ') + "\n";
    struct Broken {
        const char* what;
        std::string faces;
        const char* message;
    };
    const std::vector<Broken> broken = {
        {"an index that is no integer", "3; 0, 1, 2;, 3; 0, 1.5, 2;;", "line 5, column 20: expected an integer (member faceVertexIndices of MeshFace)"},
        {"a count larger than the file", "3; 0, 1, 2;, 4000000000; 0, 1, 2;;", "values cannot fit in the rest of the file"},
        {"a list left open", "3; 0, 1, 2;, 3; 0, 1", "expected an integer"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.what);
        Document doc;
        const Status s = ReadXFile("xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n2;" + padding + b.faces + padding, doc);
        ASSERT_FALSE(s);
        EXPECT_NE(s.Message().find(b.message), std::string::npos) << s.Message();
    }
}

TEST(Access, AMeshOfManyFacesReadsWhole)
{
    // More faces than the reader takes in one go, one of them of a form it leaves to the careful
    // way and a long stretch of them each followed by a comment; read from disk.
    const uint32_t faces = 150000;
    std::string text = "xof 0303txt 0032\nMesh big {\n 4;\n 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;\n " + std::to_string(faces) + ";\n";
    for (uint32_t f = 0; f < faces; ++f)
        text += (f == 100000 ? " 3;1,2,3.0" : " 3;" + std::to_string(f % 2) + "," + std::to_string(2 + f % 2) + ",3") + (f + 1 < faces ? ";," : ";;") + (f >= 50000 && f < 70000 ? " # a comment\n" : "\n");
    text += " MeshTextureCoords {\n  4;\n  0;0;, 1;0;, 0;1;, 1;1;;\n }\n}\n" + std::string(64, ' ') + "\n";
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("velmora-faces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
    std::ofstream(path, std::ios::binary) << text;
    Document doc;
    // The file is removed before the checks, so a failed assertion leaves nothing on disk.
    const Status read = ReadXFileFromPath(path.string(), doc);
    std::filesystem::remove(path);
    ASSERT_TRUE(read) << read.Message();
    MeshData mesh;
    const Status s = ExtractMesh(doc.TopLevel(0), mesh);
    ASSERT_TRUE(s) << s.Message();
    ASSERT_EQ(mesh.FaceCount(), faces);
    ASSERT_EQ(mesh.faceIndices.size(), 3u * faces);
    for (uint32_t f = 0; f < faces; f += 997) {
        const uint32_t expected[] = {f == 100000 ? 1 : f % 2, f == 100000 ? 2 : 2 + f % 2, 3};
        EXPECT_EQ(mesh.faceSizes[f], 3u);
        EXPECT_EQ(mesh.faceIndices[3 * f], expected[0]) << f;
        EXPECT_EQ(mesh.faceIndices[3 * f + 1], expected[1]) << f;
        EXPECT_EQ(mesh.faceIndices[3 * f + 2], expected[2]) << f;
    }
    // Index 300000 is 3 × 100000, the first index of face 100000, which the pattern would have
    // made 0.
    EXPECT_EQ(mesh.faceIndices[300000], 1u);
    // The texture coordinates after the long face list are read as well.
    EXPECT_EQ(mesh.TextureCoordCount(), 4u);
}
