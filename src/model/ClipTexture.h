// The point-colour object: the colour of new point markers and the point swatch it paints. One instance lives for the whole run (see PointColourObject); the material page
// makes further ones for its front and back swatches.
#pragma once

#include "geometry/Geometry.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <span>

class QLabel;

// Pixels of a swatch as the screen stores them: blue, green, red, then on 32-bit screens a fourth
// byte; rows packed one after another. Writes nothing for other depths and never more than
// `buffer` holds. Returns the number of complete rows written.
int FillSwatchPixels(int bitsPerPixel, int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t fourth, std::span<std::uint8_t> buffer);
// Gives a picture control the sunken look of a swatch.
void PrepareSwatchControl(QLabel* control);
// Shows a solid colour in the control, inside its 2-pixel frame.
void PaintSwatch(QLabel* control, int bitsPerPixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The screen depth to paint at: 24 or 32 bits per pixel.
int SwatchDepth(const QLabel* control);

class CClipTexture {
public:
    // Pure blue until a colour is chosen.
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 255;
    // Fourth byte of 32-bit pixels; the display ignores it.
    std::uint8_t fourth = 0xFF;

    // Makes `control` this object's swatch and paints it pure blue.
    void attachSwatch(QLabel* control, int bitsPerPixel);
    // Takes the colour and writes the swatch pixels into `buffer`; returns the rows written.
    int fillPixels(int bitsPerPixel, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::span<std::uint8_t> buffer);
    // Takes the colour and repaints the swatch (if one is attached).
    void recolour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    QLabel* swatch() const;

private:
    QPointer<QLabel> m_swatch;
    int m_bitsPerPixel = 32;
};

// The process-wide point-colour object (not owned; the main window owns it).
CClipTexture* PointColourObject();
void SetPointColourObject(CClipTexture* object);
