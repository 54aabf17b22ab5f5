// Face building: Auto Face and Set As Face. A run is first planned as lists of point indices,
// checked against the final mesh, and only then made, so a refused run changes nothing and
// records no step; a run made is one step of the history (UndoSteps.cpp).
#include "edit/EditController.h"

#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"
#include "view/SceneView.h"

#include <algorithm>

struct CEditController::FaceRun {
    struct Planned {
        std::vector<std::uint32_t> points;
        bool back = false;
    };
    std::vector<Planned> faces;
    bool twoSided = false;
    bool regenerateNormals = false;

    // A front face and, when two-sided, its back copy: the first corner stays, the others run
    // the other way round.
    void AddPair(std::vector<std::uint32_t> front)
    {
        if (twoSided) {
            std::vector<std::uint32_t> back{ front.front() };
            back.insert(back.end(), front.rbegin(), front.rend() - 1);
            faces.push_back({ std::move(front), false });
            faces.push_back({ std::move(back), true });
        } else {
            faces.push_back({ std::move(front), false });
        }
    }
};

namespace {

// The members of group g: entries 0 to count - 2 of its point list (the last is reserved).
std::vector<std::uint32_t> Members(const ModelStore& model, std::uint32_t g)
{
    const CQTZULONGARRAY& list = model.groupStore.pointList(g);
    const std::span<const std::uint32_t> all = list.elements();
    if (all.empty())
        return {};
    return { all.begin(), all.end() - 1 };
}

// Planar texture coordinates on the x-y plane over the whole mesh, v running downwards.
void ProjectTextureCoordinates(rm::MeshBuilder& mesh)
{
    rm::Box box{};
    if (rm::Failed(mesh.GetBox(box)))
        return; // no vertices: nothing to project
    const int n = mesh.GetVertexCount();
    for (int i = 0; i < n; ++i) {
        rm::Vector p{};
        (void)mesh.GetVertex(i, p); // i is below the count
        const float u = p.x == box.min.x ? 0.0f : (p.x - box.min.x) / (box.max.x - box.min.x);
        const float v = p.y == box.max.y ? 0.0f : (box.max.y - p.y) / (box.max.y - box.min.y);
        (void)mesh.SetTextureCoordinates(i, u, v); // i is below the count
    }
}

// True when every corner names a vertex of `mesh`, and there are three or more.
bool CanStand(const rm::MeshBuilder& mesh, const std::vector<std::uint32_t>& points)
{
    if (points.size() < 3)
        return false;
    const auto vertices = static_cast<std::uint32_t>(mesh.GetVertexCount());
    return std::all_of(points.begin(), points.end(), [&](std::uint32_t p) { return p < vertices; });
}

} // namespace

void CEditController::GiveLooks(rm::Face& face, const SideLooks& looks)
{
    (void)face.SetMaterial(looks.material); // setters of a face cannot fail
    (void)face.SetColor(looks.colour);
    if (looks.texture)
        (void)face.SetTexture(looks.texture);
}

FaceBuildResult CEditController::AutoFace(std::int32_t group1, std::int32_t group2, bool lastToFirst)
{
    const auto groups = static_cast<std::int64_t>(m_model.groupCount);
    if (groups == 0)
        return { FaceBuildStatus::NoGroups };
    if (group1 < 0 || group2 < 0 || group1 >= groups || group2 >= groups || group1 == group2)
        return { FaceBuildStatus::NotEnoughGroups };
    if (m_model.materials.empty())
        return { FaceBuildStatus::NoMaterials };
    const std::vector<std::uint32_t> a = Members(m_model, std::uint32_t(group1));
    const std::vector<std::uint32_t> b = Members(m_model, std::uint32_t(group2));
    if (a.empty() || b.empty())
        return { FaceBuildStatus::EmptyGroup };

    FaceRun run;
    run.twoSided = m_model.sidedness == kTwoSided;
    run.regenerateNormals = true;
    // Member counts: nA - 1 and nB - 1 in the list counts' terms, all signed.
    const auto na = static_cast<std::int64_t>(a.size());
    const auto nb = static_cast<std::int64_t>(b.size());
    const std::int64_t strip = std::min(na, nb);
    for (std::int64_t i = 1; i < strip; ++i) {
        run.AddPair({ a[i - 1], b[i - 1], b[i] });
        run.AddPair({ a[i - 1], b[i], a[i] });
    }
    // The longer group's extra points fan to the shorter one's last point.
    if (na > nb) {
        for (std::int64_t j = nb - 1; j + 1 < na; ++j)
            run.AddPair({ b.back(), a[j], a[j + 1] });
    } else if (nb > na) {
        for (std::int64_t j = na - 1; j + 1 < nb; ++j)
            run.AddPair({ a.back(), b[j], b[j + 1] });
    }
    if (lastToFirst)
        run.AddPair({ a.front(), b.front(), b.back(), a.back() });
    return BuildRun(run);
}

