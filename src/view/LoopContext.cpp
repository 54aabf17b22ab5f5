#include "view/LoopContext.h"

#include "view/FrameLoop.h"
#include "view/SceneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace view {

int QuitEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

namespace {

// The quit message of one loop context.
class QuitEvent final : public QEvent {
public:
    QuitEvent(int code, const LoopContext* context)
        : QEvent(QEvent::Type(QuitEventType())), m_code(code), m_context(context) {}
    int Code() const { return m_code; }
    const LoopContext* Context() const { return m_context; }

private:
    int m_code;
    const LoopContext* m_context;
};

} // namespace

// Sees every event of the application before it is delivered, on behalf of one loop context.
class FrameLoopFilter final : public QObject {
public:
    explicit FrameLoopFilter(LoopContext& context) : m_context(context) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QuitEventType()) {
            const auto* quit = static_cast<QuitEvent*>(event);
            if (quit->Context() != &m_context)
                return false; // another context's message
            // Taken by the innermost loop, whatever loop delivers it; never dispatched.
            if (FrameLoop* loop = m_context.CurrentLoop()) {
                if (loop->m_tookQuit) {
                    // A loop takes one quit message; the next one waits for the loop that runs next.
                    m_context.PostQuitMessage(quit->Code());
                    return true;
                }
                loop->m_tookQuit = true;
                loop->m_host.TakeQuitMessage(quit->Code());
                ++loop->m_messages;
            }
            return true;
        }
        FrameLoop* loop = m_context.CurrentLoop();
        return loop && loop->Filter(receiver, event);
    }

private:
    LoopContext& m_context;
};

LoopContext::LoopContext(std::shared_ptr<rm::Graphics> graphics)
    : m_graphics(std::move(graphics))
{
}

LoopContext::~LoopContext()
{
    // Objects made with the graphics go before them.
    m_clipper.reset();
    m_retainedMode.reset();
}

void LoopContext::InstallFilter()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!m_filter)
        m_filter = std::make_unique<FrameLoopFilter>(*this);
    app->removeEventFilter(m_filter.get());
    app->installEventFilter(m_filter.get());
}

void LoopContext::EnterLoop(FrameLoop* loop)
{
    InstallFilter();
    m_currentLoop = loop;
}

void LoopContext::PostQuitMessage(int code)
{
    if (!m_currentLoop)
        InstallFilter();
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QuitEvent(code, this));
}

} // namespace view
