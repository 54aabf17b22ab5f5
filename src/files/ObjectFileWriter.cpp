/*
 * Writes an ObjectFileImage as a text object file through the xfile builder and writer.
 * WriteObjectFile writes the header and templates first, then one Step per part in a fixed order.
 * The order is vertices, faces, normals, coordinates, the material list, each material, PTGROUPS,
 * and then three objects per group. Each Step builds its objects, writes them as text without the
 * header, hands them to the sink and reports a pass or fail line. The first failing step ends the
 * write, and SaveObjectFileImage commits its AtomicFile only when every step succeeded.
 */
#include "files/ObjectFileFormat.h"
#include "files/ObjectTemplates.h"

#include "platform/xfile/DocumentBuilder.h"
#include "platform/xfile/XFileWriter.h"

#include <array>
#include <bit>
#include <algorithm>

namespace {

// The template section is written in this order.
constexpr std::array<std::string_view, 24> kTemplateWritingOrder = {
    "Morphs", "MorphArray", "Group", "GroupArray", "UserId", "QTZVector", "QTZNormals", "Mouse",
    "MouseArray", "CameraPos", "MeshVertices", "MeshFace", "MeshFaces", "V2", "TCoord",
    "Spacer", "FaceData", "MyMaterialList", "MyMaterial", "INTARRAY", "Point2", "POINTARRAY",
    "CamGridStats", "PTGROUPS"};

void Report(const DebugLineSink& debug, std::string_view line)
{
    // An empty line is never reported, which keeps the PTGROUPS step silent when it passes.
    if (debug && !line.empty())
        debug(line);
}

// One step of the writer: its data objects, written as text and handed to the sink in one part.
class Step {
public:
    Step() : builder_(ObjectFileTemplates()) {}

    void Add(std::string_view templateName, const xfile::BuildValues& values)
    {
        // Once an add fails, later adds do nothing and Finish returns that first failure.
        if (status_)
            status_ = builder_.AddObject(templateName, "", values);
    }

    FileResult Finish(xfile::ByteSink& sink, const DebugLineSink& debug, std::string_view passed, std::string_view failed)
    {
        static const std::vector<const xfile::Template*> kNoTemplates;
        std::string text;
        // Each step writes with an empty template list, since WriteTemplates has already written
        // the templates.
        if (status_)
            status_ = xfile::WriteXFile(builder_.Finish(), {xfile::Encoding::Text, 32, &kNoTemplates}, text);
        // The writer puts the header first; the file has it once, before the templates.
        const std::string_view body = std::string_view(text).substr(std::min<std::size_t>(text.size(), 17));
        if (status_ && !sink.Write(body))
            status_ = xfile::Status::Error("the file could not be written (is the disk full?)");
        Report(debug, status_ ? passed : failed);
        return status_ ? FileResult::Success() : FileResult::Failure(status_.Message());
    }

private:
    xfile::DocumentBuilder builder_;
    xfile::Status status_;
};

FileResult WriteTemplates(xfile::ByteSink& sink, const DebugLineSink& debug)
{
    const auto registry = ObjectFileTemplates();
    std::vector<const xfile::Template*> templates;
    for (std::string_view name : kTemplateWritingOrder)
        templates.push_back(registry->Find(name));
    std::string text;
    // An empty document with the templates gives the header and the template section only, the one
    // part that keeps its header.
    xfile::Status status = xfile::WriteXFile(xfile::Document(), {xfile::Encoding::Text, 32, &templates}, text);
    if (status && !sink.Write(text))
        status = xfile::Status::Error("the file could not be written (is the disk full?)");
    Report(debug, status ? "Save templates test passed.\n" : "\nSave templates test failed.\n");
    return status ? FileResult::Success() : FileResult::Failure(status.Message());
}

xfile::BuildValues MaterialValues(const MaterialRecord& m)
{
    xfile::BuildValues v{unsigned{m.red}, unsigned{m.green}, unsigned{m.blue}, unsigned{m.alpha}, m.power,
                         m.specularRed, m.specularGreen, m.specularBlue, m.emissiveRed, m.emissiveGreen,
                         m.emissiveBlue, m.ambientRed, m.ambientGreen, m.ambientBlue};
    // Each text goes in as its length, then the text, first the texture name and then the name.
    v.emplace_back(m.textureNameLength);
    v.emplace_back(m.textureName);
    v.emplace_back(m.nameLength);
    v.emplace_back(m.name);
    return v;
}

// dwEmptyEnd, intCount and the values of one group list.
template <typename T, typename PerValue>
xfile::BuildValues ListValues(std::uint32_t emptyEnd, const std::vector<T>& items, PerValue perValue)
{
    // Example: emptyEnd 7 and points {2, 5} give {7, 2, 2, 5}.
    xfile::BuildValues v{emptyEnd, static_cast<std::uint32_t>(items.size())};
    for (const T& item : items)
        perValue(v, item);
    return v;
}

} // namespace

