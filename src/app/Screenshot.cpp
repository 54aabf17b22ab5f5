#include "app/Screenshot.h"

#include "app/VelmoraDlg.h"
#include "view/SceneView.h"

#include <QCoreApplication>
#include <QPixmap>
#include <cstdio>

namespace {

constexpr int kPollMs = 20;
// Give up after a minute: software OpenGL on a loaded machine is slow, but not that slow.
constexpr int kMaxPolls = 60000 / kPollMs;

class NoProgressWindow final : public ui::ProgressWindow {
public:
    bool step(double) override { return true; }
};

void WriteLine(const QString& text)
{
    std::fprintf(stderr, "velmora: %s\n", qPrintable(text));
    std::fflush(stderr);
}

} // namespace

UnattendedResponder::UnattendedResponder()
    : m_previous(ui::SetModalResponder(this))
{
}

UnattendedResponder::~UnattendedResponder()
{
    ui::SetModalResponder(m_previous);
}

int UnattendedResponder::messageBox(const ui::MessageBoxCall& call)
{
    WriteLine(call.text);
    switch (call.type & 0xF) {
    case ui::MB_OK:
        return ui::IDOK;
    case ui::MB_YESNO:
        return ui::IDNO;
    default:
        return ui::IDCANCEL;
    }
}

std::optional<QString> UnattendedResponder::fileDialog(const ui::FileDialogCall&)
{
    return std::nullopt;
}

std::optional<QColor> UnattendedResponder::colorDialog(const ui::ColorDialogCall&)
{
    return std::nullopt;
}

void UnattendedResponder::debugOutput(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

std::unique_ptr<ui::ProgressWindow> UnattendedResponder::progressWindow(const ui::ProgressCall&)
{
    return std::make_unique<NoProgressWindow>();
}

ScreenshotTaker::ScreenshotTaker(CVelmoraDlg& window, QString path)
    : m_window(window)
    , m_path(std::move(path))
{
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotTaker::Poll);
    m_poll.start(kPollMs);
}

void ScreenshotTaker::Poll()
{
    const CSceneView* view = m_window.m_view.get();
    // The first frame drawn once the file named at start is open (an open shows its progress
    // window, whose events run this poll too): the device hands each frame to its widget as it is
    // drawn, and the grab paints the widget.
    if (m_window.StartupOver() && m_window.StartupFailed()) {
        Finish(1, {}); // the reason went to stderr
        return;
    }
    if (view && view->SceneBuilt() && m_window.StartupOver() && view->FramesRendered() >= 1) {
        // Layouts still waiting (a list's scroll bars) are done first, as a paint would.
        QCoreApplication::sendPostedEvents();
        const QPixmap shot = m_window.grab();
        if (shot.save(m_path, "PNG"))
            Finish(0, {});
        else
            Finish(1, QStringLiteral("cannot write %1").arg(m_path));
        return;
    }
    if (++m_polls >= kMaxPolls)
        Finish(1, QStringLiteral("no frame was rendered within a minute"));
}

void ScreenshotTaker::Finish(int result, const QString& error)
{
    m_poll.stop();
    m_result = result;
    m_error = error;
    m_window.accept();
}
