// The OpenGL 3.3 core context of an application's graphics (rm::Graphics), on an offscreen
// surface, shared by every device. It goes, with the GPU resources of the renderer, when its
// graphics go.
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
    ~GlContext();
    bool MakeCurrent();
    QOpenGLFunctions_3_3_Core& Gl() { return *m_gl; }
    Renderer& GetRenderer() { return *m_renderer; }
    const QString& RendererName() const { return m_rendererName; }
    const QString& VendorName() const { return m_vendorName; }

private:
    friend class Graphics;
    GlContext(); // out of line: the members' types are complete only in GlContext.cpp
    bool Init(QString& error);

    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    QOpenGLFunctions_3_3_Core* m_gl = nullptr; // owned by the context
    std::unique_ptr<Renderer> m_renderer;
    QString m_rendererName;
    QString m_vendorName;
};

} // namespace rm
