#include "panels/Scroll.h"

#include <QScrollBar>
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

} // namespace

void FollowScrollRule(QScrollBar* bar, int maximum, std::function<void(int position)> moved)
{
    bar->setRange(0, maximum);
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
