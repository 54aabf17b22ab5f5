/*
 * Reads an object file's bytes into an ObjectFileImage through the xfile reader and the program's
 * templates. ParseObjectFile parses the document, then ImageReader walks its top-level objects
 * once. Vertices and groups are read where they stand and materials at each MyMaterial, while
 * faces, normals, coordinates and the material list are only remembered and read after the walk.
 * Reader wraps member access so a missing member records a fault instead of stopping; the first
 * fault recorded fails the whole read. Problems the read can go on past are counted in the image's
 * losses, which ObjectFileLosses::Lines turns into messages.
 */
#include "files/ObjectFileFormat.h"
#include "files/ObjectTemplates.h"

#include "platform/xfile/XFileReader.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Kinds before CamGridStats are read at most once each from the top level; CamGridStats, INTARRAY
// and POINTARRAY are read only inside a group, and Read relies on that ordering in its kind >=
// CamGridStats test.
enum class Kind { Other, MeshVertices, MeshFaces, QTZNormals, TCoord, MyMaterialList, MyMaterial, PTGROUPS,
                  CamGridStats, INTARRAY, POINTARRAY };

// Objects are told apart by their template's GUID, whatever name the file gives the template.
Kind KindOf(const xfile::DataObject& object)
{
    // The table is static, built from the template registry on the first call; later calls only
    // compare GUIDs.
    static const std::pair<xfile::Guid, Kind> kKinds[] = {
        {ObjectFileTemplates()->Find("MeshVertices")->guid, Kind::MeshVertices},
        {ObjectFileTemplates()->Find("MeshFaces")->guid, Kind::MeshFaces},
        {ObjectFileTemplates()->Find("QTZNormals")->guid, Kind::QTZNormals},
        {ObjectFileTemplates()->Find("TCoord")->guid, Kind::TCoord},
        {ObjectFileTemplates()->Find("MyMaterialList")->guid, Kind::MyMaterialList},
        {ObjectFileTemplates()->Find("MyMaterial")->guid, Kind::MyMaterial},
        {ObjectFileTemplates()->Find("PTGROUPS")->guid, Kind::PTGROUPS},
        {ObjectFileTemplates()->Find("CamGridStats")->guid, Kind::CamGridStats},
        {ObjectFileTemplates()->Find("INTARRAY")->guid, Kind::INTARRAY},
        {ObjectFileTemplates()->Find("POINTARRAY")->guid, Kind::POINTARRAY},
    };
    const xfile::Template* t = object.GetTemplate();
    // An object without a template is Other, which Read passes over, so it ends up counted as
    // skipped.
    if (!t)
        return Kind::Other;
    for (const auto& [guid, kind] : kKinds) {
        if (t->guid == guid)
            return kind;
    }
    return Kind::Other;
}

// Member access that fails cleanly on a file whose template lacks the member or its type.
struct Reader {
    explicit Reader(xfile::DataObject o) : object(o) {}

    xfile::DataObject object;
    std::string fault;

    std::uint32_t UInt(std::string_view member)
    {
        // Each accessor returns 0, empty text or whatever was copied when the member is unusable,
        // and only notes the fault, so a caller can read every member and check once.
        const auto value = object.Member(member).UInt();
        if (!value)
            Fail(member);
        return value.value_or(0);
    }
    float Real(std::string_view member)
    {
        const auto value = object.Member(member).Real();
        if (!value)
            Fail(member);
        return static_cast<float>(value.value_or(0));
    }
    std::string Text(std::string_view member)
    {
        const auto value = object.Member(member).String();
        if (!value)
            Fail(member);
        // A record's texts end at their first zero byte, as in every other file of the program.
        const std::string_view text = value.value_or("");
        return std::string(text.substr(0, text.find('\0')));
    }
    std::vector<float> Reals(std::string_view member, std::size_t expected)
    {
        std::vector<float> values;
        // A list of the wrong length is a fault too: with nVertices 4, ReadVertices needs exactly
        // 12 reals.
        if (!object.Member(member).CopyReals(values) || values.size() != expected)
            Fail(member);
        return values;
    }
    std::vector<std::uint32_t> UInts(std::string_view member)
    {
        std::vector<std::uint32_t> values;
        if (!object.Member(member).CopyUInts(values))
            Fail(member);
        return values;
    }
    void Fail(std::string_view member)
    {
        // Only the first failing member is named, so the message points at the earliest problem in
        // the object.
        if (fault.empty())
            fault = std::string(object.TemplateName()) + " has no usable " + std::string(member);
    }
};

