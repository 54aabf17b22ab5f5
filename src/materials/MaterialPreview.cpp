/*
 * Keeps one textured box in the host's scene and restyles it from material records. BuildBox makes
 * the frame and the mesh and stores them only when every step works, so a set m_box is what the
 * other methods check before acting. ShowRecord replaces colour, material and possibly texture.
 * UpdateMaterial edits the first face's existing material instead of replacing it. Rebuild takes
 * the frame out of the scene and builds again.
 */
#include "materials/MaterialPreview.h"

#include "platform/rm/Face.h"
#include "platform/rm/Material.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "platform/ui/Modal.h"
#include "view/BuiltinMeshes.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBackground = 0xFFFFFF00; // opaque yellow
// A texture name of five stored bytes or fewer ("none") names no file.
constexpr std::uint32_t kNoTextureLength = 5;

// Builds a fresh material from the record's power and its three colour triples; an empty record
// name leaves the material unnamed.
std::shared_ptr<rm::Material> MaterialOf(const MaterialRecord& record)
{
    auto material = rm::Material::Create(record.power);
    material->SetSpecular(record.specularRed, record.specularGreen, record.specularBlue);
    material->SetEmissive(record.emissiveRed, record.emissiveGreen, record.emissiveBlue);
    material->SetAmbient(record.ambientRed, record.ambientGreen, record.ambientBlue);
    if (!record.name.empty())
        material->SetName(record.name);
    return material;
}

} // namespace

// Packs the four colour bytes as AARRGGBB: alpha 255, red 0x10, green 0x20 and blue 0x30 give
// 0xFF102030.
std::uint32_t RecordArgb(const MaterialRecord& record)
{
    return (std::uint32_t(record.alpha) << 24) | (std::uint32_t(record.red) << 16)
        | (std::uint32_t(record.green) << 8) | record.blue;
}

bool CMaterialPreview::BuildBox()
{
    const auto rm = m_host.Context().RetainedMode();
    const auto& scene = m_host.SceneRoot();
    // Both the frame and the mesh builder need the retained-mode interface; a missing piece leaves
    // its pointer null and takes the error path below.
    auto frame = rm && scene ? rm->CreateFrame(scene) : nullptr;
    auto box = rm ? rm->CreateMeshBuilder() : nullptr;
    if (!frame || !box) {
        (void)ui::MessageBox(m_owner, QStringLiteral(" cube mesh failed "), QStringLiteral(" error ")); // OK only
        return false;
    }
    box->SetName("cube1_builder");
    auto material = rm::Material::Create(1.0f);
    // The && chain stops at the first step that fails, so later steps, such as attaching the box
    // to its frame, never run after an earlier failure.
    const bool built = MakeTexturedBox(box.get()) && box->GetFaceCount() > 0
        && rm::Succeeded(box->SetMaterial(material)) && rm::Succeeded(box->GetFace(0)->SetMaterial(material))
        && rm::Succeeded(box->SetColor(kWhite)) && rm::Succeeded(scene->SetSceneBackground(kBackground))
        && rm::Succeeded(frame->AddVisual(box));
    if (!built) {
        (void)scene->DeleteChild(frame); // the half-built frame goes; nothing else holds it
        (void)ui::MessageBox(m_owner, QStringLiteral(" scene color failed "), QStringLiteral(" error ")); // OK only
        return false;
    }
    (void)frame->SetPosition(scene, -9.0f, 9.0f, 0.0f); // positions relative to a frame of this scene
    if (m_host.Camera())
        (void)m_host.Camera()->SetPosition(scene, 0.0f, 0.0f, -35.75f);
    // The members are set only on success, so after any failure HasBox stays false and the other
    // methods return early.
    m_boxFrame = std::move(frame);
    m_box = std::move(box);
    return true;
}

void CMaterialPreview::SetColour(std::uint32_t argb)
{
    if (m_box)
        (void)m_box->SetColor(argb); // setters of a mesh cannot fail
}

void CMaterialPreview::ShowRecord(const MaterialRecord& record)
{
    if (!m_box)
        return;
    SetColour(RecordArgb(record));
    (void)m_box->SetMaterial(MaterialOf(record));
    // A stored length of 5 loads nothing, while a length of 6 tries the file.
    if (record.textureNameLength > kNoTextureLength)
        (void)ShowTexture(record.textureName); // a texture that does not load leaves the box
}

void CMaterialPreview::UpdateMaterial(const MaterialRecord& record)
{
    if (!m_box || m_box->GetFaceCount() == 0)
        return;
    // Reusing the first face's material keeps it in place; a new one is made only when the face
    // has none.
    std::shared_ptr<rm::Material> material = m_box->GetFace(0)->GetMaterial();
    if (!material)
        material = rm::Material::Create(record.power);
    material->SetPower(record.power);
    material->SetSpecular(record.specularRed, record.specularGreen, record.specularBlue);
    material->SetEmissive(record.emissiveRed, record.emissiveGreen, record.emissiveBlue);
    material->SetAmbient(record.ambientRed, record.ambientGreen, record.ambientBlue);
    (void)m_box->SetMaterial(material);
}

bool CMaterialPreview::ShowTexture(const std::string& path)
{
    if (!m_box)
        return false;
    auto texture = rm::Texture::Load(QString::fromStdString(path));
    if (!texture)
        return false;
    (void)m_box->SetTexture(std::move(texture));
    return true;
}

void CMaterialPreview::Rebuild()
{
    // The visual is detached before the frame leaves the scene, then both members are cleared so
    // BuildBox starts from nothing.
    if (m_boxFrame && m_box)
        (void)m_boxFrame->DeleteVisual(m_box); // the box is in its frame
    if (m_boxFrame && m_host.SceneRoot())
        (void)m_host.SceneRoot()->DeleteChild(m_boxFrame);
    m_box.reset();
    m_boxFrame.reset();
    (void)BuildBox(); // says why itself
}

void CMaterialPreview::Render()
{
    (void)m_host.RenderSceneFrame(); // a lost preview frame is redrawn on the next pass
}
