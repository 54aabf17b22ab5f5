// The values a session starts with, in one place: the render host's settings of the main window's
// first-time set-up, the model's start values and the keyboard's reset. Code and tests use these
// names; a test that pins a value down states the number itself.
#pragma once

#include <cstdint>

namespace start {

// Distance of the grid in front of the camera; Ctrl+0 puts it back here.
inline constexpr float kGridDistance = 81.0f;
// Camera speed per frame of a flight key.
inline constexpr float kCameraSpeed = 0.1f;
// One degree in radians, as the rotation step counts it; the step starts at one degree.
inline constexpr double kOneDegreeExact = 0.017453292;
inline constexpr float kOneDegree = 0.017453292f;
// The view spacing (spacing readout and the Ctrl+, / Ctrl+. keys); above zero lets points be drawn.
inline constexpr float kViewSpacing = 0.3f;
inline constexpr float kPresetView = 1.0f;
// The minimum per-axis step between dragged points and the point spacing dialog's bar position.
inline constexpr float kPointSpacing = 0.3f;
inline constexpr std::int32_t kSpacingSliderPos = 150;
// Seconds between recovery copies of unsaved work.
inline constexpr int kAutosaveSeconds = 60;

} // namespace start