FaceBuildResult CEditController::SetAsFace()
{
    if (m_model.groupCount == 0)
        return { FaceBuildStatus::NoGroups };
    if (!m_model.hasSelectedGroup())
        return { FaceBuildStatus::NoGroupSelected };
    if (m_model.materials.empty())
        return { FaceBuildStatus::NoMaterials };
    std::vector<std::uint32_t> points = Members(m_model, m_model.selectedGroup);
    if (points.empty())
        return { FaceBuildStatus::EmptyGroup };
    if (points.size() < 3)
        return { FaceBuildStatus::TooFewPoints };

    FaceRun run;
    run.twoSided = m_model.sidedness == kTwoSided;
    std::vector<std::uint32_t> reversed(points.rbegin(), points.rend());
    run.faces.push_back({ std::move(points), false });
    if (run.twoSided)
        run.faces.push_back({ std::move(reversed), true });
    return BuildRun(run);
}

FaceBuildResult CEditController::BuildRun(FaceRun& run)
{
    CSceneView* view = View();
    if (!view || !view->FinalMesh())
        return { FaceBuildStatus::NoMesh };
    rm::MeshBuilder& mesh = *view->FinalMesh();

    // A face that names a missing point cannot stand; its back copy goes with it.
    std::erase_if(run.faces, [&](const FaceRun::Planned& f) { return !CanStand(mesh, f.points); });
    if (run.faces.empty())
        return { FaceBuildStatus::NoFaceMade };
    const auto count = static_cast<std::uint32_t>(run.faces.size());
    const std::uint32_t firstEntry = m_model.faceMaterials.count();
    if (!m_model.faceMaterials.growByEmptyEnd(count))
        return { FaceBuildStatus::NoFaceMade }; // the array told the user it is out of memory

    const std::shared_ptr<MeshLooks> before = LooksOfMesh();
    // Corners name the normal of their point's index. Regenerated normals are numbered per corner,
    // so there may be fewer than points: the missing ones are added as placement adds them.
    while (mesh.GetNormalCount() < mesh.GetVertexCount())
        (void)mesh.AddNormal(1.0f, 1.0f, 0.0f);
    ProjectTextureCoordinates(mesh);
    const SideLooks front = LooksOf(false);
    const SideLooks back = LooksOf(true);
    const auto firstFace = static_cast<std::uint32_t>(mesh.GetFaceCount());
    for (std::uint32_t k = 0; k < count; ++k) {
        const FaceRun::Planned& planned = run.faces[k];
        auto face = rm::Face::Create();
        for (const std::uint32_t p : planned.points)
            (void)face->AddVertexAndNormalIndexed(p, p); // checked by CanStand
        (void)mesh.AddFace(face); // a new face whose corners all exist
        const SideLooks& looks = planned.back ? back : front;
        m_model.faceMaterials[firstEntry + k] = std::uint32_t(looks.index);
        if (m_model.sidedness == kTwoSided)
            GiveLooks(*face, looks);
    }
    if (m_model.sidedness == kOneSided) {
        // One-sided: the whole final mesh shows the latest front choice.
        (void)mesh.SetMaterial(front.material); // setters of a mesh cannot fail
        (void)mesh.SetColor(front.colour);
        if (front.texture)
            (void)mesh.SetTexture(front.texture);
    }
    if (run.regenerateNormals)
        (void)mesh.GenerateNormals(0.0f, true); // only fails without faces
    // The group choices are used once.
    m_model.selectedGroup = ModelStore::kNoGroup;
    Notify({ ModelChange::Kind::FacesAdded, firstFace, count, 0, {} });
    RecordFaceRun(firstFace, before);
    (void)view->RenderSceneFrame(); // a failed frame shows the old picture until the next one
    return { FaceBuildStatus::Built, firstFace, count };
}
