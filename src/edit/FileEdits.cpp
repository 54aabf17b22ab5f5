// The whole-model commands of the edit controller: Open (object file), import of a .x file, New
// and Set To Frame. Each keeps point i = vertex i of the final mesh = row i of the points list.
#include "edit/EditController.h"
#include "edit/MaterialChoice.h"

#include "files/DirectXFile.h"
#include "files/ObjectFile.h"
#include "model/ClipTexture.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "view/SceneView.h"

#include <string>

namespace {

constexpr const char* kFinalMeshName = "finalMesh";

bool IsMarkerName(const std::string& name)
{
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// rm results ignored below: a visual or frame that is not held gives ERR_NOTFOUND, which is what
// removing wants anyway.
void RemoveMarkers(rm::Frame& frame)
{
    const auto visuals = frame.GetVisuals(); // a copy: the list changes while we remove
    for (const auto& visual : visuals)
        if (IsMarkerName(visual->GetName()))
            (void)frame.DeleteVisual(visual);
}

void EmptyFrame(rm::Frame& frame)
{
    const auto visuals = frame.GetVisuals();
    for (const auto& visual : visuals)
        (void)frame.DeleteVisual(visual);
    const auto children = frame.GetChildren();
    for (const auto& child : children)
        (void)frame.DeleteChild(child);
}

// Takes `mesh` out of the places a final mesh lives: the scene root and the scene group (an
// imported final mesh hangs there).
void TakeOutOfScene(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh)
{
    if (!mesh)
        return;
    if (view.SceneRoot())
        (void)view.SceneRoot()->DeleteVisual(mesh);
    if (view.SceneGroup())
        (void)view.SceneGroup()->DeleteVisual(mesh);
}

ObjectFileStores StoresOf(ModelStore& model)
{
    return { model.pointStore, model.groupStore, model.materials, model.faceMaterials };
}

bool SceneReady(const CSceneView* view)
{
    return view && view->SceneBuilt() && view->SceneRoot() && view->MarkerFrame() && view->SceneGroup();
}

FileResult NoScene()
{
    return FileResult::Failure("the 3D view is not ready yet");
}

} // namespace

void CEditController::DropNumbering(CSceneView& view)
{
    m_model.clearPending();
    m_model.groupCount = 0;
    m_model.selectedGroup = ModelStore::kNoGroup;
    m_model.selectedPoint = 0;
    m_model.selectedMarker.reset();
    m_model.lastPlaced = {};
    RemoveMarkers(*view.SceneRoot());
    RemoveMarkers(*view.MarkerFrame());
    // The box of the selected group names a group that is gone.
    if (view.SelectionMesh() && view.GridFrame())
        (void)view.GridFrame()->DeleteVisual(view.SelectionMesh());
    view.SetSelectionMesh(nullptr);
}

void CEditController::ForgetKeptMeshes(CSceneView& view)
{
    // Finished meshes (Set To Frame) and imported frames and meshes all hang in the scene group.
    EmptyFrame(*view.SceneGroup());
    view.SetObjectCounter(0);
}

void CEditController::ForgetMaterialChoices()
{
    // The colours and textures were taken from the old table: the next faces would paint them.
    PutChoice(m_model, MaterialChoice{});
}

void CEditController::ClearPointsAndGroups()
{
    m_model.placed.clear();
    m_model.pointStore.init();
    m_model.groupStore.clear();
    m_model.faceMaterials.init();
    (void)m_model.faceMaterials.allocate(0); // an empty list needs no memory
}

// The new final mesh is in the scene under its name; the points are its vertices, each with its
// marker in the marker frame and its placed position; the groups are the group store's.
void CEditController::AdoptFinalMesh(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh)
{
    mesh->SetName(kFinalMeshName);
    view.SetFinalMesh(mesh);
    const int vertices = mesh->GetVertexCount();
    m_model.placed.clear();
    m_model.placed.reserve(static_cast<std::size_t>(vertices));
    m_model.groupCount = m_model.groupStore.nPointLists();
    const std::uint8_t red = m_pointColour ? m_pointColour->red : 0;
    const std::uint8_t green = m_pointColour ? m_pointColour->green : 0;
    const std::uint8_t blue = m_pointColour ? m_pointColour->blue : 255;
    for (int i = 0; i < vertices; ++i) {
        rm::Vector p{};
        (void)mesh->GetVertex(i, p); // i is below the vertex count
        m_model.placed.push_back({ p.x, p.y, p.z });
        auto marker = CreatePointMarker({ p.x, p.y, p.z }, red, green, blue);
        if (!marker)
            continue;
        (void)marker->SetQuality(rm::RENDER_UNLITFLAT);
        marker->SetName(std::to_string(i));
        (void)view.MarkerFrame()->AddVisual(marker);
    }
}

FileResult CEditController::ReplaceModel(const ObjectFileImage& image)
{
    CSceneView* view = View();
    if (!SceneReady(view))
        return NoScene();
    FileResult result;
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    // The stores are replaced only when the whole new model could be made.
    const std::shared_ptr<rm::MeshBuilder> mesh = PutObjectFileIntoModel(image, StoresOf(m_model), &result);
    if (!mesh)
        return result.ok ? FileResult::Failure("out of memory while building the model") : result;
    DropNumbering(*view);
    TakeOutOfScene(*view, view->FinalMesh());
    ForgetKeptMeshes(*view);
    ForgetMaterialChoices();
    (void)view->SceneRoot()->AddVisual(mesh);
    AdoptFinalMesh(*view, mesh);
    Notify({ ModelChange::Kind::ModelReplaced });
    RecordSnapshotStep(std::move(before), "Open");
    return FileResult::Success();
}

FileResult CEditController::ImportX(const XImportImage& image)
{
    CSceneView* view = View();
    if (!SceneReady(view))
        return NoScene();
    const bool fills = image.FillsModel();
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    // The stores first: when they cannot take the mesh, the scene is not touched either.
    if (fills) {
        if (FileResult r = PutImportedMeshIntoStores(image.meshes.front().mesh, StoresOf(m_model)); !r)
            return r;
    }
    // What earlier opens and Set To Frame left in the scene goes; the file's frames take its place.
    ForgetKeptMeshes(*view);
    const auto meshes = AddImportToScene(image, view->SceneGroup(), LoadTextureFile);
    if (!fills || meshes.empty() || !meshes.front()) {
        RecordSnapshotStep(std::move(before), "Import");
        return FileResult::Success(); // frames only join the scene; the model stays as it was
    }
    DropNumbering(*view);
    TakeOutOfScene(*view, view->FinalMesh());
    ForgetMaterialChoices();
    AdoptFinalMesh(*view, meshes.front());
    Notify({ ModelChange::Kind::ModelReplaced });
    RecordSnapshotStep(std::move(before), "Import");
    return FileResult::Success();
}

void CEditController::ResetModel()
{
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    ClearPointsAndGroups();
    m_model.materials.clear();
    m_model.setDialogStartValues();
    ForgetMaterialChoices();
    m_model.renderQualityParts = {};
    m_model.symmetryAxis = 0;
    if (m_pointColour)
        m_pointColour->recolour(CClipTexture{}.red, CClipTexture{}.green, CClipTexture{}.blue);
    CSceneView* view = View();
    if (SceneReady(view)) {
        DropNumbering(*view);
        TakeOutOfScene(*view, view->FinalMesh());
        ForgetKeptMeshes(*view);
        const std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();
        if (mesh) {
            (void)view->SceneRoot()->AddVisual(mesh);
            AdoptFinalMesh(*view, mesh);
        }
    }
    if (m_status) {
        m_status->ShowEditMode(m_model.editMode);
        m_status->ShowPointSpacing(m_model.pointSpacing);
    }
    Notify({ ModelChange::Kind::ModelReplaced });
    Notify({ ModelChange::Kind::MaterialChoiceChanged });
    RecordSnapshotStep(std::move(before), "New");
}

bool CEditController::SetToFrame()
{
    CSceneView* view = View();
    if (!SceneReady(view) || !view->FinalMesh())
        return false;
    const std::shared_ptr<rm::RM> rm = rm::RM::Create(view->Context().Graphics());
    const std::shared_ptr<rm::Frame> frame = rm ? rm->CreateFrame(view->SceneGroup()) : nullptr;
    const std::shared_ptr<rm::MeshBuilder> next = rm ? rm->CreateMeshBuilder() : nullptr;
    if (!frame || !next)
        return false;
    view->Context().SetRetainedMode(rm);
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    // The finished mesh is drawn once, from its own frame.
    const std::shared_ptr<rm::MeshBuilder> finished = view->FinalMesh();
    TakeOutOfScene(*view, finished);
    (void)frame->AddVisual(finished);
    view->SetObjectCounter(view->ObjectCounter() + 1);
    (void)next->SetQuality(finished->GetQuality());
    (void)view->SceneRoot()->AddVisual(next);
    // Its points, groups and faces are the finished mesh's; the numbering starts over.
    DropNumbering(*view);
    ClearPointsAndGroups();
    AdoptFinalMesh(*view, next);
    Notify({ ModelChange::Kind::MeshReplaced });
    RecordSnapshotStep(std::move(before), "Set To Frame");
    return true;
}
