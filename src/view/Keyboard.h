// Keyboard commands of the 3D view. The frame loop hands every key press and release to these
// before the key is dispatched, so they work whatever control has the focus. Most commands need
// Ctrl held; camera motions are not steps but a rotation or velocity that every rendered frame
// applies once, until the key is released.
#pragma once

#include "platform/rm/Frame.h"
#include "view/KeyboardSink.h"
#include "view/LoopContext.h"

#include <memory>

class CSceneView;
class QWidget;

// Runs the command of a key press (virtual-key code) on `host`, then refreshes the camera and grid
// readouts through `sink` (the main window's status area); without a sink nothing is shown and
// the exit key asks nothing.
void HandleKeyDown(CSceneView* host, int vk, IKeyboardSink* sink);
// True for the keys a text field keeps for its own editing (Ctrl+A, C, V, X, Y and Z, without
// Shift or Alt) while `focus` is a text field: those presses are the field's and run no command.
bool IsTextFieldEditingKey(int vk, bool shift, bool ctrl, bool alt, const QWidget* focus);
// Runs the stop or flag change of a key release.
void HandleKeyUp(CSceneView* host, int vk);

// Mouse navigation in the view, shown at once and reported like the keys: the wheel flies the
// camera (with its grid) `notches` fly steps forward (back when negative); a middle-button drag
// by (dx, dy) pixels orbits the grid's centre, one rotation step per pixel (turning for dx,
// tilting for dy).
void WheelFly(CSceneView* host, int notches, IKeyboardSink* sink);
// "Frame the model" (Ctrl+M, and the command menu): the camera moves so that the whole final
// mesh fills the view; shown at once and reported like the keys.
void FrameModelCommand(CSceneView* host, IKeyboardSink* sink);
void DragOrbit(CSceneView* host, int dx, int dy, IKeyboardSink* sink);

// Takes the modifier flags (the loop context's) from the modifier state a key message carries,
// except the flag of the key `vk` itself (its own press or release sets that one): a release the
// program never saw is undone at the next key.
void SyncModifierFlags(view::KeyModifierFlags& flags, int vk, bool shift, bool ctrl, bool alt);

// The keyboard was taken from the view (the window lost activation, a dialog or menu opened, the
// exit question was answered): every held key is let go, as its release would have done it.
// Clears the flags and stops the key-driven motions of the camera and the grid.
void ReleaseHeldKeys(view::LoopContext& context, CSceneView* host);
