/*
 * Records the window a clipper binds devices to; binding always succeeds.
 */
#include "platform/rm/Clipper.h"

namespace rm {

std::shared_ptr<Clipper> Clipper::Create() { return std::make_shared<Clipper>(); }

Result Clipper::SetHWnd(QWidget* window)
{
    m_window = window;
    return OK;
}

} // namespace rm
