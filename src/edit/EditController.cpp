#include "edit/EditController.h"

#include "edit/Picking.h"
#include "view/SceneView.h"

namespace {

constexpr int kMarkerVertices = 4;

} // namespace

CEditController::CEditController(ModelStore& model, IEditStatusSink* status)
    : m_model(model)
    , m_status(status)
{
}

void CEditController::SetPointSpacing(float spacing, std::int32_t sliderPos)
{
    m_model.pointSpacing = spacing;
    m_model.spacingSliderPos = sliderPos;
    if (m_status)
        m_status->ShowPointSpacing(spacing);
}

std::optional<std::uint32_t> CEditController::NudgeSelectedPoint(float dx, float dy, float dz)
{
    const std::shared_ptr<rm::MeshBuilder> marker = m_model.selectedMarker;
    if (!marker)
        return std::nullopt;
    for (int v = 0; v < kMarkerVertices && v < marker->GetVertexCount(); ++v) {
        rm::Vector p;
        if (rm::Failed(marker->GetVertex(v, p)))
            continue; // a marker has its four corners; a missing one has nothing to move
        // Cannot fail: v is below the vertex count.
        (void)marker->SetVertex(v, p.x + dx, p.y + dy, p.z + dz);
    }
    const int index = LeadingIndex(marker->GetName());
    rm::Vector p;
    if (!m_view || !m_view->m_finalMesh || rm::Failed(m_view->m_finalMesh->GetVertex(index, p)))
        return std::nullopt;
    p = { p.x + dx, p.y + dy, p.z + dz };
    // Cannot fail: GetVertex found vertex `index`.
    (void)m_view->m_finalMesh->SetVertex(index, p.x, p.y, p.z);
    const auto moved = static_cast<std::uint32_t>(index);
    Notify({ ModelChange::Kind::PointMoved, moved });
    return moved;
}

void CEditController::AddObserver(Observer observer)
{
    m_observers.push_back(std::move(observer));
}

void CEditController::Notify(const ModelChange& change) const
{
    for (const Observer& observer : m_observers)
        observer(change);
}
