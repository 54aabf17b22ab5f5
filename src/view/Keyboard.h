// Keyboard commands of the 3D view. The frame loop hands every key press and release to these
// before the key is dispatched, so they work whatever control has the focus. Most commands need
// Ctrl held; camera motions are not steps but a rotation or velocity that every rendered frame
// applies once, until the key is released.
#pragma once

#include "platform/rm/Frame.h"
#include "view/KeyboardSink.h"

#include <memory>

class CSceneView;

// Runs the command of a key press (virtual-key code) on `host`, then refreshes the camera and grid
// readouts through `sink` (the main window's status area); without a sink nothing is shown and
// the exit key asks nothing.
void HandleKeyDown(CSceneView* host, int vk, IKeyboardSink* sink);
// Runs the stop or flag change of a key release.
void HandleKeyUp(CSceneView* host, int vk);

// The process-wide modifier flags, set and cleared by key messages only.
struct KeyModifierFlags {
    short shift = 0;
    short ctrl = 0;
    short alt = 0;
};
KeyModifierFlags& ModifierFlags();
