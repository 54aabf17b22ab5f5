// Device: the surface frames are rendered into. Every device draws through one OpenGL 3.3
// core context of the process into its own framebuffer; Update() reads the frame back into
// Image(). A device made on a clipper bound to a window also shows that image in a child
// widget at the window's top-left corner (transparent for the mouse, so the window itself gets
// the clicks) and repaints it on every Update().
// Devices need the GUI thread and a QGuiApplication.
#pragma once

#include "platform/rm/Clipper.h"
#include "platform/rm/Object.h"
#include "platform/rm/Types.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QOpenGLFramebufferObject;

namespace rm {

// Render-depth flags of a device description (the published bit-depth flags).
enum : std::uint32_t {
    DEPTH_1 = 0x4000, DEPTH_2 = 0x2000, DEPTH_4 = 0x1000, DEPTH_8 = 0x800,
    DEPTH_16 = 0x400, DEPTH_24 = 0x200, DEPTH_32 = 0x100,
};

struct DeviceDescription {
    std::uint32_t id = 0;
    QString name;        // e.g. "OpenGL"
    QString description; // the GL renderer string
    bool hardware = false;      // false for llvmpipe, softpipe and swrast
    std::uint32_t colorModel = COLOR_RGB;
    std::uint32_t renderDepths = DEPTH_16 | DEPTH_24 | DEPTH_32;
};

class Graphics;
class GlContext;

// The rendering devices of `graphics`; empty when no OpenGL 3.3 core context can be made.
std::vector<DeviceDescription> EnumerateDevices(Graphics& graphics);
// The first device that renders in `colorModel` (COLOR_RGB or COLOR_MONO) and, with
// `softwareOnly`, is not hardware.
std::optional<DeviceDescription> FindDevice(Graphics& graphics, std::uint32_t colorModel, bool softwareOnly);

class Device : public Object {
public:
    ~Device() override;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Reads the rendered frame back into Image() and repaints the window's view, if any.
    Result Update();
    // The last frame read back by Update(): width x height, pixel (0, 0) top-left.
    const QImage& Image() const { return m_image; }

    std::shared_ptr<Clipper> GetClipper() const { return m_clipper; }
    // The child widget showing the frames (nullptr for an offscreen device or a dead window).
    QWidget* Widget() const;
    const DeviceDescription& Description() const { return m_description; }

    // Stored settings; the OpenGL renderer always draws in full colour with sorted, blended
    // transparency.
    Result SetRenderMode(std::uint32_t mode);
    std::uint32_t GetRenderMode() const { return m_renderMode; }
    Result SetShades(std::uint32_t shades); // ERR_BADVALUE for 0
    std::uint32_t GetShades() const { return m_shades; }
    Result SetDither(bool dither);
    bool GetDither() const { return m_dither; }
    Result SetDefaultTextureColors(std::uint32_t colors);
    std::uint32_t GetDefaultTextureColors() const { return m_textureColors; }
    Result SetDefaultTextureShades(std::uint32_t shades);
    std::uint32_t GetDefaultTextureShades() const { return m_textureShades; }
    // Whether the backs of one-sided faces are drawn (dimmed: the front's colour darkened, with
    // a tint and a diagonal hatch, the same for every face) instead of left out. A face whose
    // back coincides with another face's front (a face drawn both ways round) shows that front.
    // Off by default.
    void SetBackSidesDimmed(bool on) { m_backSidesDimmed = on; }
    bool BackSidesDimmed() const { return m_backSidesDimmed; }

    // Renderer's access to the framebuffer: makes the shared context current and binds it.
    // ERR_BADDEVICE when the context is lost.
    Result BindTarget();
    // The context this device renders with, made current; nullptr once its graphics are gone.
    GlContext* Context() const;

private:
    friend class RM;
    friend class Graphics;
    explicit Device(const std::shared_ptr<Graphics>& graphics);
    // Drops the framebuffer while the shared context is still there (when the graphics go before
    // the device); the device then reports ERR_BADDEVICE.
    void ReleaseTarget();
    static std::shared_ptr<Device> Make(const std::shared_ptr<Graphics>& graphics, const std::shared_ptr<Clipper>& clipper,
                                        std::optional<std::uint32_t> deviceId, int width, int height,
                                        QString* error);

    std::weak_ptr<Graphics> m_graphics;
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<Clipper> m_clipper;
    QPointer<QWidget> m_widget;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    QImage m_image;
    QImage m_spare; // the picture before m_image, written again when no one holds it
    DeviceDescription m_description;
    std::uint32_t m_renderMode = 0;
    std::uint32_t m_shades = 32;
    bool m_dither = true;
    std::uint32_t m_textureColors = 64;
    std::uint32_t m_textureShades = 16;
    bool m_backSidesDimmed = false;
};

} // namespace rm
