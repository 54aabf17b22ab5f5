// The frame loops' context the application object owns, for the tests of one binary: one, made on
// first use with the binary's graphics and gone with the QApplication.
#pragma once

#include "TestGraphics.h"
#include "view/LoopContext.h"

namespace testsupport {

inline std::unique_ptr<view::LoopContext>& LoopsSlot()
{
    static auto* slot = new std::unique_ptr<view::LoopContext>();
    return *slot;
}

inline void DropLoops() { LoopsSlot().reset(); }

} // namespace testsupport

inline view::LoopContext& TestLoops()
{
    auto& slot = testsupport::LoopsSlot();
    if (!slot) {
        slot = std::make_unique<view::LoopContext>(TestGraphics());
        qAddPostRoutine(testsupport::DropLoops); // post routines run last-added first: before the graphics
    }
    return *slot;
}
