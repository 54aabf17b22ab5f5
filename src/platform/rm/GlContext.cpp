/*
 * Creates the offscreen OpenGL 3.3 core context, makes it current, resolves the 3.3 function table
 * and builds the renderer, then keeps the context current on demand. Init must run its steps in
 * order: the context, the version check, the surface, makeCurrent, the functions, and only then
 * the Renderer, which needs them all.
 */
#include "platform/rm/GlContext.h"

#include "platform/rm/Renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

namespace rm {

bool GlContext::Init(QString& error)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);

    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create()) {
        error = QStringLiteral("no OpenGL context can be created");
        return false;
    }
    const QSurfaceFormat got = m_context->format();
    // The context may come with a version other than the one asked for, so the format it actually
    // got is checked.
    if (got.version() < qMakePair(3, 3)) {
        error = QStringLiteral("OpenGL 3.3 is not available (got %1.%2)").arg(got.majorVersion()).arg(got.minorVersion());
        return false;
    }
    m_surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the context's actual format so the two match.
    m_surface->setFormat(got);
    m_surface->create();
    if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get())) {
        error = QStringLiteral("no offscreen OpenGL surface can be made current");
        return false;
    }
    m_gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(m_context.get());
    if (!m_gl || !m_gl->initializeOpenGLFunctions()) {
        error = QStringLiteral("OpenGL 3.3 core functions are not available");
        return false;
    }
    // glGetString needs the current context and the resolved functions, hence its place here.
    m_rendererName = QString::fromLatin1(reinterpret_cast<const char*>(m_gl->glGetString(GL_RENDERER)));
    m_vendorName = QString::fromLatin1(reinterpret_cast<const char*>(m_gl->glGetString(GL_VENDOR)));
    m_renderer = std::make_unique<Renderer>(*this);
    if (!m_renderer->Init(error))
        return false;
    return true;
}

GlContext::GlContext() = default;

GlContext::~GlContext()
{
    // The renderer is dropped while the context is current, so the GL calls it makes go to this
    // context.
    if (m_context && m_surface && m_context->makeCurrent(m_surface.get())) {
        m_renderer.reset();
        m_context->doneCurrent();
    }
    m_renderer.reset();
}

bool GlContext::MakeCurrent()
{
    // Skips makeCurrent when this context is already current on this surface.
    if (QOpenGLContext::currentContext() == m_context.get() && m_context->surface() == m_surface.get())
        return true;
    return m_context->makeCurrent(m_surface.get());
}

} // namespace rm
