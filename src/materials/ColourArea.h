// The colour area of the material editor: the hand-drawn spectrum, the luminance bar of a picked
// colour and the hue / saturation / lightness readouts. Pure drawing, so tests can check pixels.
#pragma once

#include <QImage>
#include <cstdint>

struct PickedColour {
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
};

// The spectrum of w x h pixels. All colour arithmetic is on bytes and wraps modulo 256.
QImage DrawSpectrum(int width, int height);
// The luminance bar of a colour: from the middle row up each component grows by 5 per row (at most
// 255), from it down it falls by 5 per row (at least 0).
QImage DrawLuminanceBar(int width, int height, PickedColour colour);

struct HslReadout {
    int hue = 0; // whole degrees; 0 for a grey
    int saturation = 0; // x 1000
    int lightness = 0;  // x 1000
};
HslReadout ToHsl(PickedColour colour);
