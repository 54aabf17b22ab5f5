/*
 * Converts between the plain MeshImage and the retained-mode mesh builder, in both directions.
 * BuildMesh first tries AddPackedFaces, which hands the builder whole arrays when no face has a
 * material. When that is refused it falls back to adding vertices, normals and one Face object per
 * face, each given its look by GiveLook. Both paths put the corner normals after the per-vertex
 * normals, so normal i is vertex i's normal and corner normal j sits at index vertices.size() + j.
 * SnapshotMesh reads the builder's arrays and face corners back into an image, and
 * SnapshotMeshWithLooks adds one material record per distinct face look.
 */
#include "files/MeshConversion.h"

#include "platform/rm/MeshBuilder.h"

#include <algorithm>
#include <cstdint>

namespace {

// Packs the record's bytes as ARGB with alpha in the top byte: alpha 255, red 0x10, green 0x20,
// blue 0x30 give 0xFF102030. SnapshotMeshWithLooks unpacks with the same shifts.
rm::Color ColourOf(const MaterialRecord& m)
{
    return rm::Color{m.alpha} << 24 | rm::Color{m.red} << 16 | rm::Color{m.green} << 8 | rm::Color{m.blue};
}

// Copies the record's power and its specular, emissive and ambient colours onto a new material,
// then sets the colour bytes and, if found, a texture; the setters' results are discarded.
void GiveLook(rm::Face& face, const MaterialRecord& record, const TextureLoader& loadTexture)
{
    auto material = rm::Material::Create(10.0f);
    material->SetPower(record.power);
    material->SetSpecular(record.specularRed, record.specularGreen, record.specularBlue);
    material->SetEmissive(record.emissiveRed, record.emissiveGreen, record.emissiveBlue);
    material->SetAmbient(record.ambientRed, record.ambientGreen, record.ambientBlue);
    (void)face.SetMaterial(std::move(material));
    (void)face.SetColor(ColourOf(record));
    // No loader or no texture name means no lookup; a loader that returns null leaves the face
    // coloured but untextured.
    if (loadTexture && !record.textureName.empty()) {
        if (auto texture = loadTexture(record.textureName))
            (void)face.SetTexture(std::move(texture));
    }
}

} // namespace

namespace {

// A face index past the end of faceMaterials, or an entry not below materials.size(), counts as no
// material. So a mesh whose entries are all kNoMaterial takes the packed path.
bool AnyFaceMaterial(const MeshImage& image)
{
    for (std::size_t f = 0; f < image.faces.size(); ++f)
        if (image.FaceMaterial(f))
            return true;
    return false;
}

// Faces without looks of their own go in as one packed block: a million faces cost no million
// objects. Normal indices as BuildMesh gives them. The arrays are made once, in the builder's own
// form, and handed over.
bool AddPackedFaces(rm::MeshBuilder& mesh, const MeshImage& image, OpenStage& stage)
{
    // Corner normals are appended after the n vertex normals. With 4 vertices and 2 corner
    // normals, normals has 6 entries and corner normal 1 is at index 5.
    const bool corners = image.HasCornerNormals();
    const std::size_t n = image.vertices.size();
    const auto firstCornerNormal = static_cast<std::uint32_t>(n);
    std::vector<rm::Vector> vertices(n);
    std::vector<rm::Vector> normals(n + (corners ? image.cornerNormals.size() : 0));
    std::vector<rm::TexCoord> coords(n);
    for (std::size_t i = 0; i < n; ++i) {
        const MeshVertex& v = image.vertices[i];
        vertices[i] = {v.position.x, v.position.y, v.position.z};
        normals[i] = {v.normal.x, v.normal.y, v.normal.z};
        coords[i] = {v.u, v.v};
    }
    if (corners) {
        for (std::size_t i = 0; i < image.cornerNormals.size(); ++i) {
            const Vector& c = image.cornerNormals[i];
            normals[firstCornerNormal + i] = {c.x, c.y, c.z};
        }
    }
    // Face starts and corner indices are 32-bit, so a corner total above UINT32_MAX cannot be
    // packed.
    if (image.faces.IndexCount() > UINT32_MAX)
        return false;
    std::vector<rm::FaceCorner> packed(image.faces.IndexCount());
    // One start per face plus a final end, so the corners of face f are packed[starts[f]] up to
    // packed[starts[f+1]]. A triangle then a quad give {0, 3, 7}.
    std::vector<std::uint32_t> starts(image.faces.size() + 1);
    std::size_t at = 0;
    for (std::size_t f = 0; f < image.faces.size(); ++f) {
        // A stop returns false here; BuildMesh tells this apart from a refusal by asking
        // Stopped().
        if (!stage.At(f))
            return false;
        const FaceList::Face face = image.faces[f];
        if (face.size() < 3)
            return false; // the builder would refuse it: the faces one by one say why
        starts[f] = static_cast<std::uint32_t>(at);
        if (corners) {
            const FaceList::Face own = image.faceNormals[f];
            for (std::size_t c = 0; c < face.size(); ++c) {
                // A corner without its own entry, or with one past cornerNormals, is lit with its
                // vertex's normal, the same rule as the one-by-one path.
                const bool given = c < own.size() && own[c] < image.cornerNormals.size();
                packed[at++] = {face[c], given ? firstCornerNormal + own[c] : face[c]};
            }
        } else {
            for (const std::uint32_t v : face)
                packed[at++] = {v, v};
        }
    }
    // The end entry is the corner total, closing the last face's range.
    starts.back() = static_cast<std::uint32_t>(at);
    // The arrays are moved, not copied; success is judged by the builder's own result code.
    return rm::Succeeded(mesh.TakeGeometry(std::move(vertices), std::move(coords), std::move(normals), std::move(packed),
                                           std::move(starts)));
}

} // namespace

