// Shared helpers of the retained-mode tests.
#pragma once

#include "platform/rm/RM.h"

#include <gtest/gtest.h>
#include <ostream>

namespace rm {
inline std::ostream& operator<<(std::ostream& os, const Vector& v)
{
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
} // namespace rm

inline ::testing::AssertionResult Near(const rm::Vector& a, const rm::Vector& b, float tolerance = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not near " << b;
}

// A quad in the z = `z` plane from (-h, -h) to (h, h), front face towards -z (seen from a
// camera on the -z side looking along +z).
inline std::shared_ptr<rm::MeshBuilder> MakeQuad(float h, float z, rm::Color color, rm::Quality quality)
{
    auto quad = rm::MeshBuilder::Create();
    const rm::Vector vertices[] = {{-h, -h, z}, {-h, h, z}, {h, h, z}, {h, -h, z}};
    const rm::Vector normals[] = {{0, 0, -1}};
    const std::uint32_t faces[] = {4, 0, 0, 1, 0, 2, 0, 3, 0, 0};
    EXPECT_EQ(quad->AddFaces(vertices, normals, faces), rm::OK);
    quad->SetColor(color);
    quad->SetQuality(quality);
    return quad;
}