std::uint8_t ColourByte(std::uint32_t value)
{
    // Colour values above 255 are clamped: 300 becomes 255, 128 stays 128.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
}

class ImageReader {
public:
    explicit ImageReader(ObjectFileImage& image) : image_(image), mesh_(image.mesh) {}

    FileResult Read(const xfile::Document& doc)
    {
        // One flag per top-level object; whatever is still false after the walk is counted in
        // objectsSkipped.
        used_.assign(doc.TopLevelCount(), false);
        bool seenVertices = false;
        // The walk stops at the first fault, which any read step below may set.
        for (std::size_t i = 0; i < doc.TopLevelCount() && fault_.empty(); ++i) {
            const xfile::DataObject object = doc.TopLevel(i);
            const Kind kind = KindOf(object);
            if (kind == Kind::MeshVertices) {
                // One model per file: a second mesh ends it (what follows is told as skipped).
                if (seenVertices)
                    break;
                seenVertices = true;
            }
            // MyMaterial is handled before the once-only test, so every material object is read
            // and the table's order is the file's order.
            if (kind == Kind::MyMaterial) {
                used_[i] = true;
                ReadMaterial(object);
                continue;
            }
            // Group objects are taken by the PTGROUPS before them; a second object of a kind
            // read once is left over.
            if (kind == Kind::Other || kind >= Kind::CamGridStats || taken_[static_cast<int>(kind)])
                continue;
            // taken_ is indexed by Kind, and only kinds below CamGridStats get this far.
            taken_[static_cast<int>(kind)] = true;
            used_[i] = true;
            switch (kind) {
            case Kind::MeshVertices: ReadVertices(object); break;
            // These four only keep the object; it is read after the walk, once the vertex count is
            // final.
            case Kind::MeshFaces: faces_ = object; break;
            case Kind::QTZNormals: normals_ = object; break;
            case Kind::TCoord: coords_ = object; break;
            case Kind::MyMaterialList: list_ = object; break;
            // ReadGroups marks the group objects it takes as used; the walk still reaches them
            // later but passes over them by kind.
            case Kind::PTGROUPS: ReadGroups(doc, i); break;
            default: break;
            }
        }
        // Faces, normals and coordinates refer to the vertices, wherever they stand in the file.
        if (fault_.empty() && faces_.IsValid())
            ReadFaces(faces_);
        if (fault_.empty())
            ReadMaterialList();
        if (fault_.empty())
            ReadNormals();
        if (fault_.empty() && coords_.IsValid())
            ReadCoords(coords_);
        if (fault_.empty())
            DropMissingMembers();
        if (!fault_.empty())
            return FileResult::Failure(fault_);
        // Skipped objects are counted only on success; a failed read returns just its fault.
        image_.losses.objectsSkipped = static_cast<std::size_t>(std::count(used_.begin(), used_.end(), false));
        return FileResult::Success();
    }

private:
    bool Check(Reader& r)
    {
        // The first fault wins: a Reader's fault is taken only when none has been recorded yet.
        if (!r.fault.empty() && fault_.empty())
            fault_ = r.fault;
        return fault_.empty();
    }

