/*
 * Paints the application icon in a 256-unit design square, which the painter scales to the size
 * asked for. VelmoraIconPixmap draws the white tile first, then the grid, the cube and the point,
 * so each later shape covers the earlier ones. It passes each helper pen widths fitted to the
 * size, and the grid's line count and the point's radius also change with the size. VelmoraIcon
 * gathers several sizes into one icon.
 */
#include "app/AppIcon.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace {

constexpr double kDesign = 256.0; // drawn in a 256 x 256 design space, scaled to the size asked

QPointF Lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

void DrawGrid(QPainter& painter, int size, double pen)
{
    // The grid plane seen from above and in front: a trapezoid, far edge short, near edge long.
    const QPointF farLeft(70, 118), farRight(186, 118), nearLeft(18, 226), nearRight(238, 226);
    // Fewer lines keep the grid readable at small sizes: at 16 pixels there are three lines each
    // way, at t = 0, 0.5 and 1.
    const int lines = size <= 16 ? 3 : size <= 32 ? 5 : 7;
    painter.setPen(QPen(QColor(24, 24, 24), pen));
    for (int i = 0; i < lines; ++i) {
        const double t = double(i) / (lines - 1);
        painter.drawLine(Lerp(farLeft, farRight, t), Lerp(nearLeft, nearRight, t));
        // Rows crowd towards the far edge, as perspective has them.
        const double depth = t * t * 0.35 + t * 0.65;
        // At t = 0.5 the depth is 0.0875 + 0.325 = 0.4125, short of halfway; at t = 1 it is
        // exactly 1, so the last row lies on the near edge.
        painter.drawLine(Lerp(farLeft, nearLeft, depth), Lerp(farRight, nearRight, depth));
    }
}

void DrawCube(QPainter& painter, double pen)
{
    const QPointF top(122, 58), right(168, 80), front(122, 102), left(76, 80);
    const QPointF down(0, 62);
    const QPolygonF topFace{ top, right, front, left };
    const QPolygonF leftFace{ left, front, front + down, left + down };
    const QPolygonF rightFace{ front, right, right + down, front + down };
    painter.setPen(QPen(QColor(90, 0, 0), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 96, 96));
    painter.drawPolygon(topFace);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawPolygon(leftFace);
    painter.setBrush(QColor(150, 0, 0));
    painter.drawPolygon(rightFace);
}

void DrawPoint(QPainter& painter, int size, double pen)
{
    painter.setPen(QPen(QColor(0, 0, 90), pen));
    painter.setBrush(QColor(0, 0, 255));
    // At 16 pixels the radius is 26 units, 1.6 device pixels; larger sizes use 16 units, which is
    // 2 pixels at 32.
    const double radius = size <= 16 ? 26 : 16;
    painter.drawEllipse(QPointF(196, 196), radius, radius);
}

} // namespace

QPixmap VelmoraIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kDesign, size / kDesign);
    // Pens at least one device pixel wide, whatever the scale.
    const double onePixel = kDesign / size;
    // At 16 pixels one device pixel is 256 / 16 = 16 units, so both pens become 16; at 256 pixels
    // thin stays 4 and frame stays 10.
    const double thin = std::max(onePixel, 4.0);
    const double frame = std::max(onePixel, 10.0);

    painter.setPen(QPen(QColor(64, 64, 64), frame));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 32, 32);
    DrawGrid(painter, size, thin);
    DrawCube(painter, thin);
    DrawPoint(painter, size, thin);
    return pixmap;
}

QIcon VelmoraIcon()
{
    QIcon icon;
    for (const int size : { 16, 32, 48, 64, 256 })
        icon.addPixmap(VelmoraIconPixmap(size));
    return icon;
}
