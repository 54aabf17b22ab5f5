/*
 * Turns picture files and in-memory PCX or TGA data into Format_ARGB32 QImages. LoadPicture reads
 * the whole file and chooses a reader by name and first byte: TGA by extension, PCX by extension
 * or leading byte, anything else through QImage's own format detection. The PCX and TGA paths
 * share DecodeWith, which runs a decoder and copies its rows into a QImage.
 */
#include "platform/rm/Picture.h"

#include "platform/rm/PcxDecoder.h"
#include "platform/rm/TgaDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace rm {

namespace {

// Runs one of our decoders (PCX, TGA: plain C++, pixels as 0xAARRGGBB rows from the top) and
// turns its picture into a QImage.
template <typename Picture, typename Decoder>
Result DecodeWith(Decoder decode, const char* kind, const QByteArray& data, QImage& image, QString& error)
{
    Picture picture;
    std::string message;
    if (!decode(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()), picture,
                message)) {
        error = QString::fromStdString(message);
        return ERR_BADFILE;
    }
    // Format_ARGB32 stores each pixel as a 32-bit 0xAARRGGBB value, so the decoder's rows copy
    // over unchanged. A null image means Qt could not allocate one of this size.
    QImage decoded(picture.width, picture.height, QImage::Format_ARGB32);
    if (decoded.isNull()) {
        error = QStringLiteral("%1 picture too large").arg(QLatin1String(kind));
        return ERR_BADALLOC;
    }
    // Rows are copied one at a time through scanLine, following the QImage's own line layout.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.data() + std::size_t(y) * picture.width, picture.width,
                    reinterpret_cast<std::uint32_t*>(decoded.scanLine(y)));
    // `image` is written only on success.
    image = decoded;
    return OK;
}

} // namespace

Result DecodePcxImage(const QByteArray& data, QImage& image, QString& error)
{
    return DecodeWith<PcxImage>(DecodePcx, "PCX", data, image, error);
}

Result DecodeTgaImage(const QByteArray& data, QImage& image, QString& error)
{
    return DecodeWith<TgaImage>(DecodeTga, "TGA", data, image, error);
}

Result LoadPicture(const QString& path, QImage& image, QString& error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open picture file %1").arg(path);
        return ERR_FILENOTFOUND;
    }
    const QByteArray data = file.readAll();
    // TGA has no signature: its name says what it is (and must come first, as its first byte
    // may look like PCX's).
    if (path.endsWith(QLatin1String(".tga"), Qt::CaseInsensitive)) {
        const Result r = DecodeTgaImage(data, image, error);
        if (Failed(r))
            error = QStringLiteral("%1: %2").arg(path, error);
        return r;
    }
    // A file whose name is not recognised still counts as PCX when its first byte matches the PCX
    // manufacturer byte.
    const bool pcx = path.endsWith(QLatin1String(".pcx"), Qt::CaseInsensitive)
                     || (!data.isEmpty() && static_cast<unsigned char>(data[0]) == 0x0A);
    if (pcx) {
        const Result r = DecodePcxImage(data, image, error);
        if (Failed(r))
            error = QStringLiteral("%1: %2").arg(path, error);
        return r;
    }
    QImage loaded;
    if (!loaded.loadFromData(data) || loaded.isNull()) {
        error = QStringLiteral("%1 is not a picture that can be read").arg(path);
        return ERR_BADFILE;
    }
    // Converted so that every path hands back the same pixel format.
    image = loaded.convertToFormat(QImage::Format_ARGB32);
    return OK;
}

} // namespace rm
