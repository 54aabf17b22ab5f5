// Control IDs of the main window's template (102) that its handlers use.
#pragma once

namespace idc {

inline constexpr int kPointSwatch = 1000;
// The mouse readouts are not numbered in axis order: X is 1001, Z is 1002 and Y is 1003.
inline constexpr int kMouseX = 1001;
inline constexpr int kMouseZ = 1002;
inline constexpr int kMouseY = 1003;
inline constexpr int kFrontSwatch = 1020;
inline constexpr int kBackSwatch = 1021;
inline constexpr int kModeLabel = 1058;
inline constexpr int kDrawButton = 1059;
inline constexpr int kSelectButton = 1060;
inline constexpr int kSetSelGroupButton = 1061;
inline constexpr int kPointText = 1062;
// The buttons' numbers are not consecutive: kPointText (1062) lies between Set Sel Group and Set
// Group, and the numbering then jumps to 1065.
inline constexpr int kSetGroupButton = 1065;
inline constexpr int kSpacingText = 1067;
inline constexpr int kSpeedText = 1068;
inline constexpr int kRotationStepText = 1069;
inline constexpr int kSymXButton = 1096;
inline constexpr int kSymYButton = 1097;

} // namespace idc
