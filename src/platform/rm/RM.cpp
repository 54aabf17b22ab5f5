/*
 * Factory methods that pass straight on to each type's own Create, Load or Make. The factory
 * itself keeps only a weak reference to the graphics, which it hands to every device it makes.
 */
#include "platform/rm/RM.h"

namespace rm {

std::shared_ptr<RM> RM::Create(const std::shared_ptr<Graphics>& graphics)
{
    std::shared_ptr<RM> rm(new RM());
    // Held weakly, so the factory never keeps the application's graphics alive; later calls lock
    // it and may get nullptr.
    rm->m_graphics = graphics;
    return rm;
}

std::shared_ptr<Frame> RM::CreateFrame(const std::shared_ptr<Frame>& parent) { return Frame::Create(parent); }
std::shared_ptr<MeshBuilder> RM::CreateMeshBuilder() { return MeshBuilder::Create(); }
std::shared_ptr<Mesh> RM::CreateMesh() { return Mesh::Create(); }
std::shared_ptr<Face> RM::CreateFace() { return Face::Create(); }
std::shared_ptr<Material> RM::CreateMaterial(float power) { return Material::Create(power); }

std::shared_ptr<Light> RM::CreateLightRGB(LightType type, float r, float g, float b)
{
    return Light::Create(type, r, g, b);
}

std::shared_ptr<Texture> RM::LoadTexture(const QString& path, QString* error) { return Texture::Load(path, error); }
std::shared_ptr<Texture> RM::CreateTextureFromImage(const QImage& image) { return Texture::FromImage(image); }
std::shared_ptr<Clipper> RM::CreateClipper() { return Clipper::Create(); }

std::shared_ptr<Device> RM::CreateDeviceFromClipper(const std::shared_ptr<Clipper>& clipper,
                                                    std::optional<std::uint32_t> deviceId, int width, int height,
                                                    QString* error)
{
    // A null clipper is turned down here, with its own message, before Device::Make runs.
    if (!clipper) {
        if (error)
            *error = QStringLiteral("no clipper");
        return nullptr;
    }
    return Device::Make(m_graphics.lock(), clipper, deviceId, width, height, error);
}

std::shared_ptr<Device> RM::CreateOffscreenDevice(int width, int height, QString* error)
{
    // No clipper and no device id are passed for the windowless device.
    return Device::Make(m_graphics.lock(), nullptr, std::nullopt, width, height, error);
}

std::shared_ptr<Viewport> RM::CreateViewport(const std::shared_ptr<Device>& device, const std::shared_ptr<Frame>& camera,
                                             int x, int y, int width, int height)
{
    // The area must be non-empty and lie wholly on the device. On a 350 x 350 device, x 0 with
    // width 350 fits, while x 1 with width 350 ends at 351 and gives nullptr.
    if (!device || !camera || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > device->GetWidth()
        || y + height > device->GetHeight())
        return nullptr;
    std::shared_ptr<Viewport> viewport(new Viewport());
    viewport->m_device = device;
    viewport->m_camera = camera;
    viewport->m_x = x;
    viewport->m_y = y;
    viewport->m_width = width;
    viewport->m_height = height;
    return viewport;
}

} // namespace rm