    void ReadVertices(const xfile::DataObject& object)
    {
        Reader r(object);
        const std::uint32_t n = r.UInt("nVertices");
        // The expected count is multiplied in std::size_t rather than in 32 bits.
        const std::vector<float> xyz = r.Reals("vertices", std::size_t{n} * 3);
        if (!Check(r))
            return;
        // The vertices are resized only after the check, so an object that cannot be read adds
        // none.
        mesh_.vertices.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            mesh_.vertices[i].position = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
    }

    void ReadFaces(const xfile::DataObject& object)
    {
        Reader r(object);
        const std::uint32_t count = r.UInt("nFaces");
        const std::vector<std::uint32_t> data = r.UInts("faces");
        if (!Check(r))
            return;
        const std::size_t n = mesh_.vertices.size();
        std::size_t at = 0;
        // Room sized by the data read (a face takes at least four entries), never by the count alone.
        mesh_.faces.reserve(std::min<std::size_t>(count, data.size() / 4), data.size());
        // The loop is bounded by the data read, never by the count alone.
        for (std::uint32_t f = 0; f < count; ++f) {
            // Worked check: with 8 entries and at = 4, data[4] = 3 passes (3 is not above 8 - 4 -
            // 1) and the face is entries 5 to 7; data[4] = 4 would run past the end and fails.
            if (at >= data.size() || data[at] > data.size() - at - 1) {
                fault_ = "the faces end before face " + std::to_string(f);
                return;
            }
            const std::uint32_t size = data[at++];
            const std::span<const std::uint32_t> face(data.data() + at, size);
            at += size;
            for (const std::uint32_t v : face) {
                // A vertex out of range ends the read, unlike a short face, which is only counted
                // as a loss.
                if (v >= n) {
                    fault_ = "face " + std::to_string(f) + " names vertex " + std::to_string(v) + ", but the file has " +
                             std::to_string(n) + " vertices";
                    return;
                }
            }
            // A face of fewer than three vertices is no surface: it is dropped with its list entry.
            keptFaces_.push_back(face.size() >= 3);
            if (face.size() < 3)
                ++image_.losses.facesDropped;
            if (face.size() >= 3)
                mesh_.faces.push_back(face);
        }
    }

    void ReadMaterialList()
    {
        std::vector<std::uint32_t> entries;
        if (list_.IsValid()) {
            Reader r(list_);
            entries = r.UInts("nMaterialList");
            if (!Check(r))
                return;
        }
        // Entries count only when there is one per face; otherwise every face takes material 0.
        const bool perFace = entries.size() == keptFaces_.size();
        // With no faces read, keptFaces_ is empty and nothing is added, whatever the list holds.
        for (std::size_t k = 0; k < keptFaces_.size(); ++k) {
            if (keptFaces_[k])
                mesh_.faceMaterials.push_back(perFace ? entries[k] : 0u);
        }
    }

    void ReadNormals()
    {
        if (normals_.IsValid()) {
            Reader r(normals_);
            const std::uint32_t count = r.UInt("nNormals");
            const std::vector<float> xyz = r.Reals("normals", std::size_t{count} * 3);
            if (!Check(r))
                return;
            // Normals are used only when there is one for every vertex.
            if (count == mesh_.vertices.size() && count > 0) {
                for (std::uint32_t i = 0; i < count; ++i)
                    mesh_.vertices[i].normal = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
                mesh_.hasNormals = true;
                return;
            }
        }
        // Read calls this after ReadFaces, so computed normals are taken from the file's faces.
        ComputeNormals(mesh_);
    }

    void ReadCoords(const xfile::DataObject& object)
    {
        Reader r(object);
        const std::uint32_t count = r.UInt("C");
        const std::vector<float> uv = r.Reals("t", std::size_t{count} * 2);
        if (!Check(r))
            return;
        // Example: 6 coordinates for 8 vertices fill the first 6 vertices and leave
        // hasTextureCoords false.
        const std::size_t used = std::min<std::size_t>(count, mesh_.vertices.size());
        for (std::size_t i = 0; i < used; ++i) {
            mesh_.vertices[i].u = uv[2 * i];
            mesh_.vertices[i].v = uv[2 * i + 1];
        }
        mesh_.hasTextureCoords = count == mesh_.vertices.size();
    }

