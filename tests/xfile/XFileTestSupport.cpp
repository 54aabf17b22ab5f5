/*
 * Helpers the tests share: they find the sample files, read a file's bytes, compare two documents,
 * gather a document's meshes and check them against libassimp's import. SameDocuments sets a
 * tolerance that SameReal reads. SameObject then walks top-level objects, generic values and
 * children, and SameStruct walks members and array elements. Each stops at the first difference
 * and names its path. MeshesInAssimpOrder extracts meshes in a frame-tree order, and MatchesAssimp
 * pairs them with libassimp's meshes in that order.
 */
#include "XFileTestSupport.h"

#include "platform/xfile/DocumentData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#ifdef VELMORA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace xfiletest {

using namespace xfile;

std::string SampleDirectory()
{
    return "/usr/share/assimp/models/X";
}

// With the error_code, a missing directory yields no entries instead of throwing. The list is then
// empty and the tests that use it skip. Only regular files starting with "xof " are kept, sorted
// so the order is the same on every run.
std::vector<std::string> SampleFiles()
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(SampleDirectory(), ec)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = ReadBytes(entry.path().string());
        if (bytes.compare(0, 4, "xof ") == 0)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Matched by file name alone, whatever directory it is in.
bool IsInvalidSample(const std::string& path)
{
    // A compressed cube with damaged deflate data (assimp's own regression file for a token overflow).
    return std::filesystem::path(path).filename() == "OV_GetNextToken";
}

