// Clipper: binds a device to a window (SetHWnd's role). A device made on a bound clipper shows
// its frames in a child widget of that window.
#pragma once

#include "platform/rm/Object.h"
#include "platform/rm/Types.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace rm {

class Clipper : public Object {
public:
    static std::shared_ptr<Clipper> Create();

    // Binds the clipper to `window` (nullptr unbinds). Not owned.
    Result SetHWnd(QWidget* window);
    QWidget* GetHWnd() const { return m_window.data(); }

private:
    QPointer<QWidget> m_window;
};

} // namespace rm
