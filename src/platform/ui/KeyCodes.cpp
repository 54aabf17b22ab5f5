/*
 * Maps Qt key codes and key events to Windows virtual-key codes and back. Digits, letters, F-keys
 * and keypad digits are computed from ranges. Everything else comes from kKeyTable, searched front
 * to back, so the first match wins in both directions. When a key event's Qt key has no mapping,
 * on xcb the native scan code decides by its position on a US layout.
 */
#include "platform/ui/KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <array>

namespace ui {
namespace {

// One mapping; keypad tells keypad keys from main-keyboard keys with the same Qt key.
struct KeyEntry {
    int qtKey;
    bool keypad;
    int vk;
};

// Qt key -> virtual key. Letters, digits and F-keys are ranges and handled in code.
constexpr KeyEntry kKeyTable[] = {
    {Qt::Key_Backspace, false, VK_BACK},
    {Qt::Key_Tab, false, VK_TAB},
    {Qt::Key_Backtab, false, VK_TAB},
    {Qt::Key_Clear, false, VK_CLEAR},
    {Qt::Key_Clear, true, VK_CLEAR}, // keypad 5 with Num Lock off
    {Qt::Key_Return, false, VK_RETURN},
    {Qt::Key_Enter, false, VK_RETURN},
    {Qt::Key_Enter, true, VK_RETURN},
    {Qt::Key_Shift, false, VK_SHIFT},
    {Qt::Key_Control, false, VK_CONTROL},
    {Qt::Key_Alt, false, VK_MENU},
    {Qt::Key_AltGr, false, VK_MENU},
    {Qt::Key_Pause, false, VK_PAUSE},
    {Qt::Key_CapsLock, false, VK_CAPITAL},
    {Qt::Key_Escape, false, VK_ESCAPE},
    {Qt::Key_Space, false, VK_SPACE},
    {Qt::Key_PageUp, false, VK_PRIOR},
    {Qt::Key_PageDown, false, VK_NEXT},
    {Qt::Key_End, false, VK_END},
    {Qt::Key_Home, false, VK_HOME},
    {Qt::Key_Left, false, VK_LEFT},
    {Qt::Key_Up, false, VK_UP},
    {Qt::Key_Right, false, VK_RIGHT},
    {Qt::Key_Down, false, VK_DOWN},
    {Qt::Key_Print, false, VK_SNAPSHOT},
    {Qt::Key_Insert, false, VK_INSERT},
    {Qt::Key_Delete, false, VK_DELETE},
    {Qt::Key_Help, false, VK_HELP},
    {Qt::Key_Meta, false, VK_LWIN},
    {Qt::Key_Super_L, false, VK_LWIN},
    {Qt::Key_Super_R, false, 0x5C},
    {Qt::Key_Menu, false, VK_APPS},
    {Qt::Key_Asterisk, true, VK_MULTIPLY},
    {Qt::Key_Plus, true, VK_ADD},
    {Qt::Key_Minus, true, VK_SUBTRACT},
    {Qt::Key_Period, true, VK_DECIMAL},
    {Qt::Key_Comma, true, VK_DECIMAL}, // keypad decimal key in comma locales
    {Qt::Key_Slash, true, VK_DIVIDE},
    {Qt::Key_NumLock, false, VK_NUMLOCK},
    {Qt::Key_ScrollLock, false, VK_SCROLL},
    // Punctuation, unshifted and shifted, on the key that carries it on a US keyboard.
    {Qt::Key_Semicolon, false, VK_OEM_1},
    {Qt::Key_Colon, false, VK_OEM_1},
    {Qt::Key_Equal, false, VK_OEM_PLUS},
    {Qt::Key_Plus, false, VK_OEM_PLUS},
    {Qt::Key_Comma, false, VK_OEM_COMMA},
    {Qt::Key_Less, false, VK_OEM_COMMA},
    {Qt::Key_Minus, false, VK_OEM_MINUS},
    {Qt::Key_Underscore, false, VK_OEM_MINUS},
    {Qt::Key_Period, false, VK_OEM_PERIOD},
    {Qt::Key_Greater, false, VK_OEM_PERIOD},
    {Qt::Key_Slash, false, VK_OEM_2},
    {Qt::Key_Question, false, VK_OEM_2},
    {Qt::Key_QuoteLeft, false, VK_OEM_3},
    {Qt::Key_AsciiTilde, false, VK_OEM_3},
    {Qt::Key_BracketLeft, false, VK_OEM_4},
    {Qt::Key_BraceLeft, false, VK_OEM_4},
    {Qt::Key_Backslash, false, VK_OEM_5},
    {Qt::Key_Bar, false, VK_OEM_5},
    {Qt::Key_BracketRight, false, VK_OEM_6},
    {Qt::Key_BraceRight, false, VK_OEM_6},
    {Qt::Key_Apostrophe, false, VK_OEM_7},
    {Qt::Key_QuoteDbl, false, VK_OEM_7},
    // Shifted digits.
    {Qt::Key_ParenRight, false, '0'},
    {Qt::Key_Exclam, false, '1'},
    {Qt::Key_At, false, '2'},
    {Qt::Key_NumberSign, false, '3'},
    {Qt::Key_Dollar, false, '4'},
    {Qt::Key_Percent, false, '5'},
    {Qt::Key_AsciiCircum, false, '6'},
    {Qt::Key_Ampersand, false, '7'},
    {Qt::Key_Asterisk, false, '8'},
    {Qt::Key_ParenLeft, false, '9'},
};

// Linux evdev codes (X keycode - 8) of the main block, for layouts whose keys Qt reports as
// something the table does not know (other scripts, dead keys): the key's US position decides.
constexpr std::array<int, 87> MakeEvdevTable()
{
    // Indexed by evdev code 0..86; codes left unset stay 0, which is VK_NONE.
    std::array<int, 87> t{};
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i)
        t[2 + i] = digits[i];
    t[12] = VK_OEM_MINUS;
    t[13] = VK_OEM_PLUS;
    const char* row1 = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i)
        t[16 + i] = row1[i];
    t[26] = VK_OEM_4;
    t[27] = VK_OEM_6;
    const char* row2 = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i)
        t[30 + i] = row2[i];
    t[39] = VK_OEM_1;
    t[40] = VK_OEM_7;
    t[41] = VK_OEM_3;
    t[43] = VK_OEM_5;
    const char* row3 = "ZXCVBNM";
    for (int i = 0; i < 7; ++i)
        t[44 + i] = row3[i];
    t[51] = VK_OEM_COMMA;
    t[52] = VK_OEM_PERIOD;
    t[53] = VK_OEM_2;
    t[86] = 0xE2; // VK_OEM_102, the extra key of ISO keyboards
    return t;
}
constexpr std::array<int, 87> kEvdevTable = MakeEvdevTable();

