#include "platform/rm/Picture.h"

#include "platform/rm/PcxDecoder.h"

#include <QFile>
#include <QFileInfo>

namespace rm {

Result DecodePcxImage(const QByteArray& data, QImage& image, QString& error)
{
    PcxImage pcx;
    std::string message;
    if (!DecodePcx(reinterpret_cast<const std::uint8_t*>(data.constData()),
                   static_cast<std::size_t>(data.size()), pcx, message)) {
        error = QString::fromStdString(message);
        return ERR_BADFILE;
    }
    QImage decoded(pcx.width, pcx.height, QImage::Format_ARGB32);
    if (decoded.isNull()) {
        error = QStringLiteral("PCX picture too large");
        return ERR_BADALLOC;
    }
    for (int y = 0; y < pcx.height; ++y)
        std::copy_n(pcx.pixels.data() + std::size_t(y) * pcx.width, pcx.width,
                    reinterpret_cast<std::uint32_t*>(decoded.scanLine(y)));
    image = decoded;
    return OK;
}

Result LoadPicture(const QString& path, QImage& image, QString& error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open picture file %1").arg(path);
        return ERR_FILENOTFOUND;
    }
    const QByteArray data = file.readAll();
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
    image = loaded.convertToFormat(QImage::Format_ARGB32);
    return OK;
}

} // namespace rm
