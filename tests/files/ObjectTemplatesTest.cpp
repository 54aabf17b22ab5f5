// The object file's 24 templates: registration, their exact definitions, and a data object of each
// written and read back.

#include "files/ObjectTemplates.h"
#include "platform/ui/ScriptedResponder.h"
#include "platform/xfile/DocumentBuilder.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

using namespace xfile;

namespace {

// One template as the table spells it: the name, the GUID as text, the body's member declarations
// and whether it is open.
struct Expected {
    const char* name;
    const char* guid;
    const char* members;
    bool open;
};

// As the format defines them.
const Expected kTemplates[] = {
    {"Morphs", "BA5FE6A0-F92D-11D6-896C-00A0CCA2416E", "DWORD time;DWORD item;array DWORD items[item];", true},
    {"MorphArray", "BA5FE6A2-F92D-11D6-896C-00A0CCA2416E", "DWORD cItems;array Morphs morphList[cItems];", true},
    {"Group", "BA5FE6A3-F92D-11D6-896C-00A0CCA2416E", "DWORD item;array DWORD List[item];", true},
    {"GroupArray", "BA5FE6A4-F92D-11D6-896C-00A0CCA2416E", "DWORD cItems;array Group groupList[cItems];", true},
    {"UserId", "BA5FE6A5-F92D-11D6-896C-00A0CCA2416E",
        "DWORD nNameCount;array char name[nNameCount];DWORD nAddrCount;array char address[nAddrCount];DWORD nDateCount;array char date[nDateCount];", false},
    {"QTZVector", "BA5FE6A7-F92D-11D6-896C-00A0CCA2416E", "float x; float y;float z;", false},
    {"QTZNormals", "BA5FE6A6-F92D-11D6-896C-00A0CCA2416E", "DWORD nNormals;array QTZVector normals[nNormals];", true},
    {"Mouse", "BA5FE6A9-F92D-11D6-896C-00A0CCA2416E", "WORD x;WORD y;", false},
    {"MouseArray", "BA5FE6AA-F92D-11D6-896C-00A0CCA2416E", "DWORD nCount;array Mouse positions[nCount];", false},
    {"CameraPos", "BA5FE6AB-F92D-11D6-896C-00A0CCA2416E",
        "DWORD nCount;array QTZVector pos[nCount];array QTZVector rot[nCount];array float theta[nCount];array QTZVector orDir[nCount];array QTZVector orUp[nCount];", false},
    {"MeshVertices", "82540CE1-FA37-11D6-896C-00A0CCA2416E", "DWORD nVertices;array QTZVector vertices[nVertices];", true},
    {"MeshFace", "82540CE2-FA37-11D6-896C-00A0CCA2416E", "DWORD nFaceVertexIndices;array DWORD faceVertexIndices[nFaceVertexIndices];", false},
    {"MeshFaces", "82540CE3-FA37-11D6-896C-00A0CCA2416E", "DWORD nFaces;array MeshFace faces[nFaces];", false},
    {"V2", "2B929801-FAF4-11D6-896C-00A0CCA2416E", "float u;float v;", false},
    {"TCoord", "2B929802-FAF4-11D6-896C-00A0CCA2416E", "DWORD C;array V2 t[C];", false},
    {"FaceData", "82540CE4-FA37-11D6-896C-00A0CCA2416E", "DWORD vertexId;", false},
    {"Spacer", "BA5FE6A8-F92D-11D6-896C-00A0CCA2416E", "DWORD i;", false},
    {"MyMaterialList", "52DC77A1-FB3F-11D6-896C-00A0CCA2416E",
        "DWORD nNumMaterials;DWORD nMaterialsPerFace;array DWORD nMaterialList[nMaterialsPerFace];", false},
    {"MyMaterial", "52DC77A2-FB3F-11D6-896C-00A0CCA2416E",
        "DWORD r;DWORD g;DWORD b;DWORD a;float power;float sRed;float sGreen;float sBlue;float eRed;float eGreen;float eBlue;float aRed;float aGreen;float aBlue;DWORD fNameCnt;STRING fileName;DWORD nNameCnt;STRING matName;", false},
    {"INTARRAY", "7A9DB6E3-FB9A-11D6-896C-00A0CCA2416E", "DWORD dwEmptyEnd;DWORD intCount;array DWORD value[intCount];", false},
    {"Point2", "D8FA6701-FB9B-11D6-896C-00A0CCA2416E", "DWORD x;DWORD y;", false},
    {"POINTARRAY", "7A9DB6E4-FB9A-11D6-896C-00A0CCA2416E", "DWORD dwEmptyEnd;DWORD intCount;array Point2 value[intCount];", false},
    {"CamGridStats", "7A9DB6E2-FB9A-11D6-896C-00A0CCA2416E",
        "float m_CamPosX;float m_CamPosY;float m_CamPosZ;float m_CamRotX;float m_CamRotY;float m_CamRotZ;float m_CamOrUpX;float m_CamOrUpY;float m_CamOrUpZ;float m_CamOrDirX;float m_CamOrDirY;float m_CamOrDirZ;float m_GridPosX;float m_GridPosY;float m_GridPosZ;float m_GridRotX;float m_GridRotY;float m_GridRotZ;float m_CamTheta;float m_GridTheta;", false},
    {"PTGROUPS", "7A9DB6E1-FB9A-11D6-896C-00A0CCA2416E", "DWORD m_iPtGroupCount;", false},
};

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127. Lowering both sides
    // lets keyword case differ, such as STRING in the table against TypeKeyword's spelling.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "array QTZVector pos[nCount];" for each member, without blanks after ";".
std::string Signature(const Template& t)
{
    // The template is rebuilt as text from its parsed members, so it can be compared with the
    // table's string.
    std::string out;
    for (const TemplateMember& m : t.members) {
        if (m.IsArray())
            out += "array ";
        // A struct member is named by its referenced template; any other member is named by its
        // type keyword.
        out += m.type == ValueType::Struct ? m.structType->name : std::string(TypeKeyword(m.type));
        out += " " + m.name;
        for (const Dimension& d : m.dims)
            out += "[" + (d.IsLiteral() ? std::to_string(d.literal) : d.memberName) + "]";
        out += ";";
    }
    return out;
}

std::string WithoutBlanksAfterSemicolons(std::string text)
{
    // The search restarts from the front after each erase, so runs of several blanks are removed
    // one by one until none remain.
    for (size_t at = text.find("; "); at != std::string::npos; at = text.find("; "))
        text.erase(at + 1, 1);
    return text;
}

std::shared_ptr<TemplateRegistry> ObjectRegistry()
{
    // The object templates are registered on top of the standard ones, so reading and writing can
    // resolve both kinds.
    auto registry = std::make_shared<TemplateRegistry>(StandardTemplates());
    // EXPECT rather than ASSERT, because the function returns a value.
    EXPECT_TRUE(RegisterObjectTemplates(*registry));
    return registry;
}

// Values for one instance of a template: counts of 2 for every array, values that differ from
// member to member, and strings with quotes and backslashes.
class ValueMaker {
public:
    void Fill(const Template& t, BuildValues& out)
    {
        // Counts already filled in this template, keyed by member index. Each nested call gets its
        // own map, so a struct's counts never mix with its parent's.
        std::map<int, int64_t> given;
        for (size_t k = 0; k < t.members.size(); ++k) {
            const TemplateMember& m = t.members[k];
            int64_t count = 1;
            // The element count is the product of the dimensions. If a count member has not yet
            // been filled, given inserts 0, which yields no elements.
            for (const Dimension& d : m.dims)
                count *= d.IsLiteral() ? d.literal : given[d.memberIndex];
            // A member is a count when any member's dimension refers to its index, for example
            // item in Morphs, which sizes items.
            const bool isCount = std::any_of(t.members.begin(), t.members.end(), [&](const TemplateMember& other) {
                return std::any_of(other.dims.begin(), other.dims.end(), [&](const Dimension& d) { return d.memberIndex == static_cast<int>(k); });
            });
            for (int64_t i = 0; i < count; ++i) {
                switch (m.type) {
                // Struct elements are filled in place by recursion, sharing n_ and the same output
                // list. In MorphArray, each of the two Morphs gets its own item count of 2.
                case ValueType::Struct: Fill(*m.structType, out); break;
                case ValueType::String: out.emplace_back("say \"hi\" in C:\\models\\" + std::to_string(++n_) + "\\"); break;
                case ValueType::Float:
                // n = 1 gives 0.37 - 5 = -4.63, so each float differs from the one before.
                case ValueType::Double: out.emplace_back(static_cast<float>(++n_) * 0.37f - 5.0f); break;
                case ValueType::Char: out.emplace_back('A' + static_cast<int>(++n_ % 26)); break;
                default:
                    if (isCount) {
                        // Every count is 2, so each array holds two elements.
                        given[static_cast<int>(k)] = 2;
                        out.emplace_back(2);
                    } else {
                        // Reduced modulo 65536, the value fits 16 bits, so WORD members such as
                        // Mouse's x and y can take it too. For example, n = 9 gives 71271 % 65536
                        // = 5735.
                        out.emplace_back(static_cast<unsigned>(++n_ * 7919 % 65536));
                    }
                }
            }
        }
    }

private:
    // Kept across calls, so values also differ from one template to the next.
    int n_ = 0;
};

} // namespace