// X keycodes are evdev codes plus 8, so keycode 24 gives evdev 16, 'Q'. Codes below 8 are rejected
// before the subtraction so the unsigned value cannot wrap, and keycodes from 95 up fall past the
// table and give VK_NONE.
int VirtualKeyFromXcbScanCode(quint32 scanCode)
{
    if (scanCode < 8 || scanCode - 8 >= kEvdevTable.size())
        return VK_NONE;
    return kEvdevTable[scanCode - 8];
}

} // namespace

int VirtualKeyFromQtKey(int qtKey, bool keypad)
{
    // Keypad digits: Key_7 with keypad set gives VK_NUMPAD0 + 7, which is 0x67.
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey; // '0'..'9' share their codes
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // 'A'..'Z' likewise
    // F-keys run in step: Key_F5 gives VK_F1 + 4, which is 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    // Needs an exact keypad match: keypad Plus gives VK_ADD and main Plus gives VK_OEM_PLUS. A
    // keypad key without its own entry is then retried once as a main-keyboard key.
    for (const KeyEntry& e : kKeyTable)
        if (e.qtKey == qtKey && e.keypad == keypad)
            return e.vk;
    // Keypad navigation keys (Num Lock off) are the navigation keys.
    if (keypad)
        return VirtualKeyFromQtKey(qtKey, false);
    return VK_NONE;
}

int VirtualKeyFromEvent(const QKeyEvent& event)
{
#ifdef Q_OS_WIN
    // A nonzero native virtual key on Windows is used as it is, ahead of the table.
    if (event.nativeVirtualKey() != 0)
        return int(event.nativeVirtualKey());
#endif
    // Qt marks keypad keys with KeypadModifier, which selects the keypad entries.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    const int vk = VirtualKeyFromQtKey(event.key(), keypad);
    if (vk != VK_NONE)
        return vk;
    // The native scan code is an X keycode only on the xcb platform, so the position table is
    // consulted there alone.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return VirtualKeyFromXcbScanCode(event.nativeScanCode());
    return VK_NONE;
}

Qt::Key QtKeyFromVirtualKey(int vk, bool* keypad)
{
    // keypad may be null; when given, it starts false, so each path that is not a keypad key
    // leaves it false.
    if (keypad)
        *keypad = false;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return Qt::Key(vk);
    // VK_F1 + 23 is VK_F24, matching the Key_F1..Key_F24 range mapped forward.
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        if (keypad)
            *keypad = true;
        return Qt::Key(Qt::Key_0 + (vk - VK_NUMPAD0));
    }
    // The first entry with this code wins: VK_TAB gives Key_Tab, not Key_Backtab, and VK_DECIMAL
    // gives keypad Key_Period. The shifted-digit entries are never reached here, because '0'..'9'
    // return above.
    for (const KeyEntry& e : kKeyTable)
        if (e.vk == vk) {
            if (keypad)
                *keypad = e.keypad;
            return Qt::Key(e.qtKey);
        }
    return Qt::Key_unknown;
}

} // namespace ui
