/*
 * Describes the single OpenGL device a graphics object offers, and makes devices that render into
 * their own framebuffer object in the shared context. Make checks its inputs, the clipper's window
 * and the context before building anything. Update reads each frame back into an image and hands
 * it to the window's child widget. The destructor unregisters the device from its graphics and
 * frees the framebuffer only while the context still exists.
 */
#include "platform/rm/Device.h"

#include "platform/rm/DeviceWidget.h"
#include "platform/rm/GlContext.h"
#include "platform/rm/Graphics.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>

namespace rm {
namespace {

constexpr int kMaxSize = 8192;
constexpr std::uint32_t kOpenGLDeviceId = 1;

bool IsSoftwareRenderer(const QString& name)
{
    // Case-insensitive substring match: a renderer string holding any of these words counts as
    // software.
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"})
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

void SetError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

} // namespace

std::vector<DeviceDescription> EnumerateDevices(Graphics& graphics)
{
    GlContext* context = graphics.Context();
    if (!context)
        return {};
    // At most one description: the process has one context, so one device.
    DeviceDescription d;
    d.id = kOpenGLDeviceId;
    d.name = QStringLiteral("OpenGL");
    d.description = context->VendorName() + QLatin1Char(' ') + context->RendererName();
    d.hardware = !IsSoftwareRenderer(context->RendererName());
    d.colorModel = COLOR_RGB;
    d.renderDepths = DEPTH_16 | DEPTH_24 | DEPTH_32;
    return {d};
}

std::optional<DeviceDescription> FindDevice(Graphics& graphics, std::uint32_t colorModel, bool softwareOnly)
{
    // colorModel is tested as a bit mask; with softwareOnly a hardware device is skipped, so on a
    // hardware GL this finds nothing.
    for (const DeviceDescription& d : EnumerateDevices(graphics))
        if ((d.colorModel & colorModel) && !(softwareOnly && d.hardware))
            return d;
    return std::nullopt;
}

std::shared_ptr<Device> Device::Make(const std::shared_ptr<Graphics>& graphics, const std::shared_ptr<Clipper>& clipper,
                                     std::optional<std::uint32_t> deviceId, int width, int height, QString* error)
{
    if (!graphics) {
        SetError(error, QStringLiteral("no graphics to render with"));
        return nullptr;
    }
    // Both sides must be from 1 to 8192.
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize) {
        SetError(error, QStringLiteral("device size %1 x %2 out of range").arg(width).arg(height));
        return nullptr;
    }
    QWidget* window = nullptr;
    if (clipper) {
        window = clipper->GetHWnd();
        if (!window) {
            SetError(error, QStringLiteral("the clipper is not bound to a window"));
            return nullptr;
        }
    }
    const auto devices = EnumerateDevices(*graphics);
    if (devices.empty()) {
        // Asking the graphics for its context again, with a string to fill, yields the reason none
        // could be made.
        QString why;
        graphics->Context(&why);
        SetError(error, QStringLiteral("no OpenGL device: %1").arg(why));
        return nullptr;
    }
    const DeviceDescription* chosen = &devices.front();
    if (deviceId) {
        chosen = nullptr;
        // The loop does not stop at a match, so the last description with that id is chosen.
        for (const auto& d : devices)
            if (d.id == *deviceId)
                chosen = &d;
        if (!chosen) {
            SetError(error, QStringLiteral("no device with id %1").arg(*deviceId));
            return nullptr;
        }
    }

