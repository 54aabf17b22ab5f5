/*
 * Builds Texture objects from an image or a picture file. Load reads the file through LoadPicture,
 * passes the image to FromImage, and only then records the path and the file's name. SetImage is
 * the only place pixels enter: it refuses an empty image, keeps a 32-bit ARGB copy and raises the
 * change count.
 */
#include "platform/rm/Texture.h"

#include "platform/rm/Picture.h"

#include <QFileInfo>

namespace rm {

std::shared_ptr<Texture> Texture::FromImage(const QImage& image)
{
    auto texture = std::make_shared<Texture>();
    if (Failed(texture->SetImage(image)))
        return nullptr;
    return texture;
}

std::shared_ptr<Texture> Texture::Load(const QString& path, QString* error)
{
    QImage image;
    QString message;
    if (Failed(LoadPicture(path, image, message))) {
        if (error)
            *error = message;
        return nullptr;
    }
    auto texture = FromImage(image);
    // FromImage fails only when SetImage refuses the image, so this case is a picture that
    // LoadPicture read but that has no pixels.
    if (!texture) {
        if (error)
            *error = QStringLiteral("%1 holds an empty picture").arg(path);
        return nullptr;
    }
    texture->m_fileName = path;
    texture->SetName(QFileInfo(path).fileName().toStdString());
    return texture;
}

Result Texture::SetImage(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return ERR_BADVALUE;
    m_image = image.convertToFormat(QImage::Format_ARGB32);
    // Every accepted image counts as a change, even one with the same pixels as before.
    ++m_changes;
    return OK;
}

} // namespace rm
