/*
 * Paints a device's frames at the top-left of its window, at the device's size. It keeps its own
 * reference to the last image handed to it and repaints from that.
 */
#include "platform/rm/DeviceWidget.h"

#include <QPainter>

namespace rm {

DeviceWidget::DeviceWidget(QWidget* window, int width, int height) : QWidget(window)
{
    setObjectName(QStringLiteral("rmDeviceView"));
    // The window under it handles the mouse in view coordinates.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The image always covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, width, height);
    m_image = QImage(width, height, QImage::Format_ARGB32);
    m_image.fill(Qt::black);
    show();
}

void DeviceWidget::SetImage(const QImage& image)
{
    // QImage assignment shares the pixels rather than copying them, which is why the device checks
    // its spare is no longer shared before writing into it.
    m_image = image;
    update();
}

void DeviceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

} // namespace rm