    // The framebuffer object below is made in the current context, so the context must exist and
    // be current first; on failure the error is already filled in.
    if (!graphics->Context(error))
        return nullptr;
    // The constructor registers the device with its graphics; if a later step returns nullptr,
    // dropping this pointer runs the destructor, which unregisters it again.
    std::shared_ptr<Device> device(new Device(graphics));
    device->m_width = width;
    device->m_height = height;
    device->m_description = *chosen;
    device->m_fbo = std::make_unique<QOpenGLFramebufferObject>(
        width, height, QOpenGLFramebufferObject::Depth, GL_TEXTURE_2D, GL_RGBA8);
    if (!device->m_fbo->isValid()) {
        SetError(error, QStringLiteral("no %1 x %2 framebuffer can be made").arg(width).arg(height));
        return nullptr;
    }
    // Black until the first Update, so Image() is the right size before anything is rendered.
    device->m_image = QImage(width, height, QImage::Format_ARGB32);
    device->m_image.fill(Qt::black);
    if (window) {
        device->m_clipper = clipper;
        // A device without a clipper stays offscreen: no widget, and Update only fills Image().
        device->m_widget = new DeviceWidget(window, width, height); // owned by the window
    }
    return device;
}

Device::Device(const std::shared_ptr<Graphics>& graphics)
    : m_graphics(graphics)
{
    // Registering lets the graphics reach every device it serves.
    graphics->AddDevice(this);
}

Device::~Device()
{
    delete m_widget.data(); // QPointer: nothing when the window already took it down
    // The weak pointer is empty when the graphics went first; then there is nothing to unregister
    // from.
    const auto graphics = m_graphics.lock();
    if (graphics)
        graphics->RemoveDevice(this);
    // Deleting a framebuffer object needs its context current; without the context, the object is
    // let go without deleting it.
    if (m_fbo && graphics && graphics->ExistingContext())
        m_fbo.reset();
    else
        (void)m_fbo.release(); // the context and everything made in it are gone already
}

void Device::ReleaseTarget() { m_fbo.reset(); }

GlContext* Device::Context() const
{
    const auto graphics = m_graphics.lock();
    return graphics ? graphics->Context() : nullptr;
}

QWidget* Device::Widget() const { return m_widget.data(); }

Result Device::BindTarget()
{
    // Any of the three failing reports the same error: no context, a framebuffer already released,
    // or a failed bind.
    if (!Context() || !m_fbo || !m_fbo->bind())
        return ERR_BADDEVICE;
    return OK;
}

Result Device::Update()
{
    if (Failed(BindTarget()))
        return ERR_BADDEVICE;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Read straight into the picture (BGRA bytes are ARGB32 in memory here, and the frame is
    // opaque), then turned upright: GL's rows run bottom up. Two passes fewer than a read through
    // the framebuffer object's own image and a conversion.
    // Two pictures take turns: the last one but one is written again once nothing else holds
    // it (the window shows the last one), so no frame asks the system for fresh pages.
    const QSize size(m_fbo->width(), m_fbo->height());
    // isDetached is true only when no other QImage shares the spare's pixels; the widget's copy of
    // the last frame but one has moved on to the last frame by then.
    QImage image = m_spare.isDetached() && m_spare.size() == size ? std::move(m_spare)
                                                                  : QImage(size, QImage::Format_ARGB32);
    QOpenGLFunctions_3_3_Core& gl = Context()->Gl();
    // Rows of 4-byte pixels are already 4-aligned, so the read matches the image's row layout.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(0, 0, image.width(), image.height(), GL_BGRA, GL_UNSIGNED_BYTE, image.bits());
    image.mirror(false, true);
    // The old frame becomes the spare and the new one is shown; the two then swap roles each call.
    m_spare = std::move(m_image);
    m_image = std::move(image);
#else
    m_image = m_fbo->toImage(true).convertToFormat(QImage::Format_ARGB32);
#endif
    // The QPointer is null once the window has deleted the widget, and the cast also skips a
    // widget of another type.
    if (auto* widget = qobject_cast<DeviceWidget*>(m_widget.data()))
        widget->SetImage(m_image);
    return OK;
}

Result Device::SetRenderMode(std::uint32_t mode)
{
    m_renderMode = mode;
    return OK;
}

Result Device::SetShades(std::uint32_t shades)
{
    // Zero is refused for shades and both texture counts; any other value is stored as given.
    if (shades == 0)
        return ERR_BADVALUE;
    m_shades = shades;
    return OK;
}

Result Device::SetDither(bool dither)
{
    m_dither = dither;
    return OK;
}

Result Device::SetDefaultTextureColors(std::uint32_t colors)
{
    if (colors == 0)
        return ERR_BADVALUE;
    m_textureColors = colors;
    return OK;
}

Result Device::SetDefaultTextureShades(std::uint32_t shades)
{
    if (shades == 0)
        return ERR_BADVALUE;
    m_textureShades = shades;
    return OK;
}

} // namespace rm
