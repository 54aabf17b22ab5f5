#include "panels/Scroll.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <cstdlib>
#include <memory>

int ScrollStep(int code, int thumbPosition, int current, int maximum)
{
    int position = current;
    switch (code) {
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
    case SB_RIGHT:
        position = current + 1;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = thumbPosition;
        break;
    case SB_LINELEFT:
    case SB_PAGELEFT:
    case SB_LEFT:
        position = current - 1;
        break;
    default:
        break;
    }
    if (position <= 0)
        position = 1;
    if (position > maximum)
        position = maximum;
    return position;
}

namespace {

int CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINERIGHT;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINELEFT;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGERIGHT;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGELEFT;
    case QAbstractSlider::SliderToMaximum: return SB_RIGHT;
    case QAbstractSlider::SliderToMinimum: return SB_LEFT;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
    }
}

// One line step per wheel notch (up or left a step back), as the scroll rule moves; Qt's own
// wheel handling would move several lines at once.
class WheelByLines final : public QObject {
public:
    explicit WheelByLines(QScrollBar* bar)
        : QObject(bar)
        , m_bar(bar)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_bar || event->type() != QEvent::Wheel)
            return false;
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        m_rest += delta.y() != 0 ? delta.y() : delta.x();
        const int notches = m_rest / QWheelEvent::DefaultDeltasPerStep;
        m_rest -= notches * QWheelEvent::DefaultDeltasPerStep;
        const auto action = notches > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
        for (int step = 0; step < std::abs(notches); ++step)
            m_bar->triggerAction(action);
        event->accept();
        return true;
    }

private:
    QScrollBar* m_bar;
    int m_rest = 0; // part of a notch not yet stepped
};

} // namespace

void FollowScrollRule(QScrollBar* bar, int maximum, std::function<void(int position)> moved)
{
    bar->setRange(0, maximum);
    new WheelByLines(bar); // owned by the bar
    // The action arrives with the slider already moved by Qt's own rule and the value not yet
    // changed: put the slider where our rule says, and let the value follow.
    // Moving the slider here raises a nested thumb action, which is ours already.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, maximum, moved, busy](int action) {
        if (*busy)
            return;
        *busy = true;
        const int position = ScrollStep(CodeOf(action), bar->sliderPosition(), bar->value(), maximum);
        bar->setSliderPosition(position);
        *busy = false;
        moved(position);
    });
}