    void ReadMaterial(const xfile::DataObject& object)
    {
        Reader r(object);
        MaterialRecord m;
        m.red = ColourByte(r.UInt("r"));
        m.green = ColourByte(r.UInt("g"));
        m.blue = ColourByte(r.UInt("b"));
        m.alpha = ColourByte(r.UInt("a"));
        m.power = r.Real("power");
        m.specularRed = r.Real("sRed");
        m.specularGreen = r.Real("sGreen");
        m.specularBlue = r.Real("sBlue");
        m.emissiveRed = r.Real("eRed");
        m.emissiveGreen = r.Real("eGreen");
        m.emissiveBlue = r.Real("eBlue");
        m.ambientRed = r.Real("aRed");
        m.ambientGreen = r.Real("aGreen");
        m.ambientBlue = r.Real("aBlue");
        SetText(m, &MaterialRecord::setTextureName, &MaterialRecord::textureNameLength, r.Text("fileName"));
        SetText(m, &MaterialRecord::setName, &MaterialRecord::nameLength, r.Text("matName"));
        // The material is kept only if every member was read; otherwise the fault is recorded and
        // the read fails.
        if (Check(r))
            mesh_.materials.push_back(std::move(m));
    }

    // A text's length counts its terminator; an empty text has length 0.
    static void SetText(MaterialRecord& m, void (MaterialRecord::*set)(std::string), std::uint32_t MaterialRecord::*length,
                        std::string text)
    {
        // Emptiness is tested before the text is moved into the setter, since a moved-from
        // string's contents cannot be relied on.
        const bool empty = text.empty();
        (m.*set)(std::move(text));
        if (empty)
            m.*length = 0;
    }

    // Three objects per group follow PTGROUPS (camera, points, mouse positions). An object that
    // does not start such a three, or a three that cannot be read, is skipped and the next object
    // tried; the groups end at the announced count, at the end of the file or at a next mesh.
    void ReadGroups(const xfile::Document& doc, std::size_t at)
    {
        Reader r(doc.TopLevel(at));
        // The count comes from PTGROUPS itself; the groups are searched for from the next object
        // on.
        const std::uint32_t count = r.UInt("m_iPtGroupCount");
        if (!Check(r))
            return;
        std::uint32_t read = 0;
        // next goes past a whole three only when one was read (next += 2, then ++next); a failed
        // try moves on by a single object.
        for (std::size_t next = at + 1; read < count && next < doc.TopLevelCount(); ++next) {
            if (KindOf(doc.TopLevel(next)) == Kind::MeshVertices)
                break;
            // A try needs two more objects after next, so none is made in the last two places of
            // the file.
            if (next + 2 >= doc.TopLevelCount() || !ReadGroup(doc.TopLevel(next), doc.TopLevel(next + 1), doc.TopLevel(next + 2)))
                continue;
            used_[next] = used_[next + 1] = used_[next + 2] = true;
            next += 2;
            ++read;
        }
        // Example: count 3 with two threes found adds 1 to groupsMissing.
        image_.losses.groupsMissing += count - read;
    }

