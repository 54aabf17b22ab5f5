#include "app/ViewCursor.h"

#include <QPainter>

namespace {

constexpr int kCentre = kViewCursorHotSpot;
constexpr int kArm = 15;     // the cross-hair reaches from 0 to 30
constexpr int kSquare = 6;   // the dotted square spans the centre +- 6
constexpr int kGap = 2;      // the cross-hair leaves the centre +- 2 open

// The black strokes: the cross-hair's four arms, the centre dot and the dotted square.
void DrawStrokes(QPainter& painter)
{
    painter.drawLine(kCentre - kArm, kCentre, kCentre - kGap - 1, kCentre);
    painter.drawLine(kCentre + kGap + 1, kCentre, kCentre + kArm, kCentre);
    painter.drawLine(kCentre, kCentre - kArm, kCentre, kCentre - kGap - 1);
    painter.drawLine(kCentre, kCentre + kGap + 1, kCentre, kCentre + kArm);
    painter.drawPoint(kCentre, kCentre);
    for (int step = -kSquare; step <= kSquare; step += 2) {
        painter.drawPoint(kCentre + step, kCentre - kSquare);
        painter.drawPoint(kCentre + step, kCentre + kSquare);
        painter.drawPoint(kCentre - kSquare, kCentre + step);
        painter.drawPoint(kCentre + kSquare, kCentre + step);
    }
}

QBitmap Blank()
{
    QBitmap bitmap(kViewCursorSize, kViewCursorSize);
    bitmap.fill(Qt::color0);
    return bitmap;
}

} // namespace

QBitmap ViewCursorBitmap()
{
    QBitmap bitmap = Blank();
    QPainter painter(&bitmap);
    painter.setPen(Qt::color1);
    DrawStrokes(painter);
    return bitmap;
}

QBitmap ViewCursorMask()
{
    // Drawn exactly where it is black; clear everywhere else.
    return ViewCursorBitmap();
}

QCursor MakeViewCursor()
{
    return QCursor(ViewCursorBitmap(), ViewCursorMask(), kViewCursorHotSpot, kViewCursorHotSpot);
}
