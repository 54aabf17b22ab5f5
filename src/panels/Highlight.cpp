#include "panels/Highlight.h"

#include "view/SceneView.h"

#include <QThread>

namespace {

constexpr rm::Color kRed = 0xFFFF0000u;
constexpr rm::Color kGreen = 0xFF00FF00u;
// Long enough to see, short enough not to hold the user up.
constexpr unsigned long kPauseMs = 60;

} // namespace

void FlashMarkers(CSceneView& view, const std::vector<std::shared_ptr<rm::MeshBuilder>>& markers, bool recolour)
{
    std::vector<rm::Color> colours;
    for (const auto& marker : markers) {
        colours.push_back(marker->GetColor());
        (void)marker->SetQuality(rm::RENDER_WIREFRAME); // any quality is taken
        if (recolour)
            (void)marker->SetColor(marker->GetColor() == kRed ? kGreen : kRed);
    }
    // Frames not drawn now are drawn by the frame loop.
    (void)view.RenderSceneFrame();
    QThread::msleep(kPauseMs);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        (void)markers[i]->SetQuality(rm::RENDER_UNLITFLAT);
        (void)markers[i]->SetColor(colours[i]);
    }
    (void)view.RenderSceneFrame();
    if (view.FinalMesh())
        (void)view.FinalMesh()->SetQuality(rm::RENDER_UNLITFLAT);
}
