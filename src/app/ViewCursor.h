// The cursor of the 3D view (cursor 145): a 32 x 32 cross-hair with a dotted square around its
// centre, hot spot (15, 15), drawn in black. Drawn here rather than loaded from a file.
#pragma once

#include <QBitmap>
#include <QCursor>

// The cursor's picture and mask: color1 where it is drawn.
QBitmap ViewCursorBitmap();
QBitmap ViewCursorMask();
QCursor MakeViewCursor();

inline constexpr int kViewCursorSize = 32;
inline constexpr int kViewCursorHotSpot = 15;
