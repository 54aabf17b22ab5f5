// The stepping rule the nudge panel and the spacing dialog share: every request moves the bar by
// one position (a page request too), the thumb goes where it is dragged, and the result stays
// within 1 and the maximum.
#pragma once

#include <functional>

class QScrollBar;

// Scroll request codes, as the scroll messages carry them.
enum ScrollCode : int {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

// The new position for request `code` from position `current`.
int ScrollStep(int code, int thumbPosition, int current, int maximum);

// Makes `bar` follow the rule (range 0 to `maximum`) and calls `moved` with each new position.
void FollowScrollRule(QScrollBar* bar, int maximum, std::function<void(int position)> moved);
