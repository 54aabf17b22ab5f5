// Reading picture files for textures: BMP, PPM and PNG through QImage, PCX and TGA through our
// own decoders.
#pragma once

#include "platform/rm/Types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace rm {

// Reads a picture file into a Format_ARGB32 image. The format is taken from the file's content
// (PCX by its header, TGA by its ".tga" name, anything else through QImage). On failure returns ERR_FILENOTFOUND or
// ERR_BADFILE and a message in `error`.
Result LoadPicture(const QString& path, QImage& image, QString& error);

// Decodes a PCX file held in memory (8-bit palette or 24-bit, RLE). ERR_BADFILE with a message
// for truncated or inconsistent data.
Result DecodePcxImage(const QByteArray& data, QImage& image, QString& error);
// The same for a TGA file (true colour, grey or colour mapped, plain or RLE).
Result DecodeTgaImage(const QByteArray& data, QImage& image, QString& error);

} // namespace rm
