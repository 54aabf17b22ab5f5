// Texture: a picture for faces, kept as a 32-bit ARGB image. Loaded from .bmp, .ppm, .png
// (through QImage), .pcx and .tga (our own decoders); the renderer uploads it on first use.
#pragma once

#include "platform/rm/Object.h"
#include "platform/rm/Types.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

namespace rm {

class Texture : public Object {
public:
    // nullptr for an empty image.
    static std::shared_ptr<Texture> FromImage(const QImage& image);
    // nullptr when the file cannot be read; `error` (when given) then says why.
    static std::shared_ptr<Texture> Load(const QString& path, QString* error = nullptr);

    const QImage& Image() const { return m_image; } // Format_ARGB32
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QString& FileName() const { return m_fileName; }
    // Replaces the picture (the renderer uploads it again).
    Result SetImage(const QImage& image);
    std::uint64_t ChangeCount() const { return m_changes; }

    // Stored device hints; the renderer uses full colour whatever they say.
    void SetColors(std::uint32_t colors) { m_colors = colors; }
    std::uint32_t GetColors() const { return m_colors; }
    void SetShades(std::uint32_t shades) { m_shades = shades; }
    std::uint32_t GetShades() const { return m_shades; }

private:
    QImage m_image;
    QString m_fileName;
    std::uint64_t m_changes = 0;
    std::uint32_t m_colors = 64;
    std::uint32_t m_shades = 16;
};

} // namespace rm
