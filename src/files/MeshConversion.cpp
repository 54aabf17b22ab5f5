#include "files/MeshConversion.h"

#include "platform/rm/MeshBuilder.h"

#include <algorithm>

namespace {

rm::Color ColourOf(const MaterialRecord& m)
{
    return rm::Color{m.alpha} << 24 | rm::Color{m.red} << 16 | rm::Color{m.green} << 8 | rm::Color{m.blue};
}

void GiveLook(rm::Face& face, const MaterialRecord& record, const TextureLoader& loadTexture)
{
    auto material = rm::Material::Create(10.0f);
    material->SetPower(record.power);
    material->SetSpecular(record.specularRed, record.specularGreen, record.specularBlue);
    material->SetEmissive(record.emissiveRed, record.emissiveGreen, record.emissiveBlue);
    material->SetAmbient(record.ambientRed, record.ambientGreen, record.ambientBlue);
    (void)face.SetMaterial(std::move(material));
    (void)face.SetColor(ColourOf(record));
    if (loadTexture && !record.textureName.empty()) {
        if (auto texture = loadTexture(record.textureName))
            (void)face.SetTexture(std::move(texture));
    }
}

} // namespace

std::shared_ptr<rm::MeshBuilder> BuildMesh(const MeshImage& image, const TextureLoader& loadTexture)
{
    auto mesh = rm::MeshBuilder::Create();
    mesh->SetName(image.name);
    for (const MeshVertex& v : image.vertices) {
        const int index = mesh->AddVertex(v.position.x, v.position.y, v.position.z);
        (void)mesh->AddNormal(v.normal.x, v.normal.y, v.normal.z);
        (void)mesh->SetTextureCoordinates(index, v.u, v.v);
    }
    for (std::size_t f = 0; f < image.faces.size(); ++f) {
        auto face = rm::Face::Create();
        for (const std::uint32_t v : image.faces[f])
            (void)face->AddVertexAndNormalIndexed(v, v);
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
    image.hasNormals = !vertices.empty() && normals.size() >= vertices.size();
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
    image.faces.reserve(mesh.Faces().size());
    for (const std::shared_ptr<rm::Face>& face : mesh.Faces()) {
        std::vector<std::uint32_t>& corners = image.faces.emplace_back();
        for (const rm::FaceCorner& corner : face->Corners())
            corners.push_back(corner.vertex);
    }
    return image;
}

MeshImage SnapshotMeshWithLooks(const rm::MeshBuilder& mesh)
{
    MeshImage image = SnapshotMesh(mesh);
    for (const std::shared_ptr<rm::Face>& face : mesh.Faces()) {
        MaterialRecord look;
        const rm::Color c = face->GetColor();
        look.alpha = static_cast<std::uint8_t>(c >> 24);
        look.red = static_cast<std::uint8_t>(c >> 16);
        look.green = static_cast<std::uint8_t>(c >> 8);
        look.blue = static_cast<std::uint8_t>(c);
        look.setName({});
        look.setTextureName({});
        if (const auto& material = face->GetMaterial()) {
            look.power = material->GetPower();
            const rm::ColorRGB s = material->GetSpecular(), e = material->GetEmissive(), a = material->GetAmbient();
            look.specularRed = s.r, look.specularGreen = s.g, look.specularBlue = s.b;
            look.emissiveRed = e.r, look.emissiveGreen = e.g, look.emissiveBlue = e.b;
            look.ambientRed = a.r, look.ambientGreen = a.g, look.ambientBlue = a.b;
        }
        if (const auto& texture = face->GetTexture())
            look.setTextureName(texture->GetName());
        const auto found = std::find(image.materials.begin(), image.materials.end(), look);
        image.faceMaterials.push_back(static_cast<std::uint32_t>(found - image.materials.begin()));
        if (found == image.materials.end())
            image.materials.push_back(std::move(look));
    }
    return image;
}
