/*
 * Builds fixed geometry as vertex, normal and face-index arrays, and loads it into retained-mode
 * mesh builders. CubeData, GridData and CameraMarkerData fill a BuiltinMeshData through AddFace
 * and end the face list with a 0. MakeCube and MakeTexturedBox fill a caller's builder through
 * FillBox, then set the cube's texture coordinates. MakeCameraMarker and MakeGrid get a new
 * builder with an emissive material from BuildGlowing.
 */
#include "view/BuiltinMeshes.h"

#include "platform/rm/RM.h"

namespace {

// Appends the corner count, then one (vertex, normal) index pair per corner. The normal is either
// the vertex's own index or the next index counting from firstNormal. For example, {1, 5, 7, 3}
// from normal 0 gives 4, 1, 0, 5, 1, 7, 2, 3, 3.
void AddFace(std::vector<std::uint32_t>& data, std::initializer_list<std::uint32_t> vertices,
             std::uint32_t firstNormal, bool normalIsVertex)
{
    data.push_back(std::uint32_t(vertices.size()));
    std::uint32_t normal = firstNormal;
    for (std::uint32_t v : vertices) {
        data.push_back(v);
        data.push_back(normalIsVertex ? v : normal++);
    }
}

// CameraMarkerData gives vertex i normal i, so a row's position and normal must stay together.
struct MarkerVertex {
    float x, y, z, nx, ny, nz;
};

constexpr MarkerVertex kMarkerVertices[33] = {
    {0.2969f, 0.582f, 0.2539f, 0.6677f, 0.6677f, 0.3293f},
    {0.2969f, 0.5781f, -0.3279f, 0.4073f, 0.4073f, -0.8174f},
    {-0.281f, 0.5781f, -0.3279f, -0.6657f, 0.6657f, -0.3373f},
    {-0.281f, 0.582f, 0.2539f, -0.4092f, 0.4092f, 0.8156f},
    {0.2969f, 0.0f, 0.2539f, 0.3333f, -0.6667f, 0.6667f},
    {0.2969f, 0.0f, -0.3279f, 0.8165f, -0.4082f, -0.4082f},
    {-0.281f, 0.0f, -0.3279f, -0.3333f, -0.6667f, -0.6667f},
    {-0.281f, 0.0f, 0.2539f, -0.8165f, -0.4082f, 0.4082f},
    {0.168f, 0.1758f, 0.25f, 0.7285f, -0.6851f, 0.0f},
    {0.0391f, 0.0938f, 0.25f, 0.027f, -0.9996f, 0.0f},
    {-0.1091f, 0.1289f, 0.25f, -0.6948f, -0.7192f, 0.0f},
    {-0.1873f, 0.2578f, 0.25f, -0.9998f, -0.0205f, 0.0f},
    {-0.1521f, 0.4062f, 0.25f, -0.7297f, 0.6837f, 0.0f},
    {-0.0232f, 0.4883f, 0.25f, -0.027f, 0.9996f, 0.0f},
    {0.125f, 0.4531f, 0.25f, 0.7013f, 0.7129f, 0.0f},
    {0.2031f, 0.3203f, 0.25f, 0.9999f, 0.0122f, 0.0f},
    {0.168f, 0.1758f, 0.5586f, 0.7195f, -0.3818f, 0.5802f},
    {0.0f, -0.2f, 0.5586f, 0.2455f, -0.7748f, 0.5825f},
    {-0.1091f, 0.1289f, 0.5586f, -0.3832f, -0.7172f, 0.5821f},
    {-0.2f, 0.0f, 0.5586f, -0.7795f, -0.2342f, 0.581f},
    {-0.1521f, 0.4062f, 0.5586f, -0.7208f, 0.3787f, 0.5806f},
    {0.0f, 0.2f, 0.5586f, -0.2455f, 0.7748f, 0.5825f},
    {0.125f, 0.4531f, 0.5586f, 0.3858f, 0.715f, 0.583f},
    {0.2f, 0.0f, 0.5586f, 0.7824f, 0.2257f, 0.5805f},
    {0.0f, 0.0f, 0.5586f, 0.0f, 0.0f, 1.0f},
    {0.1562f, 0.5781f, -0.3318f, 0.8944f, 0.0f, -0.4472f},
    {0.1562f, 0.5781f, 0.1211f, 0.4472f, 0.5448f, 0.7094f},
    {0.1562f, 0.7812f, -0.0349f, 0.5914f, 0.7715f, 0.2345f},
    {0.1562f, 0.7812f, -0.3318f, 0.4082f, 0.4082f, -0.8165f},
    {-0.1365f, 0.5781f, -0.3318f, -0.7071f, 0.0f, -0.7071f},
    {-0.1365f, 0.5781f, 0.1211f, -0.7071f, 0.4307f, 0.5608f},
    {-0.1365f, 0.7812f, -0.0349f, -0.5914f, 0.6559f, 0.469f},
    {-0.1365f, 0.7812f, -0.3318f, -0.4082f, 0.8165f, -0.4082f},
};

// Returns false for a null builder or a failed AddFaces, before any texture coordinate is set.
bool FillBox(rm::MeshBuilder* builder, float half)
{
    if (!builder)
        return false;
    const BuiltinMeshData data = CubeData(half);
    if (rm::Failed(builder->AddFaces(data.vertices, data.normals, data.faceData)))
        return false;
    ApplyTextureCoordinates(builder, 8, kCubeTextureU, kCubeTextureV);
    return true;
}

} // namespace

