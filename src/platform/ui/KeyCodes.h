// Key codes: the keyboard commands are written in the classic Windows virtual-key codes, so every
// Qt key event is turned into one here. One table holds the whole mapping.
#pragma once

#include <Qt>

class QKeyEvent;

namespace ui {

// Virtual-key codes the commands name.
enum VirtualKey : int {
    VK_NONE = 0,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12, // Alt
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21, // Page Up
    VK_NEXT = 0x22,  // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    // '0'..'9' are 0x30..0x39, 'A'..'Z' are 0x41..0x5A
    VK_LWIN = 0x5B,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, // ..VK_NUMPAD9 = 0x69
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, // ..VK_F24 = 0x87
    VK_F4 = 0x73,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,      // ;:
    VK_OEM_PLUS = 0xBB,   // =+
    VK_OEM_COMMA = 0xBC,  // ,<
    VK_OEM_MINUS = 0xBD,  // -_
    VK_OEM_PERIOD = 0xBE, // .>
    VK_OEM_2 = 0xBF,      // /?
    VK_OEM_3 = 0xC0,      // `~
    VK_OEM_4 = 0xDB,      // [{
    VK_OEM_5 = 0xDC,      // \|
    VK_OEM_6 = 0xDD,      // ]}
    VK_OEM_7 = 0xDE,      // '"
};

// The virtual key of a Qt key; `keypad` tells a keypad key from its main-keyboard twin.
// Shifted punctuation maps to the key that carries it on a US keyboard (':' is VK_OEM_1, as ';').
// VK_NONE when the key has no virtual-key code.
int VirtualKeyFromQtKey(int qtKey, bool keypad = false);

// The virtual key of a key event: the native code where the platform gives one (Windows), else
// the table above.
int VirtualKeyFromEvent(const QKeyEvent& event);

// A Qt key for a virtual key (the first in the table), for synthesising key events; Qt::Key_unknown
// when there is none. Keypad codes set `keypad`.
Qt::Key QtKeyFromVirtualKey(int vk, bool* keypad = nullptr);

} // namespace ui
