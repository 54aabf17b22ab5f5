// The child widget through which a window device shows its frames.
#pragma once

#include <QImage>
#include <QWidget>

namespace rm {

class DeviceWidget : public QWidget {
    Q_OBJECT
public:
    DeviceWidget(QWidget* window, int width, int height);
    void SetImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace rm