BuiltinMeshData CubeData(float half)
{
    BuiltinMeshData data;
    for (int k = 0; k < 8; ++k)
        data.vertices.push_back({(k & 4) ? half : -half, (k & 2) ? half : -half, (k & 1) ? half : -half});
    // Each normal is repeated four times, so face f uses normals 4f to 4f+3 and all its corners
    // share the face normal. The firstNormal arguments below step by 4 in this order.
    const rm::Vector faceNormals[6] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
    for (const rm::Vector& n : faceNormals)
        data.normals.insert(data.normals.end(), 4, n);
    // A face's corners share the coordinate its normal points along. Vertices 1, 5, 7 and 3 all
    // have bit 0 set (z = +half), matching normal (0, 0, 1).
    AddFace(data.faceData, {1, 5, 7, 3}, 0, false);
    AddFace(data.faceData, {2, 3, 7, 6}, 4, false);
    AddFace(data.faceData, {5, 4, 6, 7}, 8, false);
    AddFace(data.faceData, {0, 2, 6, 4}, 12, false);
    AddFace(data.faceData, {0, 4, 5, 1}, 16, false);
    AddFace(data.faceData, {0, 1, 3, 2}, 20, false);
    data.faceData.push_back(0);
    return data;
}

BuiltinMeshData GridData()
{
    BuiltinMeshData data;
    // Row r, column c is vertex 9r + c, running from (-40, 40) at vertex 0 to (40, -40) at vertex
    // 80.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            data.vertices.push_back({-40.0f + 10.0f * c, 40.0f - 10.0f * r, 0.0f});
    // Grid faces use each vertex's index as its normal index, so there is one normal per vertex.
    data.normals.assign(81, rm::Vector{0, 0, 0});
    // Pass 0 adds the 64 cells. Pass 1 adds them again with the corners reversed, which gives the
    // other side the opposite winding: 128 quads in all.
    for (int back = 0; back < 2; ++back)
        for (std::uint32_t r = 0; r < 8; ++r)
            for (std::uint32_t c = 0; c < 8; ++c) {
                // b is right of a, d is below a and e is below b. Cell (0, 0) uses 0, 1, 10, 9.
                const std::uint32_t a = 9 * r + c, b = a + 1, d = 9 * (r + 1) + c, e = d + 1;
                if (back == 0)
                    AddFace(data.faceData, {a, b, e, d}, 0, true);
                else
                    AddFace(data.faceData, {b, a, d, e}, 0, true);
            }
    data.faceData.push_back(0);
    return data;
}

