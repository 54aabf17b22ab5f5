#include "view/MeshEdits.h"

#include "view/SceneView.h"

#include <algorithm>
#include <cmath>

namespace {

// The two coordinates of a plane, as references into a vector.
struct PlaneAxes {
    float rm::Vector::*p;
    float rm::Vector::*q;
};

PlaneAxes AxesOf(MeshPlane plane)
{
    switch (plane) {
    case MeshPlane::YZ: return {&rm::Vector::y, &rm::Vector::z};
    case MeshPlane::XZ: return {&rm::Vector::x, &rm::Vector::z};
    case MeshPlane::XY: break;
    }
    return {&rm::Vector::x, &rm::Vector::y};
}

} // namespace

void RotateFinalMesh(CSceneView* host, MeshPlane plane, float angle)
{
    if (!host || !host->m_finalMesh)
        return;
    rm::MeshBuilder& mesh = *host->m_finalMesh;
    const int count = mesh.GetVertexCount();
    if (count == 0)
        return;
    rm::Vector low, high;
    // rm result ignored: the indices run below the vertex count, so these cannot fail
    (void)mesh.GetVertex(0, low);
    high = low;
    for (int i = 1; i < count; ++i) {
        rm::Vector v;
        // rm result ignored: the indices run below the vertex count, so these cannot fail
        (void)mesh.GetVertex(i, v);
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    const rm::Vector centre{low.x + (high.x - low.x) / 2, low.y + (high.y - low.y) / 2,
                            low.z + (high.z - low.z) / 2};
    const auto [p, q] = AxesOf(plane);
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < count; ++i) {
        rm::Vector v;
        // rm result ignored: the indices run below the vertex count, so these cannot fail
        (void)mesh.GetVertex(i, v);
        const float dp = v.*p - centre.*p, dq = v.*q - centre.*q;
        v.*p = centre.*p + dp * c - dq * s;
        v.*q = centre.*q + dp * s + dq * c;
        // rm result ignored: the indices run below the vertex count, so these cannot fail
        (void)mesh.SetVertex(i, v.x, v.y, v.z);
    }
}

void ScaleFinalMesh(CSceneView* host, float sx, float sy, float sz)
{
    if (host && host->m_finalMesh)
        // rm result ignored: the indices run below the vertex count, so these cannot fail
        (void)host->m_finalMesh->Scale(sx, sy, sz);
}
