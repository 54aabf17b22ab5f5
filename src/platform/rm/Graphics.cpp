/*
 * Owns the application's OpenGL context, made on first demand, and the devices registered with it.
 * Context tries creation only once: a failure is kept with its message and returned on every later
 * call without a retry. Both accessors make the context current before returning it. The
 * destructor releases each device's target while the context is current, then drops the context.
 */
#include "platform/rm/Graphics.h"

#include "platform/rm/Device.h"
#include "platform/rm/GlContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

namespace rm {

Graphics::Graphics() = default;

Graphics::~Graphics()
{
    if (m_context && m_context->MakeCurrent()) {
        // Devices are held by raw pointer; their targets go before the context that made them.
        for (Device* device : m_devices)
            device->ReleaseTarget();
    }
    m_context.reset();
}

GlContext* Graphics::Context(QString* error)
{
    // Creation is tried only once; m_failed stops any retry.
    if (!m_context && !m_failed) {
        QString message;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            message = QStringLiteral("OpenGL needs a QGuiApplication");
        } else if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            message = QStringLiteral("OpenGL rendering must run on the GUI thread");
        } else {
            std::unique_ptr<GlContext> made(new GlContext());
            if (made->Init(message))
                m_context = std::move(made);
        }
        // Any failure, a check or Init, is kept with its message.
        if (!m_context) {
            m_failed = true;
            m_failure = message;
        }
    }
    if (!m_context) {
        if (error)
            *error = m_failure;
        return nullptr;
    }
    // Made current on every call, as another context may have become current meanwhile.
    if (!m_context->MakeCurrent()) {
        if (error)
            *error = QStringLiteral("the OpenGL context cannot be made current");
        return nullptr;
    }
    return m_context.get();
}

GlContext* Graphics::ExistingContext()
{
    // Never creates a context; returns null when none exists or it cannot be made current.
    return m_context && m_context->MakeCurrent() ? m_context.get() : nullptr;
}

void Graphics::AddDevice(Device* device) { m_devices.push_back(device); }
void Graphics::RemoveDevice(Device* device) { std::erase(m_devices, device); }

} // namespace rm
