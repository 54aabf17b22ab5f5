// The graphics of one application: its OpenGL 3.3 core context (made on first use, on the GUI
// thread, with a QGuiApplication) and the devices that render through it. The application owns
// one and hands it to the retained-mode objects it makes; when it goes, the devices' framebuffers
// and the context go with it, so it must go before the application object.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace rm {

class Device;
class GlContext;

class Graphics {
public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The context, made current; nullptr (and the reason) when none can be made. A failure is
    // kept: the next call gives the same reason without trying again.
    GlContext* Context(QString* error = nullptr);
    // The context if it exists, made current; never makes one (for clean-up).
    GlContext* ExistingContext();

private:
    friend class Device;
    void AddDevice(Device* device);
    void RemoveDevice(Device* device);

    std::unique_ptr<GlContext> m_context;
    bool m_failed = false;
    QString m_failure;
    std::vector<Device*> m_devices; // alive now: their framebuffers go before the context does
};

} // namespace rm
