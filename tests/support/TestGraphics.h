// What the application object owns, for the tests of one binary: one graphics, made on first use
// and gone with the QApplication (as the application's go before it).
#pragma once

#include "platform/rm/Graphics.h"

#include <QCoreApplication>
#include <memory>

namespace testsupport {

inline std::shared_ptr<rm::Graphics>& GraphicsSlot()
{
    static auto* slot = new std::shared_ptr<rm::Graphics>();
    return *slot;
}

inline void DropGraphics() { GraphicsSlot().reset(); }

} // namespace testsupport

inline const std::shared_ptr<rm::Graphics>& TestGraphics()
{
    auto& slot = testsupport::GraphicsSlot();
    if (!slot) {
        slot = std::make_shared<rm::Graphics>();
        qAddPostRoutine(testsupport::DropGraphics);
    }
    return slot;
}
