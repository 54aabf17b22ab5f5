// The material choices: front and back materials of the material page, a face's material from
// the faces page, and the material table the editor hands back.
#include "edit/EditController.h"

#include "platform/rm/Face.h"
#include "platform/rm/Material.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "view/SceneView.h"

#include <QString>

#include <algorithm>
#include <cstdint>

namespace {

// (trunc(a * 255) << 24) | (trunc(r * 255) << 16) | (trunc(g * 255) << 8) | trunc(b * 255)
std::uint32_t FaceColour(const ColourF& c)
{
    const auto byte = [](float v) { return std::uint32_t(std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

ColourF RecordColour(const MaterialRecord& record)
{
    return { record.red / 255.0f, record.green / 255.0f, record.blue / 255.0f, record.alpha / 255.0f };
}

// The record's texture file, or none ("none" and an empty name mean none).
std::string TextureOf(const MaterialRecord& record)
{
    return record.textureName == "none" ? std::string{} : record.textureName;
}

std::shared_ptr<rm::Material> BuildFaceMaterial(const MaterialRecord& record)
{
    auto material = rm::Material::Create(record.power);
    material->SetSpecular(record.specularRed, record.specularGreen, record.specularBlue);
    material->SetEmissive(record.emissiveRed, record.emissiveGreen, record.emissiveBlue);
    material->SetAmbient(record.ambientRed, record.ambientGreen, record.ambientBlue);
    return material;
}

} // namespace

CEditController::SideLooks CEditController::LooksOf(bool back) const
{
    SideLooks looks;
    const std::int32_t index = back ? m_model.backMaterialIndex : m_model.frontMaterialIndex;
    // An index counts only while it names a record; a colour never chosen stays opaque white.
    if (index < 0 || std::size_t(index) >= m_model.materials.size())
        return looks;
    looks.index = index;
    looks.material = BuildFaceMaterial(m_model.materials[std::size_t(index)]);
    looks.colour = FaceColour(back ? m_model.backColour : m_model.frontColour);
    const std::string& texture = back ? m_model.backTextureName : m_model.frontTextureName;
    if (!texture.empty())
        looks.texture = rm::Texture::Load(QString::fromStdString(texture)); // none when unreadable
    return looks;
}

bool CEditController::ChooseFrontMaterial(std::int32_t row)
{
    if (row < 0 || std::size_t(row) >= m_model.materials.size())
        return false;
    const MaterialChoiceHandle before = CurrentChoice();
    const MaterialRecord& record = m_model.materials[std::size_t(row)];
    m_model.frontColour = RecordColour(record);
    m_model.frontMaterialIndex = row;
    m_model.sidedness = kOneSided;
    m_model.frontTextureName = TextureOf(record);
    RecordMaterialChange("Choose Front Material", nullptr, before);
    return true;
}

bool CEditController::ChooseBackMaterial(std::int32_t row)
{
    if (row < 0 || std::size_t(row) >= m_model.materials.size())
        return false;
    const MaterialChoiceHandle before = CurrentChoice();
    const MaterialRecord& record = m_model.materials[std::size_t(row)];
    m_model.backColour = RecordColour(record);
    m_model.backMaterialIndex = row;
    m_model.sidedness = kTwoSided;
    m_model.backTextureName = TextureOf(record);
    RecordMaterialChange("Choose Back Material", nullptr, before);
    return true;
}

void CEditController::ClearBackMaterial()
{
    const MaterialChoiceHandle before = CurrentChoice();
    m_model.backMaterialIndex = -1;
    m_model.sidedness = kOneSided;
    RecordMaterialChange("Clear Back Material", nullptr, before);
}

FaceBuildStatus CEditController::SetFaceMaterial(std::uint32_t face, bool back)
{
    if (m_model.materials.empty())
        return FaceBuildStatus::NoMaterials;
    CSceneView* view = View();
    if (!view || !view->FinalMesh())
        return FaceBuildStatus::NoMesh;
    if (face >= m_model.faceMaterials.count() || face > std::uint32_t(INT32_MAX))
        return FaceBuildStatus::NoFaceMade;
    std::shared_ptr<rm::Face> target = view->FinalMesh()->GetFace(int(face));
    if (!target)
        return FaceBuildStatus::NoFaceMade;
    const SideLooks looks = LooksOf(back);
    const FaceLooksBefore before{ target->GetMaterial(), target->GetColor(), target->GetTexture() };
    const std::uint32_t entryBefore = m_model.faceMaterials[face];
    GiveLooks(*target, looks);
    // The per-face entry follows, so the choice survives Save and Open.
    m_model.faceMaterials[face] = std::uint32_t(looks.index);
    Notify({ ModelChange::Kind::FaceChanged, face, 1, 0, {} });
    RecordFaceMaterial(face, entryBefore, target, before);
    (void)view->RenderSceneFrame(); // a failed frame shows the old picture until the next one
    return FaceBuildStatus::Built;
}

void CEditController::ReplaceMaterials(std::vector<MaterialRecord> materials)
{
    auto tableBefore = std::make_shared<std::vector<MaterialRecord>>(std::move(m_model.materials));
    const MaterialChoiceHandle before = CurrentChoice();
    m_model.materials = std::move(materials);
    Notify({ ModelChange::Kind::MaterialsReplaced, 0, std::uint32_t(m_model.materials.size()), 0, {} });
    RecordMaterialChange("Edit Materials", std::move(tableBefore), before);
}
