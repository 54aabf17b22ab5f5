// `velmora --screenshot`: once the scene is built and a frame is on the screen, writes the main
// window's client area as a PNG (its pixel (x, y) is the 3D view's pixel (x, y)) and closes the
// window as OK does.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class CVelmoraDlg;

class ScreenshotTaker final : public QObject {
public:
    ScreenshotTaker(CVelmoraDlg& window, QString path);

    // 0 when the file was written; otherwise 1 and Error() says why.
    int Result() const { return m_result; }
    const QString& Error() const { return m_error; }

private:
    void Poll();
    void Finish(int result, const QString& error);

    CVelmoraDlg& m_window;
    QString m_path;
    QTimer m_poll;
    int m_polls = 0;
    int m_result = 1;
    QString m_error = QStringLiteral("the window closed before a frame was rendered");
};
