// The whole-model commands of the edit controller: Open (object file), import of a .x file, New
// and Set To Frame. Each keeps point i = vertex i of the final mesh = row i of the points list.
#include "edit/EditController.h"
#include "edit/MaterialChoice.h"

#include "files/DirectXFile.h"
#include "files/MeshConversion.h"
#include "files/ObjectFile.h"
#include "model/ClipTexture.h"
#include "edit/Picking.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "view/SceneView.h"

#include <string>

namespace {

constexpr const char* kFinalMeshName = "finalMesh";

// rm results ignored below: a visual or frame that is not held gives ERR_NOTFOUND, which is what
// removing wants anyway.
void RemoveMarkers(rm::Frame& frame)
{
    const auto visuals = frame.GetVisuals(); // a copy: the list changes while we remove
    for (const auto& visual : visuals)
        if (MarkedPointOf(*visual) || visual->AsMarkerSet())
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
    m_model.kept.clear();
    // Finished meshes (Set To Frame) and imported frames and meshes all hang in the scene group.
    EmptyFrame(*view.SceneGroup());
    view.SetObjectCounter(0);
}

void CEditController::ShowKeptScenes(CSceneView& view)
{
    for (const auto& scene : m_model.kept)
        (void)AddImportToScene(*scene, view.SceneGroup(), LoadTextureFile); // no stage: never stops
}

void CEditController::ForgetMaterialChoices()
{
    // The colours and textures were taken from the old table: the next faces would paint them.
    PutChoice(m_model, MaterialChoice{});
}

void CEditController::ClearPointsAndGroups()
{
    m_model.truncatePoints(0);
    m_model.pointStore.init();
    m_model.groupStore.clear();
    m_model.faceMaterials.init();
    (void)m_model.faceMaterials.allocate(0); // an empty list needs no memory
}

std::shared_ptr<rm::MarkerSet> CEditController::MakeMarkers(const rm::MeshBuilder& mesh, OpenStage* stage) const
{
    const std::uint8_t red = m_pointColour ? m_pointColour->red : 0;
    const std::uint8_t green = m_pointColour ? m_pointColour->green : 0;
    const std::uint8_t blue = m_pointColour ? m_pointColour->blue : 255;
    // One row per point: a model of a million points costs 20 MB of markers, not a million meshes.
    auto markers = CreateMarkerRows(mesh.Vertices(), red, green, blue);
    if (stage && !stage->Done())
        return nullptr;
    return markers;
}

// The new final mesh is in the scene under its name; the points are its vertices, each with its
// marker in the marker frame and its placed position; the groups are the group store's.
void CEditController::AdoptFinalMesh(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh)
{
    AdoptFinalMesh(view, mesh, MakeMarkers(*mesh));
}

void CEditController::AdoptFinalMesh(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh,
                                     const std::shared_ptr<rm::MarkerSet>& markers)
{
    mesh->SetName(kFinalMeshName);
    view.SetFinalMesh(mesh);
    const std::vector<rm::Vector>& vertices = mesh->Vertices();
    m_model.groupCount = m_model.groupStore.nPointLists();
    // The points are the mesh's vertices; the stores give the committed count.
    const auto n = static_cast<std::uint32_t>(vertices.size());
    if (m_model.resetPoints(n, static_cast<std::uint32_t>(std::max(0, m_model.pointStore.count))))
        for (std::uint32_t i = 0; i < n; ++i)
            m_model.movePoint(i, { vertices[i].x, vertices[i].y, vertices[i].z });
    if (markers)
        (void)view.MarkerFrame()->AddVisual(markers); // new rows are held by no frame yet
}

FileResult CEditController::ReplaceModel(const ObjectFileImage& image, const OpenProgressReport& progress)
{
    return ReplaceModel(image, {}, progress);
}

FileResult CEditController::ReplaceModel(const ObjectFileImage& image, KeptScenes kept, const OpenProgressReport& progress)
{
    CSceneView* view = View();
    if (!SceneReady(view))
        return NoScene();
    // What takes time is made aside first: until it is all there, a stop changes nothing.
    OpenStage building(&progress, kOpenParsed, kOpenBuilt, image.mesh.faces.size());
    const std::shared_ptr<rm::MeshBuilder> mesh = BuildModelMesh(image, &building);
    if (building.Stopped())
        return FileResult::Cancelled();
    if (!mesh || !building.Done())
        return mesh ? FileResult::Cancelled() : FileResult::Failure("out of memory while building the model");
    OpenStage marking(&progress, kOpenBuilt, kOpenMarked, image.mesh.vertices.size());
    const std::shared_ptr<rm::MarkerSet> markers = MakeMarkers(*mesh, &marking);
    if (marking.Stopped())
        return FileResult::Cancelled();
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    // The stores are replaced only when the whole new model could be made.
    if (FileResult r = PutImageIntoStores(image, StoresOf(m_model)); !r)
        return r;
    m_model.adoptStoreAsPoints();
    DropNumbering(*view);
    TakeOutOfScene(*view, view->FinalMesh());
    ForgetKeptMeshes(*view);
    ForgetMaterialChoices();
    m_model.kept = std::move(kept);
    ShowKeptScenes(*view);
    (void)view->SceneRoot()->AddVisual(mesh);
    AdoptFinalMesh(*view, mesh, markers);
    Notify({ ModelChange::Kind::ModelReplaced });
    RecordSnapshotStep(std::move(before), "Open", SnapshotKind::WholeDocument);
    return FileResult::Success();
}

FileResult CEditController::ImportX(XImportImage image, const OpenProgressReport& progress)
{
    CSceneView* view = View();
    if (!SceneReady(view))
        return NoScene();
    const bool fills = image.FillsModel();
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    // The file's frames and meshes are built aside, in a frame of their own at the scene group's
    // place: until everything is there, a stop takes that frame away and nothing else changed.
    const std::shared_ptr<rm::Frame> aside = rm::Frame::Create(view->SceneGroup());
    const auto stop = [&] {
        (void)view->SceneGroup()->DeleteChild(aside); // made its child above
        return FileResult::Cancelled();
    };
    std::size_t faces = 0;
    for (const KeptMesh& part : image.meshes)
        faces += part.mesh.faces.size();
    OpenStage building(&progress, kOpenParsed, kOpenBuilt, faces);
    const auto meshes = AddImportToScene(image, aside, LoadTextureFile, &building);
    if (building.Stopped() || !building.Done())
        return stop();
    const bool newModel = fills && !meshes.empty() && meshes.front();
    std::shared_ptr<rm::MarkerSet> markers;
    if (newModel) {
        OpenStage marking(&progress, kOpenBuilt, kOpenMarked, image.meshes.front().mesh.vertices.size());
        markers = MakeMarkers(*meshes.front(), &marking);
        if (marking.Stopped())
            return stop();
    }
    // The stores next: when they cannot take the mesh, the scene is not touched either.
    if (fills) {
        if (FileResult r = PutImportedMeshIntoStores(image.meshes.front().mesh, StoresOf(m_model)); !r) {
            (void)view->SceneGroup()->DeleteChild(aside); // made its child above
            return r;
        }
        m_model.adoptStoreAsPoints();
    }
    // What earlier opens and Set To Frame left in the scene goes; the file's frames take its place.
    (void)view->SceneGroup()->DeleteChild(aside); // it keeps its place in the world
    ForgetKeptMeshes(*view);
    const auto children = aside->GetChildren();
    for (const auto& child : children)
        (void)view->SceneGroup()->AddChild(child); // a frame of the file: never the group or above it
    for (const auto& visual : aside->GetVisuals())
        (void)view->SceneGroup()->AddVisual(visual); // a new mesh, held once
    // The file's frames and meshes are the model's kept scene; the mesh that fills the model is
    // its points and faces instead.
    auto kept = std::make_shared<SceneImage>(std::move(image));
    if (fills)
        kept->meshes.erase(kept->meshes.begin());
    if (!kept->meshes.empty())
        m_model.kept.push_back(std::move(kept));
    if (!newModel) {
        RecordSnapshotStep(std::move(before), "Import", SnapshotKind::WholeDocument);
        return FileResult::Success(); // frames only join the scene; the model stays as it was
    }
    DropNumbering(*view);
    TakeOutOfScene(*view, view->FinalMesh());
    ForgetMaterialChoices();
    AdoptFinalMesh(*view, meshes.front(), markers);
    Notify({ ModelChange::Kind::ModelReplaced });
    RecordSnapshotStep(std::move(before), "Import", SnapshotKind::WholeDocument);
    return FileResult::Success();
}

void CEditController::ResetModel()
{
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    ClearPointsAndGroups();
    m_model.kept.clear(); // the scene's part goes below, once there is a scene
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
    RecordSnapshotStep(std::move(before), "New", SnapshotKind::New);
}

bool CEditController::SetToFrame()
{
    CSceneView* view = View();
    if (!SceneReady(view) || !view->FinalMesh())
        return false;
    // The scene group as it was, before the new frame joins it: the undo takes the frame away.
    std::shared_ptr<Snapshot> before = TakeSnapshot();
    const std::shared_ptr<rm::RM> rm = rm::RM::Create(view->Context().Graphics());
    const std::shared_ptr<rm::MeshBuilder> next = rm ? rm->CreateMeshBuilder() : nullptr;
    const std::shared_ptr<rm::Frame> frame = next ? rm->CreateFrame(view->SceneGroup()) : nullptr;
    if (!frame || !next)
        return false;
    view->Context().SetRetainedMode(rm);
    // The finished mesh is drawn once, from its own frame, and kept in the model with its looks.
    const std::shared_ptr<rm::MeshBuilder> finished = view->FinalMesh();
    auto scene = std::make_shared<SceneImage>();
    scene->frames.push_back({});
    scene->meshes.push_back({ SnapshotMeshWithLooks(*finished, FaceMaterialNames(m_model.materials, m_model.faceMaterials, finished->GetFaceCount())), 0 });
    m_model.kept.push_back(std::move(scene));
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
