// Flip of a face: its corners in the other order, so that its front becomes its back. A run
// built the other way round shows its backs (the view draws them dimmed); a flip turns a face of
// it to face the user. The face keeps its first corner, its looks and its per-face material, and
// turns in place (rm::Face::Reverse), so every face keeps its number and its object. A normal of
// the face turns round with it when every face that names it then faces against it (coplanar
// neighbours share normals: the last of them flipped turns them), so a run flipped face by face
// is lit as its fronts were; the mesh keeps its count of normals. The step keeps the face's
// number and the normals it turned; undo and redo both turn them again (exact).
#include "edit/EditController.h"

#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"
#include "view/SceneView.h"

#include <algorithm>

namespace {

struct FlipData {
    std::uint32_t face = 0;
    std::vector<std::uint32_t> turned; // normals turned round, each once
};

// Turns face `index` of `mesh` round and the normals `turned` with it; doing it again undoes it.
void Turn(rm::MeshBuilder& mesh, const FlipData& d)
{
    if (d.face >= std::uint32_t(mesh.GetFaceCount()))
        return;
    if (const std::shared_ptr<rm::Face> face = mesh.GetFace(int(d.face)))
        face->Reverse();
    for (const std::uint32_t n : d.turned) {
        rm::Vector v;
        if (rm::Succeeded(mesh.GetNormal(int(n), v)))
            (void)mesh.SetNormal(int(n), -v.x, -v.y, -v.z); // it exists
    }
}

} // namespace

FaceBuildStatus CEditController::FlipFace(std::uint32_t face)
{
    CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
    if (!mesh)
        return FaceBuildStatus::NoMesh;
    if (face >= std::uint32_t(mesh->GetFaceCount()))
        return FaceBuildStatus::NoFaceMade;
    const rm::FaceRecord record = mesh->FaceAt(face);
    if (record.count < 3)
        return FaceBuildStatus::TooFewPoints;

    auto data = std::make_shared<FlipData>();
    data->face = face;
    const std::vector<std::uint32_t> own = [&] {
        std::vector<std::uint32_t> normals;
        for (const rm::FaceCorner& c : record.Corners())
            if (c.normal < mesh->Normals().size() && std::find(normals.begin(), normals.end(), c.normal) == normals.end())
                normals.push_back(c.normal);
        return normals;
    }();
    const auto turn = [this](const FlipData& d) {
        const std::shared_ptr<rm::MeshBuilder> m = View() ? View()->FinalMesh() : nullptr;
        if (!m)
            return;
        Turn(*m, d);
        Notify({ ModelChange::Kind::FaceChanged, d.face, 1, 0, {} });
    };
    turn(*data); // the face alone first: which normals go with it depends on its new side

    // A normal of the face turns when every face that names it now faces against it (the last
    // of coplanar neighbours sharing it is flipped), so a run flipped face by face is lit as
    // its fronts were.
    std::vector<std::uint8_t> kept(own.size(), 0);
    const int faces = mesh->GetFaceCount();
    for (int f = 0; f < faces; ++f) {
        const rm::FaceRecord other = mesh->FaceAt(std::size_t(f));
        const rm::Vector facing = rm::PolygonNormal(other.corners, other.count, mesh->Vertices());
        for (const rm::FaceCorner& c : other.Corners()) {
            const auto at = std::find(own.begin(), own.end(), c.normal);
            if (at == own.end())
                continue;
            const rm::Vector& n = mesh->Normals()[c.normal];
            if (facing.x * n.x + facing.y * n.y + facing.z * n.z >= 0.0f)
                kept[std::size_t(at - own.begin())] = 1;
        }
    }
    for (std::size_t k = 0; k < own.size(); ++k)
        if (!kept[k])
            data->turned.push_back(own[k]);
    for (const std::uint32_t n : data->turned) {
        rm::Vector v;
        if (rm::Succeeded(mesh->GetNormal(int(n), v)))
            (void)mesh->SetNormal(int(n), -v.x, -v.y, -v.z); // it exists
    }

    HistoryStep step;
    step.name = "Flip Face";
    step.bytes = sizeof(HistoryStep) + sizeof(FlipData) + data->turned.size() * sizeof(std::uint32_t);
    step.undo = [turn, data] { turn(*data); };
    step.redo = [turn, data] { turn(*data); };
    Record(std::move(step));
    (void)view->RenderSceneFrame(); // a failed frame shows the old picture until the next one
    return FaceBuildStatus::Built;
}
