// The one OpenGL 3.3 core context of the process, on an offscreen surface, shared by every
// device. Made on first use (GUI thread, QGuiApplication required) and destroyed, with the GPU
// resources of the renderer, when the application object goes.
#pragma once

#include <QString>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace rm {

class Renderer;

class GlContext {
public:
    // The context, made current; nullptr (and a message) when none can be made.
    static GlContext* Instance(QString* error = nullptr);
    // The context if it exists, made current; never makes one (for clean-up).
    static GlContext* Existing();

    ~GlContext();
    bool MakeCurrent();
    QOpenGLFunctions_3_3_Core& Gl() { return *m_gl; }
    Renderer& GetRenderer() { return *m_renderer; }
    const QString& RendererName() const { return m_rendererName; }
    const QString& VendorName() const { return m_vendorName; }

private:
    GlContext() = default;
    bool Init(QString& error);

    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    QOpenGLFunctions_3_3_Core* m_gl = nullptr; // owned by the context
    std::unique_ptr<Renderer> m_renderer;
    QString m_rendererName;
    QString m_vendorName;
};

} // namespace rm
