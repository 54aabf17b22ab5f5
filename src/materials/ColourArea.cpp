#include "materials/ColourArea.h"

#include <algorithm>

QImage DrawSpectrum(int width, int height)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t level = std::uint8_t(244 - std::min(y, 30));
        const std::uint8_t grey = std::uint8_t(std::max(0, y - 10));
        const int shift = (y + 1) / 7; // the bands widen by one column every 7 rows
        const int redLow = 31 + shift, redHigh = 155 - shift;
        const int greenStart = 31 - shift, greenEnd = 95 + shift;
        const int blueStart = 95 - shift, blueEnd = 155 + shift;
        std::uint8_t r = level, g = level, b = level;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int c = 0; c < image.width(); ++c) {
            std::uint8_t red = grey, green = grey, blue = grey;
            if (c < redLow)
                red = --r;
            else if (c > redHigh)
                red = ++r;
            if (c >= greenStart && c <= 61)
                green = ++g;
            else if (c > 61 && c < greenEnd)
                green = --g;
            if (c >= blueStart && c <= 123)
                blue = ++b;
            else if (c > 123 && c <= blueEnd)
                blue = --b;
            line[c] = qRgb(red, green, blue);
        }
    }
    return image;
}

QImage DrawLuminanceBar(int width, int height, PickedColour colour)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    const int middle = image.height() / 2;
    // Rows above the middle brighten, the middle row and below darken, 5 per row.
    for (int y = 0; y < image.height(); ++y) {
        const int step = y < middle ? 5 * (middle - y) : -5 * (y - middle + 1);
        const auto shade = [step](std::uint8_t v) { return std::clamp(int(v) + step, 0, 255); };
        const QRgb pixel = qRgb(shade(colour.red), shade(colour.green), shade(colour.blue));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + image.width(), pixel);
    }
    return image;
}

// The formulas on r, g, b = byte / 255, worked on the bytes themselves: the 255s cancel, and whole
// numbers keep the truncation from losing one to rounding (a hue of 30 never shows as 29).
HslReadout ToHsl(PickedColour colour)
{
    const int r = colour.red, g = colour.green, b = colour.blue;
    const int max = std::max({ r, g, b }), min = std::min({ r, g, b });
    HslReadout out;
    out.lightness = (max + min) * 1000 / 510;
    if (max == min)
        return out; // a grey: no saturation, hue 0
    const int span = max - min;
    const bool light = (max + min) > 255; // lightness > 0.5
    out.saturation = span * 1000 / (light ? 510 - max - min : max + min);
    double hue = 0.0;
    if (max == r)
        hue = 60.0 * (g - b) / span;
    else if (max == g)
        hue = 60.0 * (b - r) / span + 120.0;
    else
        hue = 60.0 * (r - g) / span + 240.0;
    if (hue < 0.0)
        hue += 360.0;
    out.hue = int(hue);
    return out;
}