FileResult WriteObjectFile(const ObjectFileImage& image, xfile::ByteSink& sink, const DebugLineSink& debug)
{
    const MeshImage& mesh = image.mesh;
    const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto f = static_cast<std::uint32_t>(mesh.faces.size());

    if (FileResult r = WriteTemplates(sink, debug); !r)
        return r;
    {
        Step step;
        // An empty mesh writes no MeshVertices object, and the same holds below for faces, normals
        // and coordinates.
        if (n > 0) {
            xfile::BuildValues v{n};
            for (const MeshVertex& vertex : mesh.vertices)
                v.insert(v.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
            step.Add("MeshVertices", v);
        }
        if (FileResult r = step.Finish(sink, debug, "Save mesh test passed.\n", "\nSave mesh test failed.\n"); !r)
            return r;
    }
    {
        Step step;
        if (f > 0) {
            xfile::BuildValues v{f};
            for (const FaceList::Face face : mesh.faces) {
                // Each face is written as its corner count followed by its vertex indices, the
                // layout ReadFaces walks.
                v.emplace_back(static_cast<std::uint32_t>(face.size()));
                v.insert(v.end(), face.begin(), face.end());
            }
            step.Add("MeshFaces", v);
        }
        if (FileResult r = step.Finish(sink, debug, "Save mesh faces test passed.\n", "\nSave mesh faces test failed.\n"); !r)
            return r;
    }
    {
        Step step;
        if (n > 0) {
            // Only a full set of normals is worth keeping: the reader computes them otherwise.
            xfile::BuildValues v{mesh.hasNormals ? n : 0u};
            if (mesh.hasNormals) {
                for (const MeshVertex& vertex : mesh.vertices)
                    v.insert(v.end(), {vertex.normal.x, vertex.normal.y, vertex.normal.z});
            }
            step.Add("QTZNormals", v);
        }
        if (FileResult r = step.Finish(sink, debug, "Save normals test passed.\n", "\nSave normals test failed.\n"); !r)
            return r;
    }
    {
        Step step;
        if (n > 0) {
            // A coordinate pair is written for every vertex, so the reader's count equals the
            // vertex count and it sets hasTextureCoords.
            xfile::BuildValues v{n};
            for (const MeshVertex& vertex : mesh.vertices)
                v.insert(v.end(), {vertex.u, vertex.v});
            step.Add("TCoord", v);
        }
        if (FileResult r = step.Finish(sink, debug, "Save coords test passed.\n", "\nSave coords test failed.\n"); !r)
            return r;
    }
    if (f > 0) {
        Step step;
        // The list holds the material count, then the face count, then one entry per face.
        xfile::BuildValues v{static_cast<std::uint32_t>(mesh.materials.size()), f};
        // A per-face list shorter than the faces gives 0 for the faces it lacks.
        for (std::uint32_t k = 0; k < f; ++k)
            v.emplace_back(k < mesh.faceMaterials.size() ? mesh.faceMaterials[k] : 0u);
        step.Add("MyMaterialList", v);
        if (FileResult r = step.Finish(sink, debug, "Save material list test passed.\n", "\nSave material list test failed.\n"); !r)
            return r;
    }
    // One step per material, in table order, which the reader keeps as the material indices.
    for (const MaterialRecord& material : mesh.materials) {
        Step step;
        step.Add("MyMaterial", MaterialValues(material));
        if (FileResult r = step.Finish(sink, debug, "Save mesh material test passed.\n", "\nSave mesh material test failed.\n"); !r)
            return r;
    }
    {
        Step step;
        // The group count goes first, and each group's three objects follow in the order ReadGroup
        // checks them.
        step.Add("PTGROUPS", {static_cast<std::uint32_t>(image.groups.size())});
        if (FileResult r = step.Finish(sink, debug, "", "\nSave groups test failed.\n"); !r)
            return r;
    }
    for (const ObjectFileGroup& group : image.groups) {
        Step camera;
        xfile::BuildValues floats;
        for (float CamGridStats::*field : kCameraFields)
            floats.emplace_back(group.camera.*field);
        camera.Add("CamGridStats", floats);
        if (FileResult r = camera.Finish(sink, debug, "Save CamStats test passed.\n", "\nSave CamStats test failed.\n"); !r)
            return r;
        Step points;
        points.Add("INTARRAY", ListValues(group.pointsEmptyEnd, group.points,
                                          [](xfile::BuildValues& v, std::uint32_t p) { v.emplace_back(p); }));
        if (FileResult r = points.Finish(sink, debug, "Save Groups test passed.\n", "\nSave Groups test failed.\n"); !r)
            return r;
        Step mouse;
        mouse.Add("POINTARRAY", ListValues(group.mouseEmptyEnd, group.mouse, [](xfile::BuildValues& v, Point2 p) {
                      // Signed positions are stored as their unsigned bit patterns; the reader
                      // bit_casts them back.
                      v.insert(v.end(), {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y)});
                  }));
        if (FileResult r = mouse.Finish(sink, debug, "Save Points test passed.\n", "\nSave Points test failed.\n"); !r)
            return r;
    }
    return FileResult::Success();
}

FileResult SaveObjectFileImage(const std::string& path, const ObjectFileImage& image, const DebugLineSink& debug)
{
    xfile::AtomicFile file(path);
    if (!file.Ok()) {
        Report(debug, "\nSave templates test failed.\n");
        return FileResult::Failure(file.Error());
    }
    if (FileResult r = WriteObjectFile(image, file, debug); !r)
        return FileResult::Failure(file.Error().empty() ? r.message : file.Error());
    // The file is committed only here, after every step succeeded; any earlier return leaves it
    // uncommitted.
    if (!file.Commit()) {
        Report(debug, "\nSave File test failed.\n");
        return FileResult::Failure(file.Error());
    }
    return FileResult::Success();
}
