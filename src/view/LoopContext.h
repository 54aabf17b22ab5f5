// What the frame loops of one application share: the graphics they render with, the
// retained-mode object and clipper of the running loop, the quit flag and the ready marker, the
// device the last search found, the keyboard's modifier flags, and the stack of running loops
// with the application-wide filter that feeds the innermost one. The application owns one and
// hands it to its render hosts (the main window's view and the material editor's preview); it
// must go before the application object.
#pragma once

#include "platform/rm/RM.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace view {

class FrameLoop;

// The modifier flags, set and cleared by key messages, and corrected from the real modifier
// state that comes with every key message.
struct KeyModifierFlags {
    short shift = 0;
    short ctrl = 0;
    short alt = 0;
};

class LoopContext {
public:
    explicit LoopContext(std::shared_ptr<rm::Graphics> graphics);
    ~LoopContext();
    LoopContext(const LoopContext&) = delete;
    LoopContext& operator=(const LoopContext&) = delete;

    const std::shared_ptr<rm::Graphics>& Graphics() const { return m_graphics; }

    // The retained-mode object: made (with these graphics) when a frame loop starts, released
    // when it ends. Code that finds none makes one and stores it with the setter.
    const std::shared_ptr<rm::RM>& RetainedMode() const { return m_retainedMode; }
    void SetRetainedMode(std::shared_ptr<rm::RM> rm) { m_retainedMode = std::move(rm); }
    // The clipper of the last device set-up; released when its loop ends.
    const std::shared_ptr<rm::Clipper>& SharedClipper() const { return m_clipper; }
    void SetSharedClipper(std::shared_ptr<rm::Clipper> clipper) { m_clipper = std::move(clipper); }
    // The quit flag: cleared before a frame loop starts, set by the main window's destroy step and
    // when the material editor's window goes. A running loop ends at the next message.
    void SetQuitFlag(int value = 1) { m_quitFlag = value; }
    int QuitFlag() const { return m_quitFlag; }
    // The ready marker: set before a frame loop starts; while set, a pass of the loop that found
    // no message renders one extra frame.
    void SetReadyMarker(bool ready) { m_readyMarker = ready; }
    bool ReadyMarker() const { return m_readyMarker; }
    // The device found by the last device search.
    const std::optional<rm::DeviceDescription>& DeviceSearchResult() const { return m_deviceSearchResult; }
    void SetDeviceSearchResult(std::optional<rm::DeviceDescription> found) { m_deviceSearchResult = std::move(found); }
    KeyModifierFlags& ModifierFlags() { return m_modifierFlags; }

    // Posts the quit message: the innermost running frame loop takes it, never dispatches it, and
    // ends with `code` as its result. Without a running loop it waits for the next one.
    void PostQuitMessage(int code = 0);
    // The innermost running loop, or nullptr.
    FrameLoop* CurrentLoop() const { return m_currentLoop; }

    // Test seam: replaces device creation on a clipper.
    using DeviceFactory = std::function<std::shared_ptr<rm::Device>(
        const std::shared_ptr<rm::Clipper>&, std::optional<std::uint32_t> deviceId, int width, int height)>;
    void SetDeviceFactoryForTesting(DeviceFactory factory) { m_deviceFactory = std::move(factory); }
    const DeviceFactory& DeviceFactoryForTesting() const { return m_deviceFactory; }

private:
    friend class FrameLoop;
    // A loop starts (it becomes the innermost) or ends (`outer` is innermost again).
    void EnterLoop(FrameLoop* loop);
    void LeaveLoop(FrameLoop* outer) { m_currentLoop = outer; }
    // Puts the filter first among the application's filters, so that key events reach the
    // keyboard commands, and the quit message is taken, before anything else sees them.
    void InstallFilter();

    std::shared_ptr<rm::Graphics> m_graphics;
    std::shared_ptr<rm::RM> m_retainedMode;
    std::shared_ptr<rm::Clipper> m_clipper;
    int m_quitFlag = 0;
    bool m_readyMarker = false;
    std::optional<rm::DeviceDescription> m_deviceSearchResult;
    DeviceFactory m_deviceFactory;
    KeyModifierFlags m_modifierFlags;
    FrameLoop* m_currentLoop = nullptr;
    std::unique_ptr<QObject> m_filter;
};

} // namespace view
