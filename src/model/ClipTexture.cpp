/*
 * Holds colours for swatches and paints them into picture controls. FillSwatchPixels writes packed
 * BGR or BGRX pixels into a caller's buffer. PaintSwatch sizes such a buffer to the control's
 * inner area and shows it as a pixmap. CClipTexture records its last colour and repaints its
 * attached swatch through these helpers. The process-wide point-colour object is a plain pointer
 * that stays null until SetPointColourObject is called.
 */
#include "model/ClipTexture.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace {
CClipTexture* g_pointColourObject = nullptr;
constexpr int kSwatchFrame = 2;
} // namespace

int FillSwatchPixels(int bitsPerPixel, int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t fourth, std::span<std::uint8_t> buffer)
{
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || height <= 0)
        return 0;
    const std::size_t pixelBytes = static_cast<std::size_t>(bitsPerPixel / 8);
    const std::size_t rowBytes = pixelBytes * static_cast<std::size_t>(width);
    // Rows are capped by what the buffer holds: at 24 bits and width 10 a row is 30 bytes, so a
    // 100-byte buffer gets 3 rows even when height is 20, and a buffer smaller than one row gets
    // none.
    const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(height), buffer.size() / rowBytes));
    std::uint8_t* out = buffer.data();
    for (std::size_t i = 0, pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width); i < pixels; ++i) {
        *out++ = blue;
        *out++ = green;
        *out++ = red;
        if (pixelBytes == 4)
            *out++ = fourth;
    }
    return rows;
}

void PrepareSwatchControl(QLabel* control)
{
    if (!control)
        return;
    control->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    control->setLineWidth(kSwatchFrame);
    control->setAlignment(Qt::AlignCenter);
    control->setText(QString());
}

int SwatchDepth(const QLabel* control)
{
    const QScreen* screen = control ? control->screen() : nullptr;
    // Any depth other than 24, or a control with no screen, paints at 32 bits.
    return screen && screen->depth() == 24 ? 24 : 32;
}

void PaintSwatch(QLabel* control, int bitsPerPixel, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (!control)
        return;
    // The frame takes 2 pixels on each side, so a 40 x 20 label gets a 36 x 16 image.
    const int width = control->width() - 2 * kSwatchFrame;
    const int height = control->height() - 2 * kSwatchFrame;
    if (width <= 0 || height <= 0)
        return;
    // Any depth other than 24 is painted as 32, matching the two depths FillSwatchPixels accepts.
    const int depth = bitsPerPixel == 24 ? 24 : 32;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                     static_cast<std::size_t>(depth / 8));
    FillSwatchPixels(depth, width, height, red, green, blue, 0xFF, pixels);
    // Rows are packed, so the stride is given. The image only borrows our buffer, and a pixmap
    // may share an image's data, so it gets a deep copy.
    const QImage packed(pixels.data(), width, height, width * (depth / 8),
                        depth == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    control->setPixmap(QPixmap::fromImage(packed.copy()));
}

void CClipTexture::attachSwatch(QLabel* control, int bitsPerPixel)
{
    // Through the QPointer a destroyed label reads as null, and PaintSwatch then returns without
    // painting.
    m_swatch = control;
    m_bitsPerPixel = bitsPerPixel;
    PrepareSwatchControl(control);
    recolour(0, 0, 255);
}

QLabel* CClipTexture::swatch() const
{
    return m_swatch;
}

int CClipTexture::fillPixels(int bitsPerPixel, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                             std::span<std::uint8_t> buffer)
{
    red = r;
    green = g;
    blue = b;
    // The fourth byte comes from the member, so 32-bit output carries whatever `fourth` holds.
    return FillSwatchPixels(bitsPerPixel, width, height, r, g, b, fourth, buffer);
}

void CClipTexture::recolour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    red = r;
    green = g;
    blue = b;
    PaintSwatch(m_swatch, m_bitsPerPixel, r, g, b);
}

CClipTexture* PointColourObject()
{
    return g_pointColourObject;
}

void SetPointColourObject(CClipTexture* object)
{
    g_pointColourObject = object;
}