std::string ReadBytes(const std::string& path)
{
    // Read in binary mode, so line ends come back as they are on disk.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

namespace {

// Relative tolerance for reals, set by each SameDocuments call and read by SameReal.
double g_tolerance = 0;

bool SameReal(double a, double b)
{
    // Passes when a and b are equal, both NaN, or close relative to a's size with a floor of 1.
    // With a tolerance of 1e-6, a = 1000 allows a difference of 1e-3, while a = 0.001 allows 1e-6.
    return a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= g_tolerance * std::max(1.0, std::fabs(a));
}

std::string Where(const DataObject& object)
{
    return std::string(object.TemplateName()) + " '" + std::string(object.Name()) + "'";
}

::testing::AssertionResult SameStruct(const StructRef& a, const StructRef& b, const std::string& where)
{
    // Templates are compared by name, so those of two separate reads match.
    if (a.IsValid() != b.IsValid() || (a.IsValid() && a.GetTemplate()->name != b.GetTemplate()->name))
        return ::testing::AssertionFailure() << where << ": different templates";
    for (size_t k = 0; k < a.MemberCount(); ++k) {
        const MemberRef ma = a.Member(k);
        const MemberRef mb = b.Member(k);
        const std::string at = where + "." + a.GetTemplate()->members[k].name;
        // Members are paired by position; each pair must agree in element count and value type
        // before any value is compared.
        if (!ma.IsValid() || !mb.IsValid() || ma.Count() != mb.Count() || ma.Type() != mb.Type())
            return ::testing::AssertionFailure() << at << ": different shape (" << ma.Count() << " vs " << mb.Count() << ")";
        for (size_t i = 0; i < ma.Count(); ++i) {
            // Paths grow as they recurse, for example Mesh 'grid'.vertices[2].x[0] for a vertex's
            // x.
            const std::string ai = at + "[" + std::to_string(i) + "]";
            switch (ma.Type()) {
            case ValueType::Struct:
                if (auto r = SameStruct(ma.Element(i), mb.Element(i), ai); !r)
                    return r;
                break;
            case ValueType::String:
                if (ma.String(i) != mb.String(i))
                    return ::testing::AssertionFailure() << ai << ": \"" << *ma.String(i) << "\" vs \"" << *mb.String(i) << "\"";
                break;
            case ValueType::Float:
            case ValueType::Double:
                // Reals go through SameReal, so the tolerance and NaN rules apply.
                if (!SameReal(*ma.Real(i), *mb.Real(i)))
                    return ::testing::AssertionFailure() << ai << ": " << *ma.Real(i) << " vs " << *mb.Real(i);
                break;
            // Every other value type is compared as an integer.
            default:
                if (ma.Integer(i) != mb.Integer(i))
                    return ::testing::AssertionFailure() << ai << ": " << *ma.Integer(i) << " vs " << *mb.Integer(i);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameObject(const DataObject& a, const DataObject& b)
{
    const std::string where = Where(a);
    // Template name, object name and instance GUID must all match.
    if (a.TemplateName() != b.TemplateName() || a.Name() != b.Name() || a.InstanceGuid() != b.InstanceGuid())
        return ::testing::AssertionFailure() << where << " vs " << Where(b);
    if ((a.GetTemplate() == nullptr) != (b.GetTemplate() == nullptr))
        return ::testing::AssertionFailure() << where << ": template known in one document only";
    if (a.GetTemplate()) {
        if (auto r = SameStruct(a.Data(), b.Data(), where); !r)
            return r;
    } else {
        if (a.GenericValueCount() != b.GenericValueCount())
            return ::testing::AssertionFailure() << where << ": " << a.GenericValueCount() << " vs " << b.GenericValueCount() << " values";
        for (size_t i = 0; i < a.GenericValueCount(); ++i) {
            const GenericValue va = *a.GenericValueAt(i);
            const GenericValue vb = *b.GenericValueAt(i);
            // Every field is compared whatever the kind, so the fields a kind leaves unused must
            // match too.
            if (va.kind != vb.kind || va.integer != vb.integer || !SameReal(va.real, vb.real) || va.string != vb.string)
                return ::testing::AssertionFailure() << where << ": value " << i << " differs";
        }
    }
    if (a.ChildCount() != b.ChildCount())
        return ::testing::AssertionFailure() << where << ": " << a.ChildCount() << " vs " << b.ChildCount() << " children";
    for (size_t i = 0; i < a.ChildCount(); ++i) {
        const ChildRef ca = a.Child(i);
        const ChildRef cb = b.Child(i);
        if (ca.isReference != cb.isReference || ca.object.IsValid() != cb.object.IsValid())
            return ::testing::AssertionFailure() << where << ": child " << i << " differs in kind";
        // A resolved reference is compared by the name of its target, not by the target's content.
        // An unresolved one is compared by the name it was written with.
        if (ca.isReference) {
            if (ca.object.IsValid() && ca.object.Name() != cb.object.Name())
                return ::testing::AssertionFailure() << where << ": reference " << i << " resolves differently";
            if (!ca.object.IsValid() && ca.referenceName != cb.referenceName)
                return ::testing::AssertionFailure() << where << ": reference " << i << " names differ";
        } else if (auto r = SameObject(ca.object, cb.object); !r) {
            return r;
        }
    }
    return ::testing::AssertionSuccess();
}

// A frame's own inline meshes come before those of its child frames, which are then taken depth
// first. References are skipped.
void CollectFrameMeshes(const DataObject& frame, std::vector<DataObject>& out)
{
    for (size_t i = 0; i < frame.ChildCount(); ++i) {
        const ChildRef c = frame.Child(i);
        if (!c.isReference && c.object.Is("Mesh"))
            out.push_back(c.object);
    }
    for (size_t i = 0; i < frame.ChildCount(); ++i) {
        const ChildRef c = frame.Child(i);
        if (!c.isReference && c.object.Is("Frame"))
            CollectFrameMeshes(c.object, out);
    }
}

} // namespace

::testing::AssertionResult SameDocuments(const Document& expected, const Document& actual, double tolerance)
{
    // Set before any comparison, since SameReal reads it throughout.
    g_tolerance = tolerance;
    if (expected.TopLevelCount() != actual.TopLevelCount())
        return ::testing::AssertionFailure() << expected.TopLevelCount() << " vs " << actual.TopLevelCount() << " top-level objects";
    for (size_t i = 0; i < expected.TopLevelCount(); ++i)
        if (auto r = SameObject(expected.TopLevel(i), actual.TopLevel(i)); !r)
            return r;
    return ::testing::AssertionSuccess();
}

std::vector<MeshData> MeshesInAssimpOrder(const Document& doc)
{
    std::vector<DataObject> objects;
    // Meshes under top-level frames come first, in file order, then top-level meshes.
    for (size_t i = 0; i < doc.TopLevelCount(); ++i)
        if (doc.TopLevel(i).Is("Frame"))
            CollectFrameMeshes(doc.TopLevel(i), objects);
    for (size_t i = 0; i < doc.TopLevelCount(); ++i)
        if (doc.TopLevel(i).Is("Mesh"))
            objects.push_back(doc.TopLevel(i));
    std::vector<MeshData> meshes;
    for (const DataObject& object : objects) {
        MeshData mesh;
        // A failed extraction fails the test, but its mesh is still pushed, so the list stays in
        // step with the objects.
        const Status s = ExtractMesh(object, mesh);
        EXPECT_TRUE(s) << s.Message();
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

#ifdef VELMORA_HAVE_ASSIMP

namespace {

using Position = std::array<float, 3>;

// Positions looked up with a tolerance: libassimp's number parser may round the last bit differently.
class PositionSet {
public:
    void Add(const Position& p) { cells_[Key(p)].push_back(p); }
    // Besides a position's own cell, the 26 around it are searched, because a close point may
    // round to a neighbouring key. For example, 0.0004999 keys to 0 and 0.0005001 to 1.
    bool Contains(const Position& p) const
    {
        const auto key = Key(p);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find({key[0] + dx, key[1] + dy, key[2] + dz});
                    if (it == cells_.end())
                        continue;
                    for (const Position& q : it->second)
                        if (Close(p, q))
                            return true;
                }
        return false;
    }

private:
    static bool Close(const Position& a, const Position& b)
    {
        for (int i = 0; i < 3; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::fabs(a[i])))
                return false;
        return true;
    }
    static std::array<long long, 3> Key(const Position& p)
    {
        // Cells are a thousandth of a unit wide.
        return {std::llround(p[0] * 1000.0), std::llround(p[1] * 1000.0), std::llround(p[2] * 1000.0)};
    }
    std::map<std::array<long long, 3>, std::vector<Position>> cells_;
};

} // namespace

::testing::AssertionResult MatchesAssimp(const std::vector<MeshData>& meshes, const std::string& bytes)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
    if (!scene)
        return ::testing::AssertionFailure() << "libassimp cannot read it: " << importer.GetErrorString();
    // The next libassimp mesh to take. It goes on from one of our meshes to the next, so both
    // lists are walked in step.
    size_t next = 0;
    for (const MeshData& mesh : meshes) {
        // A mesh of ours with no faces takes none of libassimp's meshes.
        if (mesh.FaceCount() == 0)
            continue;
        std::vector<uint32_t> theirSizes;
        std::vector<Position> theirPositions;
        // libassimp's meshes are taken until they hold at least as many faces as ours, so one of
        // ours may match several of theirs.
        while (theirSizes.size() < mesh.FaceCount() && next < scene->mNumMeshes) {
            const aiMesh* m = scene->mMeshes[next++];
            for (unsigned f = 0; f < m->mNumFaces; ++f)
                theirSizes.push_back(m->mFaces[f].mNumIndices);
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                theirPositions.push_back({m->mVertices[v].x, m->mVertices[v].y, -m->mVertices[v].z});
        }
        std::vector<uint32_t> ourSizes(mesh.faceSizes.begin(), mesh.faceSizes.end());
        // Face sizes are compared as sorted lists, so the order of faces does not matter.
        std::sort(ourSizes.begin(), ourSizes.end());
        std::sort(theirSizes.begin(), theirSizes.end());
        if (ourSizes != theirSizes)
            return ::testing::AssertionFailure() << "mesh '" << mesh.name << "': " << mesh.FaceCount() << " faces, libassimp has "
                                                 << theirSizes.size() << " (or other face sizes)";
        PositionSet ours;
        // Only positions our faces use count, so unused vertices are not compared.
        for (uint32_t index : mesh.faceIndices)
            ours.Add({mesh.positions[3 * index], mesh.positions[3 * index + 1], mesh.positions[3 * index + 2]});
        PositionSet theirs;
        // Every libassimp position must be close to one our faces use, and the next loop checks
        // the other way.
        for (const Position& p : theirPositions) {
            if (!ours.Contains(p))
                return ::testing::AssertionFailure() << "mesh '" << mesh.name << "': libassimp has position (" << p[0] << ", "
                                                     << p[1] << ", " << p[2] << ") that our faces do not use";
            theirs.Add(p);
        }
        for (uint32_t index : mesh.faceIndices) {
            const Position p{mesh.positions[3 * index], mesh.positions[3 * index + 1], mesh.positions[3 * index + 2]};
            if (!theirs.Contains(p))
                return ::testing::AssertionFailure() << "mesh '" << mesh.name << "': position of vertex " << index
                                                     << " is missing in libassimp's meshes";
        }
    }
    // Every one of libassimp's meshes must have been matched.
    if (next != scene->mNumMeshes)
        return ::testing::AssertionFailure() << "libassimp has " << scene->mNumMeshes - next << " meshes more";
    return ::testing::AssertionSuccess();
}

#endif

} // namespace xfiletest