TEST(ObjectTemplates, TheTwentyFourTemplatesRegisterAsTheFormatDefinesThem)
{
    ui::ScriptedResponder responder;
    TemplateRegistry registry(StandardTemplates());
    ASSERT_TRUE(RegisterObjectTemplates(registry));
    // Registration reports through exactly one debug line.
    ASSERT_EQ(responder.debugLines.size(), 1u);
    EXPECT_EQ(responder.debugLines[0], QStringLiteral("Register templates test passed.\n"));

    // Both halves of the template text start with the text-format header.
    EXPECT_TRUE(kObjectTemplatesFirst.starts_with("xof 0303txt 0032"));
    EXPECT_TRUE(kObjectTemplatesSecond.starts_with("xof 0303txt 0032"));
    // Own() holds only the object templates, and in table order, so index i pairs each one with
    // kTemplates[i].
    ASSERT_EQ(registry.Own().size(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        const Expected& e = kTemplates[i];
        SCOPED_TRACE(e.name);
        const Template* t = registry.Own()[i];
        EXPECT_EQ(t->name, e.name);
        EXPECT_EQ(t->guid.ToString(), e.guid);
        EXPECT_EQ(t->openness, e.open ? Openness::Open : Openness::Closed);
        // Case-insensitive, and blind to blanks after semicolons such as those in QTZVector's
        // "float x; float y;".
        EXPECT_EQ(Lower(Signature(*t)), Lower(WithoutBlanksAfterSemicolons(e.members)));
        // Looking a template up by its GUID must give back the very same object.
        EXPECT_EQ(registry.Find(t->guid), t);
    }
    // The object file's MeshFace is its own, not the standard template of that name.
    EXPECT_EQ(registry.Find("MeshFaces")->members[1].structType, registry.Find("MeshFace"));
    EXPECT_NE(registry.Find("MeshFace"), StandardTemplates()->Find("MeshFace"));
}

TEST(ObjectTemplates, AnObjectOfEachTemplateIsWrittenAndReadBackWithEveryMemberEqual)
{
    ui::ScriptedResponder responder;
    const auto registry = ObjectRegistry();
    DocumentBuilder builder(registry);
    ValueMaker maker;
    for (const Expected& e : kTemplates) {
        // Each template definition is added to the file before its object, so the file declares
        // everything it uses.
        ASSERT_TRUE(builder.AddFileTemplate(e.name));
        BuildValues values;
        maker.Fill(*registry->Find(e.name), values);
        // The empty name makes each object anonymous.
        const Status s = builder.AddObject(e.name, "", values);
        ASSERT_TRUE(s) << e.name << ": " << s.Message();
    }
    const Document built = builder.Finish();
    std::string text;
    ASSERT_TRUE(WriteXFile(built, {}, text));
    ASSERT_TRUE(text.starts_with("xof 0303txt 0032"));

    Document read;
    // The registry is passed so the reader resolves the object templates alongside the standard
    // ones.
    const Status s = ReadXFile(text, read, registry);
    ASSERT_TRUE(s) << s.Message();
    ASSERT_EQ(read.TopLevelCount(), 24u);
    ASSERT_EQ(read.FileTemplates().size(), 24u);
    // Written again, the document gives the same text: every value came back as it was.
    std::string again;
    ASSERT_TRUE(WriteXFile(read, {}, again));
    EXPECT_EQ(again, text);

    // There is one object per template in table order, so index 18 is MyMaterial and index 9 below
    // is CameraPos.
    const DataObject material = read.TopLevel(18);
    ASSERT_TRUE(material.Is("MyMaterial"));
    EXPECT_EQ(*material.Member("fileName").String(), *built.TopLevel(18).Member("fileName").String());
    // The quotes and backslashes of the string survived escaping and reading.
    EXPECT_NE(material.Member("fileName").String()->find("\"hi\" in C:\\models\\"), std::string_view::npos);
    const DataObject camera = read.TopLevel(9);
    ASSERT_TRUE(camera.Is("CameraPos"));
    // orUp has 2 elements because nCount was filled with 2.
    EXPECT_EQ(camera.Member("orUp").Count(), 2u);
    EXPECT_EQ(camera.Member("orUp").Element(1).Member("z").Real(), built.TopLevel(9).Member("orUp").Element(1).Member("z").Real());
    const DataObject morphs = read.TopLevel(1);
    ASSERT_TRUE(morphs.Is("MorphArray"));
    std::vector<uint32_t> items;
    // The count inside a nested struct was filled too: element 1 of morphList holds two items.
    ASSERT_TRUE(morphs.Member("morphList").Element(1).Member("items").CopyUInts(items));
    EXPECT_EQ(items.size(), 2u);
}
