// The retained-mode 3D layer: scene tree, meshes, lights, textures, viewports and devices, with
// an OpenGL 3.3 core renderer. Include this one header.
//
// Every object is held by std::shared_ptr: a holder keeps one reference and RAII releases it;
// an object added to a frame or mesh is kept alive by it. Operations return rm::Result codes
// (rm::OK = 0, published HRESULT values otherwise) or the object (nullptr on failure); nothing
// throws. Coordinates are left-handed, y up, row vectors (v * M); see Frame.h for reference
// frames and Viewport.h for the projection.
//
// Typical use:
//   auto rm = rm::RM::Create();
//   auto scene = rm->CreateFrame(nullptr);           // the root
//   scene->SetSceneBackground(0xFFFFFF);
//   auto camera = rm->CreateFrame(scene);
//   camera->SetPosition(scene, 0, 0, -81);            // looks along +z
//   camera->AddLight(rm->CreateLightRGB(rm::LightType::Directional, 1, 1, 1));
//   auto mesh = rm->CreateMeshBuilder();
//   mesh->AddFaces(vertices, normals, faceData);      // per face: n, then n (vertex, normal)
//   mesh->SetColor(0xFFFF0000);
//   mesh->SetQuality(rm::RENDER_UNLITFLAT);
//   scene->AddVisual(mesh);
//   auto clipper = rm->CreateClipper();
//   clipper->SetHWnd(window);                         // or CreateOffscreenDevice(w, h)
//   auto device = rm->CreateDeviceFromClipper(clipper, std::nullopt, 350, 350);
//   auto viewport = rm->CreateViewport(device, camera, 0, 0, 350, 350);
//   viewport->SetBack(500.0f);
//   // every frame:
//   scene->Move(1.0f); viewport->Clear(); viewport->Render(scene); device->Update();
//   // device->Image() now holds the frame; a window device also shows it.
#pragma once

#include "platform/rm/Clipper.h"
#include "platform/rm/Device.h"
#include "platform/rm/Face.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Graphics.h"
#include "platform/rm/Light.h"
#include "platform/rm/Material.h"
#include "platform/rm/Mesh.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Object.h"
#include "platform/rm/Pick.h"
#include "platform/rm/Picture.h"
#include "platform/rm/Texture.h"
#include "platform/rm/Types.h"
#include "platform/rm/Viewport.h"
#include "platform/rm/Visual.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace rm {

class Graphics;

// The factory. It holds no state but the graphics its devices render with (not owned: the
// application owns them): objects it made stay valid after it is released, and any number of
// factories may exist. A factory without graphics makes everything but devices.
class RM : public Object {
public:
    static std::shared_ptr<RM> Create(const std::shared_ptr<Graphics>& graphics = nullptr);
    // The graphics given at creation, or nullptr (none given, or gone).
    std::shared_ptr<Graphics> GetGraphics() const { return m_graphics.lock(); }

    // A frame with the given parent, or a new root when parent is null.
    std::shared_ptr<Frame> CreateFrame(const std::shared_ptr<Frame>& parent);
    std::shared_ptr<MeshBuilder> CreateMeshBuilder();
    std::shared_ptr<Mesh> CreateMesh();
    std::shared_ptr<Face> CreateFace();
    std::shared_ptr<Material> CreateMaterial(float power);
    std::shared_ptr<Light> CreateLightRGB(LightType type, float r, float g, float b);
    // nullptr when the file is missing or not a picture we read; `error` then says why.
    std::shared_ptr<Texture> LoadTexture(const QString& path, QString* error = nullptr);
    std::shared_ptr<Texture> CreateTextureFromImage(const QImage& image);

    std::shared_ptr<Clipper> CreateClipper();
    // A device of width x height on the clipper's window (the clipper must be bound).
    // `deviceId` picks a device of EnumerateDevices(); nullopt takes the first. nullptr on
    // failure with a message in `error`.
    std::shared_ptr<Device> CreateDeviceFromClipper(const std::shared_ptr<Clipper>& clipper,
                                                    std::optional<std::uint32_t> deviceId,
                                                    int width, int height, QString* error = nullptr);
    // A device without a window (tests, benchmarks, screenshots).
    std::shared_ptr<Device> CreateOffscreenDevice(int width, int height, QString* error = nullptr);
    // A viewport on an area of the device; nullptr for a missing device or camera or an area
    // that does not fit the device.
    std::shared_ptr<Viewport> CreateViewport(const std::shared_ptr<Device>& device,
                                             const std::shared_ptr<Frame>& camera, int x, int y,
                                             int width, int height);

private:
    std::weak_ptr<Graphics> m_graphics;
};

} // namespace rm