    bool ReadGroup(const xfile::DataObject& camera, const xfile::DataObject& points, const xfile::DataObject& mouse)
    {
        if (KindOf(camera) != Kind::CamGridStats || KindOf(points) != Kind::INTARRAY || KindOf(mouse) != Kind::POINTARRAY)
            return false;
        ObjectFileGroup group;
        for (std::size_t k = 0; k < std::size(kCameraFields); ++k) {
            // Camera members are taken by position, not name, in kCameraFields order.
            const auto value = camera.Data().Member(k).Real();
            if (!value)
                return false;
            group.camera.*kCameraFields[k] = static_cast<float>(*value);
        }
        Reader p(points), m(mouse);
        group.pointsEmptyEnd = p.UInt("dwEmptyEnd");
        group.points = p.UInts("value");
        group.mouseEmptyEnd = m.UInt("dwEmptyEnd");
        const std::vector<std::uint32_t> xy = m.UInts("value");
        if (!p.fault.empty() || !m.fault.empty())
            return false;
        // Values pair up as x and y, bit_cast back to signed; an odd last value has no partner and
        // is ignored.
        for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
            group.mouse.push_back({std::bit_cast<std::int32_t>(xy[k]), std::bit_cast<std::int32_t>(xy[k + 1])});
        // Older writers left brush groups one position more or less than their points: the points
        // are what counts, the positions follow them (the last one repeated, or cut off).
        if (group.mouse.size() != group.points.size()) {
            ++image_.losses.groupsMended;
            const Point2 last = group.mouse.empty() ? Point2{} : group.mouse.back();
            // Example: for 5 points and 4 positions, the 4th position is repeated; for 3 points
            // and 4 positions, the last one is cut off; with no positions at all, the padding is
            // Point2{}.
            group.mouse.resize(group.points.size(), last);
        }
        image_.groups.push_back(std::move(group));
        return true;
    }

    // A member naming a point the file does not have is dropped with its mouse position.
    void DropMissingMembers()
    {
        // This runs after the walk, so n is the final vertex count even when the groups stand
        // before the vertices; with no vertices every member is dropped.
        const std::size_t n = mesh_.vertices.size();
        for (ObjectFileGroup& group : image_.groups) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < group.points.size(); ++k) {
                if (group.points[k] >= n) {
                    ++image_.losses.membersDropped;
                    continue;
                }
                // The compaction is done in place and keeps order; points and mouse are the same
                // length here because ReadGroup matched them.
                group.points[kept] = group.points[k];
                group.mouse[kept] = group.mouse[k];
                ++kept;
            }
            group.points.resize(kept);
            group.mouse.resize(kept);
        }
    }

    ObjectFileImage& image_;
    MeshImage& mesh_;
    bool taken_[16] = {};
    std::vector<bool> used_; // per top-level object: taken into the image
    xfile::DataObject faces_, normals_, coords_, list_;
    std::vector<bool> keptFaces_;
    std::string fault_;
};

std::string Counted(std::size_t n, const char* one, const char* many, const char* rest)
{
    // Example: Counted(2, "face", "faces", "dropped") gives "2 faces dropped".
    return std::to_string(n) + ' ' + (n == 1 ? one : many) + ' ' + rest;
}

} // namespace

std::vector<std::string> ObjectFileLosses::Lines() const
{
    std::vector<std::string> lines;
    if (groupsMended)
        lines.push_back(Counted(groupsMended, "group", "groups",
                                "with more or fewer mouse positions than points (positions padded or trimmed)"));
    if (membersDropped)
        lines.push_back(Counted(membersDropped, "group member", "group members",
                                "naming points the file does not have (dropped)"));
    if (groupsMissing)
        lines.push_back(Counted(groupsMissing, "group", "groups", "announced but missing"));
    if (facesDropped)
        lines.push_back(Counted(facesDropped, "face", "faces", "with fewer than three corners (dropped)"));
    if (objectsSkipped)
        lines.push_back(Counted(objectsSkipped, "object", "objects", "that could not be placed (skipped)"));
    return lines;
}

FileResult ParseObjectFile(std::string_view bytes, ObjectFileImage& image)
{
    // image is cleared first and replaced only after a successful read, so on failure the caller
    // holds a default image.
    image = {};
    xfile::Document doc;
    if (const xfile::Status s = xfile::ReadXFile(bytes, doc, ObjectFileTemplates()); !s)
        return FileResult::Failure(s.Message());
    ObjectFileImage read;
    FileResult result = ImageReader(read).Read(doc);
    if (result)
        image = std::move(read);
    return result;
}
