// The material choices: front and back materials of the material page, a face's material from
// the faces page, and the material table the editor hands back.
#include "edit/EditController.h"

#include "edit/MaterialChoice.h"
#include "model/MeshImage.h"

#include "platform/rm/Face.h"
#include "platform/rm/Material.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "view/SceneView.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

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

namespace {

// One face whose per-face entry (and, when its material went, its looks) the new table changed.
struct FaceRenumbered {
    std::uint32_t face = 0;
    std::uint32_t entryBefore = 0;
    std::uint32_t entryAfter = 0;
    bool looksChanged = false;
    std::shared_ptr<rm::Material> materialBefore, materialAfter;
    std::uint32_t colourBefore = 0, colourAfter = 0;
    std::shared_ptr<rm::Texture> textureBefore, textureAfter;
};

struct TableChange {
    std::vector<MaterialRecord> tableBefore, tableAfter;
    MaterialChoice choiceBefore, choiceAfter;
    std::vector<FaceRenumbered> faces;
};

} // namespace

void CEditController::ReplaceMaterials(std::vector<MaterialRecord> materials, std::vector<std::int32_t> renumbering)
{
    auto change = std::make_shared<TableChange>();
    change->tableBefore = std::move(m_model.materials);
    change->choiceBefore = ChoiceOf(m_model);
    m_model.materials = std::move(materials);
    const std::size_t count = m_model.materials.size();
    const bool renumbered = !renumbering.empty();
    // Old index -> new index; nothing when the record is gone (or was never there).
    const auto newIndex = [&](std::uint32_t old) -> std::optional<std::uint32_t> {
        const std::int64_t n = !renumbered ? std::int64_t(old)
            : old < renumbering.size()     ? std::int64_t(renumbering[old])
                                           : -1;
        if (n < 0 || std::uint64_t(n) >= count)
            return std::nullopt;
        return std::uint32_t(n);
    };

    // The choices follow their records; a choice whose record went stops counting.
    if (renumbered) {
        const auto follow = [&](std::int32_t& index) {
            if (index < 0)
                return;
            const std::optional<std::uint32_t> n = newIndex(std::uint32_t(index));
            index = n ? std::int32_t(*n) : -1;
        };
        follow(m_model.frontMaterialIndex);
        follow(m_model.backMaterialIndex);
        if (m_model.backMaterialIndex < 0)
            m_model.sidedness = kOneSided;
    }

    // No face may name a record that is not there: the faces of a record that went take the first
    // record, or, with none left, no material (they keep their colour).
    CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
    std::shared_ptr<rm::Material> firstMaterial;
    std::shared_ptr<rm::Texture> firstTexture;
    std::uint32_t firstColour = 0;
    if (count > 0) {
        const MaterialRecord& first = m_model.materials.front();
        firstMaterial = BuildFaceMaterial(first);
        firstColour = FaceColour(RecordColour(first));
        if (const std::string texture = TextureOf(first); !texture.empty())
            firstTexture = rm::Texture::Load(QString::fromStdString(texture)); // none when unreadable
    }
    for (std::uint32_t f = 0; f < m_model.faceMaterials.count(); ++f) {
        const std::uint32_t old = m_model.faceMaterials[f];
        if (old == kNoMaterial)
            continue;
        const std::optional<std::uint32_t> n = newIndex(old);
        const std::uint32_t entry = n ? *n : count > 0 ? 0u : kNoMaterial;
        if (entry == old && n)
            continue;
        FaceRenumbered row;
        row.face = f;
        row.entryBefore = old;
        row.entryAfter = entry;
        const std::shared_ptr<rm::Face> target = !n && mesh && f <= std::uint32_t(INT32_MAX) ? mesh->GetFace(int(f)) : nullptr;
        if (target) {
            row.looksChanged = true;
            row.materialBefore = target->GetMaterial();
            row.colourBefore = target->GetColor();
            row.textureBefore = target->GetTexture();
            row.materialAfter = firstMaterial;
            row.colourAfter = count > 0 ? firstColour : row.colourBefore;
            row.textureAfter = firstTexture;
        }
        change->faces.push_back(std::move(row));
    }
    change->choiceAfter = ChoiceOf(m_model);
    change->tableAfter = m_model.materials;

    // Applies one side of the change; the same code does, undoes and redoes it.
    const auto put = [this](const TableChange& c, bool after) {
        m_model.materials = after ? c.tableAfter : c.tableBefore;
        PutChoice(m_model, after ? c.choiceAfter : c.choiceBefore);
        CSceneView* v = View();
        const std::shared_ptr<rm::MeshBuilder> m = v ? v->FinalMesh() : nullptr;
        for (const FaceRenumbered& row : c.faces) {
            if (row.face < m_model.faceMaterials.count())
                m_model.faceMaterials[row.face] = after ? row.entryAfter : row.entryBefore;
            if (!row.looksChanged || !m)
                continue;
            if (const std::shared_ptr<rm::Face> face = m->GetFace(int(row.face))) {
                (void)face->SetMaterial(after ? row.materialAfter : row.materialBefore); // face setters cannot fail
                (void)face->SetColor(after ? row.colourAfter : row.colourBefore);
                (void)face->SetTexture(after ? row.textureAfter : row.textureBefore);
            }
        }
        Notify({ ModelChange::Kind::MaterialChoiceChanged });
        Notify({ ModelChange::Kind::MaterialsReplaced, 0, std::uint32_t(m_model.materials.size()), 0, {} });
        for (const FaceRenumbered& row : c.faces)
            Notify({ ModelChange::Kind::FaceChanged, row.face, 1, 0, {} });
    };
    put(*change, true);
    HistoryStep step;
    step.name = "Edit Materials";
    step.bytes = sizeof(TableChange)
        + (change->tableBefore.capacity() + change->tableAfter.capacity()) * sizeof(MaterialRecord)
        + change->faces.capacity() * sizeof(FaceRenumbered);
    step.undo = [put, change] { put(*change, false); };
    step.redo = [put, change] { put(*change, true); };
    Record(std::move(step));
    if (view && !change->faces.empty())
        (void)view->RenderSceneFrame(); // a failed frame shows the old picture until the next one
}