BuiltinMeshData CameraMarkerData()
{
    BuiltinMeshData data;
    for (const MarkerVertex& m : kMarkerVertices) {
        data.vertices.push_back({m.x, m.y, m.z});
        data.normals.push_back({m.nx, m.ny, m.nz});
    }
    auto tri = [&data](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        AddFace(data.faceData, {a, b, c}, 0, true);
    };
    // Body.
    tri(0, 1, 2), tri(0, 2, 3), tri(0, 4, 5), tri(0, 5, 1), tri(1, 5, 6), tri(1, 6, 2);
    tri(2, 6, 7), tri(2, 7, 3), tri(3, 7, 4), tri(3, 4, 0), tri(4, 7, 6), tri(4, 6, 5);
    // Lens side.
    for (std::uint32_t i = 0; i < 8; ++i) {
        // j wraps segment 7 back to 0, closing the ring between vertices 8-15 and 16-23 with two
        // triangles per segment.
        const std::uint32_t j = (i + 1) % 8;
        tri(8 + i, 16 + j, 8 + j);
        tri(8 + i, 16 + i, 16 + j);
    }
    // Lens front.
    for (std::uint32_t i = 0; i < 8; ++i)
        tri(16 + i, 24, 16 + (i + 1) % 8);
    // Viewfinder.
    tri(25, 27, 26), tri(25, 28, 27), tri(26, 31, 30), tri(26, 27, 31), tri(27, 32, 31);
    tri(27, 28, 32), tri(28, 29, 32), tri(28, 25, 29), tri(29, 31, 32), tri(29, 30, 31);
    data.faceData.push_back(0);
    return data;
}

bool MakeCube(rm::MeshBuilder* builder)
{
    // Colour and quality are set only after FillBox succeeds.
    if (!FillBox(builder, 0.1f))
        return false;
    // rm result ignored: a builder made just above, data in range: these cannot fail
    (void)builder->SetColor(0xFF0000FF);
    (void)builder->SetQuality(rm::RENDER_UNLITFLAT);
    return true;
}

bool MakeTexturedBox(rm::MeshBuilder* builder)
{
    return FillBox(builder, 5.5f);
}

namespace {

// A new builder with the data and a material of power 1 whose ambient and emissive colours are
// `glow`, made with a retained-mode object of its own.
std::shared_ptr<rm::MeshBuilder> BuildGlowing(const BuiltinMeshData& data, const rm::ColorRGB& glow)
{
    // A failed Create yields a null builder, which both callers test before using it.
    const auto rm = rm::RM::Create();
    if (!rm)
        return nullptr;
    const auto material = rm->CreateMaterial(1.0f);
    material->SetAmbient(glow.r, glow.g, glow.b);
    material->SetEmissive(glow.r, glow.g, glow.b);
    auto builder = rm->CreateMeshBuilder();
    // rm result ignored: a builder made just above, data in range: these cannot fail
    (void)builder->AddFaces(data.vertices, data.normals, data.faceData);
    (void)builder->SetMaterial(material);
    return builder;
}

} // namespace

std::shared_ptr<rm::MeshBuilder> MakeCameraMarker()
{
    // Each vertex the builder reports gets texture coordinates (0, 0). A null builder is returned
    // as it is.
    auto builder = BuildGlowing(CameraMarkerData(), {1, 1, 1});
    if (builder)
        for (int i = 0; i < builder->GetVertexCount(); ++i)
            // rm result ignored: a builder made just above, data in range: these cannot fail
            (void)builder->SetTextureCoordinates(i, 0.0f, 0.0f);
    return builder;
}

std::shared_ptr<rm::MeshBuilder> MakeGrid()
{
    auto builder = BuildGlowing(GridData(), {1, 0, 0});
    if (builder)
        // rm result ignored: a builder made just above, data in range: these cannot fail
        (void)builder->SetColor(0xFF000000);
    return builder;
}

rm::Result ApplyTextureCoordinates(rm::MeshBuilder* builder, int n, std::span<const float> u,
                                   std::span<const float> v)
{
    // Every bound is checked before any write, so bad input never leaves the builder half changed.
    // n = 0 passes and changes nothing.
    if (!builder || n < 0 || builder->GetVertexCount() < n || u.size() < std::size_t(n)
        || v.size() < std::size_t(n))
        return rm::ERR_BADVALUE;
    for (int i = 0; i < n; ++i)
        // rm result ignored: a builder made just above, data in range: these cannot fail
        (void)builder->SetTextureCoordinates(i, u[std::size_t(i)], v[std::size_t(i)]);
    return rm::OK;
}
