// The control IDs that code and tests use, in one place: the main window (template 102) in
// namespace idc, the panel host, its pages and the small dialogs in namespaces of their own. Every
// control carries its ID in the property `controlId` (ui::FindControl).
#pragma once

namespace idc {

inline constexpr int kPointSwatch = 1000;
inline constexpr int kMouseX = 1001;
inline constexpr int kMouseZ = 1002;
inline constexpr int kMouseY = 1003;
// Camera and grid readouts, refreshed after every key.
inline constexpr int kCameraPosX = 1004;
inline constexpr int kCameraPosZ = 1005;
inline constexpr int kCameraPosY = 1006;
inline constexpr int kCameraRotX = 1007;
inline constexpr int kCameraRotZ = 1008;
inline constexpr int kCameraRotY = 1009;
inline constexpr int kCameraDirX = 1010;
inline constexpr int kCameraDirZ = 1011;
inline constexpr int kCameraDirY = 1012;
inline constexpr int kCameraUpX = 1013;
inline constexpr int kCameraUpZ = 1014;
inline constexpr int kCameraUpY = 1015;
inline constexpr int kGridCenterX = 1016;
inline constexpr int kGridCenterZ = 1017;
inline constexpr int kCameraAngle = 1018;
inline constexpr int kGridCenterY = 1019;
inline constexpr int kFrontSwatch = 1020;
inline constexpr int kBackSwatch = 1021;
inline constexpr int kModeLabel = 1058;
inline constexpr int kDrawButton = 1059;
inline constexpr int kSelectButton = 1060;
inline constexpr int kSetSelGroupButton = 1061;
inline constexpr int kPointText = 1062;
// What a snapped point would go to ("Snap: point 12"), empty while snapping is off.
inline constexpr int kSnapText = 1111;
inline constexpr int kSetGroupButton = 1065;
inline constexpr int kSpacingText = 1067;
inline constexpr int kSpeedText = 1068;
inline constexpr int kRotationStepText = 1069;
inline constexpr int kSymXButton = 1096;
inline constexpr int kSymYButton = 1097;


// Panel host (template 129) and its pages.
namespace panel {
inline constexpr int kTabControl = 1002;
inline constexpr int kList = 1003;       // the report list of every page
inline constexpr int kUndoButton = 1028; // groups page
} // namespace panel

// Points page (template 131).
namespace points {
inline constexpr int kDelete = 1066;
inline constexpr int kSet = 1087;
inline constexpr int kX = 1088;
} // namespace points

// Groups page (template 132).
namespace groups {
inline constexpr int kSetAsFaceButton = 1024;
inline constexpr int kAutoFaceButton = 1026;
inline constexpr int kCopy = 1027;
inline constexpr int kGroupDelete = 1029;
inline constexpr int kGroup2 = 1031;
inline constexpr int kGroup1Edit = 1032;
inline constexpr int kGroup2Edit = 1033;
inline constexpr int kMove = 1034;
} // namespace groups

// Materials page (template 134).
namespace materials {
inline constexpr int kFrontFace = 1028;
inline constexpr int kBackFace = 1029;
inline constexpr int kFrontIndexEdit = 1042;
inline constexpr int kBackIndexEdit = 1043;
inline constexpr int kClearBack = 1070;
inline constexpr int kFrontMaterial = 1078;
} // namespace materials

// Faces page (template 130).
namespace faces {
inline constexpr int kFrontMaterialButton = 1078;
inline constexpr int kBackMaterialButton = 1079;
inline constexpr int kFlipButton = 1110;
} // namespace faces

// Group copy panel (template 139).
namespace copy {
inline constexpr int kMinusX = 1047;
inline constexpr int kDragOn = 1083;
inline constexpr int kDragOff = 1084;
} // namespace copy

// Point spacing dialog (template 135).
namespace spacing {
inline constexpr int kBar = 1016;
inline constexpr int kValueText = 1017;
} // namespace spacing

// Point nudge panel (template 142).
namespace nudge {
inline constexpr int kMinusX = 1073;
inline constexpr int kMinusY = 1072;
inline constexpr int kMinusZ = 1049;
inline constexpr int kPlusX = 1074;
inline constexpr int kPlusY = 1071;
inline constexpr int kPlusZ = 1051;
inline constexpr int kStepText = 1075;
inline constexpr int kStepBar = 1076;
inline constexpr int kBoxLabel = 1077;
} // namespace nudge

} // namespace idc