std::shared_ptr<rm::MeshBuilder> BuildMesh(const MeshImage& image, const TextureLoader& loadTexture, OpenStage* stage)
{
    // A stage with no report stands in when none is given, so the At and Stopped calls below need
    // no null checks.
    OpenStage quiet(nullptr, 0, 0);
    OpenStage& progress = stage ? *stage : quiet;
    auto mesh = rm::MeshBuilder::Create();
    mesh->SetName(image.name);
    // A mesh without faces skips packing and takes the loop below, which adds only its vertices.
    if (!image.faces.empty() && !AnyFaceMaterial(image)) {
        if (AddPackedFaces(*mesh, image, progress))
            return mesh;
        // A stopped open gives nullptr rather than a second, one-by-one build.
        if (progress.Stopped())
            return nullptr;
        mesh = rm::MeshBuilder::Create(); // refused: the faces one by one say nothing else
        mesh->SetName(image.name);
    }
    // One normal is added per vertex, in vertex order, so normal index i matches vertex index i
    // for the faces below.
    for (const MeshVertex& v : image.vertices) {
        const int index = mesh->AddVertex(v.position.x, v.position.y, v.position.z);
        (void)mesh->AddNormal(v.normal.x, v.normal.y, v.normal.z);
        (void)mesh->SetTextureCoordinates(index, v.u, v.v);
    }
    // Corner normals follow the vertices' own, so normal i stays the normal of vertex i.
    const bool corners = image.HasCornerNormals();
    const auto firstCornerNormal = static_cast<std::uint32_t>(image.vertices.size());
    if (corners) {
        for (const Vector& n : image.cornerNormals)
            (void)mesh->AddNormal(n.x, n.y, n.z);
    }
    // Progress is reported per face; a stop drops the half-built mesh and returns nullptr.
    for (std::size_t f = 0; f < image.faces.size(); ++f) {
        if (!progress.At(f))
            return nullptr;
        auto face = rm::Face::Create();
        const FaceList::Face vertices = image.faces[f];
        for (std::size_t c = 0; c < vertices.size(); ++c) {
            const std::uint32_t v = vertices[c];
            // Same fallback as the packed path: a missing or out-of-range corner entry uses the
            // vertex index as the normal index.
            const bool own = corners && c < image.faceNormals[f].size() && image.faceNormals[f][c] < image.cornerNormals.size();
            (void)face->AddVertexAndNormalIndexed(v, own ? firstCornerNormal + image.faceNormals[f][c] : v);
        }
        // Only faces with a material record get a material, colour and texture; the rest keep the
        // builder's defaults.
        if (const MaterialRecord* record = image.FaceMaterial(f))
            GiveLook(*face, *record, loadTexture);
        (void)mesh->AddFace(face);
    }
    return mesh;
}

MeshImage SnapshotMesh(const rm::MeshBuilder& mesh)
{
    MeshImage image;
    image.name = mesh.GetName();
    const std::vector<rm::Vector>& vertices = mesh.Vertices();
    const std::vector<rm::Vector>& normals = mesh.Normals();
    const std::vector<rm::TexCoord>& coords = mesh.TexCoords();
    image.vertices.resize(vertices.size());
    // Normals are taken only when there is at least one per vertex; otherwise every vertex keeps
    // its default normal.
    image.hasNormals = !vertices.empty() && normals.size() >= vertices.size();
    // Texture coordinates are flagged as given for any non-empty mesh; vertices past the end of
    // the coords array keep their defaults.
    image.hasTextureCoords = !vertices.empty();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        MeshVertex& v = image.vertices[i];
        v.position = {vertices[i].x, vertices[i].y, vertices[i].z};
        if (image.hasNormals)
            v.normal = {normals[i].x, normals[i].y, normals[i].z};
        if (i < coords.size()) {
            v.u = coords[i].u;
            v.v = coords[i].v;
        }
    }
    // The faces read in place (asking for face objects would make one for each).
    const auto faceCount = static_cast<std::size_t>(mesh.GetFaceCount());
    image.faces.reserve(faceCount);
    bool ownNormals = false;
    for (std::size_t f = 0; f < faceCount; ++f) {
        image.faces.AddEmpty();
        for (const rm::FaceCorner& corner : mesh.FaceAt(f).Corners()) {
            image.faces.AppendToLast(corner.vertex);
            // One corner is enough: any corner whose normal index differs from its vertex index
            // and lies within the normals array marks the mesh as having its own normals.
            ownNormals = ownNormals || (corner.normal != corner.vertex && corner.normal < normals.size());
        }
    }
    // Corners lit with normals of their own keep them: every normal, named per corner.
    if (ownNormals) {
        // All normals are copied, the per-vertex ones too, so the builder's normal indices can be
        // used unchanged as cornerNormals indices.
        for (const rm::Vector& n : normals)
            image.cornerNormals.push_back({n.x, n.y, n.z});
        for (std::size_t f = 0; f < faceCount; ++f) {
            image.faceNormals.AddEmpty();
            for (const rm::FaceCorner& corner : mesh.FaceAt(f).Corners())
                image.faceNormals.AppendToLast(corner.normal < normals.size() ? corner.normal : 0u);
        }
    }
    return image;
}

MeshImage SnapshotMeshWithLooks(const rm::MeshBuilder& mesh, const std::vector<std::string>& faceNames)
{
    MeshImage image = SnapshotMesh(mesh);
    // k walks the faces in the order Faces() returns them, matched position by position against
    // faceNames.
    std::size_t k = 0;
    for (const std::shared_ptr<rm::Face>& face : mesh.Faces()) {
        MaterialRecord look;
        const rm::Color c = face->GetColor();
        look.alpha = static_cast<std::uint8_t>(c >> 24);
        look.red = static_cast<std::uint8_t>(c >> 16);
        look.green = static_cast<std::uint8_t>(c >> 8);
        look.blue = static_cast<std::uint8_t>(c);
        // A missing or empty name gives an empty name with nameLength 0.
        look.setName(k < faceNames.size() ? faceNames[k] : std::string{});
        if (look.name.empty())
            look.nameLength = 0;
        ++k;
        // Cleared first, so a face without a texture never inherits a name.
        look.setTextureName({});
        // A face without a material keeps the record's default power and colours.
        if (const auto& material = face->GetMaterial()) {
            look.power = material->GetPower();
            const rm::ColorRGB s = material->GetSpecular(), e = material->GetEmissive(), a = material->GetAmbient();
            look.specularRed = s.r, look.specularGreen = s.g, look.specularBlue = s.b;
            look.emissiveRed = e.r, look.emissiveGreen = e.g, look.emissiveBlue = e.b;
            look.ambientRed = a.r, look.ambientGreen = a.g, look.ambientBlue = a.b;
        }
        if (const auto& texture = face->GetTexture())
            look.setTextureName(texture->GetName());
        // Equal records, compared by MaterialRecord's equality, share one entry. Faces red, blue,
        // red give materials [red, blue] and faceMaterials [0, 1, 0].
        const auto found = std::find(image.materials.begin(), image.materials.end(), look);
        // Taken before the push: when the look is new, found - begin equals materials.size(), the
        // index the pushed record is about to take.
        image.faceMaterials.push_back(static_cast<std::uint32_t>(found - image.materials.begin()));
        if (found == image.materials.end())
            image.materials.push_back(std::move(look));
    }
    return image;
}
