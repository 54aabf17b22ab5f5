/*
 * Checks the mapping between Qt key codes and virtual key numbers in both directions.
 * VirtualKeyFromQtKey takes a Qt key and a keypad flag. VirtualKeyFromEvent reads that flag from
 * the event's modifiers and, on X11, falls back on the native scan code for keys Qt does not name.
 * QtKeyFromVirtualKey goes back the other way and reports the keypad flag through an out
 * parameter. The round-trip test ties the two directions together.
 */
#include "platform/ui/KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// One row of the table: a Qt key, whether it comes from the keypad, and the number it must map to.
struct KeyCase {
    int qtKey;
    bool keypad;
    int vk;
};

TEST(KeyCodes, QtKeysMapToTheirVirtualKeys)
{
    // A shifted character maps to the same number as its unshifted key, and so does a shifted
    // digit such as '!' to '1'. Keypad digits map apart from the top-row digits, for example
    // keypad 0 to 96 against '0' at 48.
    const KeyCase cases[] = {
        {Qt::Key_A, false, 65}, {Qt::Key_Z, false, 90}, {Qt::Key_0, false, 48}, {Qt::Key_9, false, 57},
        {Qt::Key_F1, false, 112}, {Qt::Key_F4, false, 115}, {Qt::Key_F12, false, 123},
        {Qt::Key_Left, false, 37}, {Qt::Key_Up, false, 38}, {Qt::Key_Right, false, 39}, {Qt::Key_Down, false, 40},
        {Qt::Key_PageUp, false, 33}, {Qt::Key_PageDown, false, 34}, {Qt::Key_End, false, 35},
        {Qt::Key_Home, false, 36}, {Qt::Key_Insert, false, 45}, {Qt::Key_Delete, false, 46},
        {Qt::Key_Clear, false, 12}, {Qt::Key_Shift, false, 16}, {Qt::Key_Control, false, 17},
        {Qt::Key_Alt, false, 18}, {Qt::Key_Escape, false, 27}, {Qt::Key_Return, false, 13},
        {Qt::Key_Space, false, 32}, {Qt::Key_Tab, false, 9}, {Qt::Key_Backspace, false, 8},
        // Punctuation keys, unshifted and shifted, on their US keys.
        {Qt::Key_Semicolon, false, 186}, {Qt::Key_Colon, false, 186}, {Qt::Key_Equal, false, 187},
        {Qt::Key_Plus, false, 187}, {Qt::Key_Comma, false, 188}, {Qt::Key_Less, false, 188},
        {Qt::Key_Minus, false, 189}, {Qt::Key_Underscore, false, 189}, {Qt::Key_Period, false, 190},
        {Qt::Key_Greater, false, 190}, {Qt::Key_Slash, false, 191}, {Qt::Key_Question, false, 191},
        {Qt::Key_QuoteLeft, false, 192}, {Qt::Key_BracketLeft, false, 219}, {Qt::Key_BraceLeft, false, 219},
        {Qt::Key_Backslash, false, 220}, {Qt::Key_Bar, false, 220}, {Qt::Key_BracketRight, false, 221},
        {Qt::Key_BraceRight, false, 221}, {Qt::Key_Apostrophe, false, 222}, {Qt::Key_QuoteDbl, false, 222},
        {Qt::Key_Exclam, false, '1'}, {Qt::Key_ParenRight, false, '0'}, {Qt::Key_Asterisk, false, '8'},
        // Keypad keys.
        {Qt::Key_0, true, 96}, {Qt::Key_5, true, 101}, {Qt::Key_9, true, 105},
        {Qt::Key_Asterisk, true, 106}, {Qt::Key_Plus, true, 107}, {Qt::Key_Minus, true, 109},
        {Qt::Key_Period, true, 110}, {Qt::Key_Slash, true, 111}, {Qt::Key_Enter, true, 13},
        {Qt::Key_Clear, true, 12}, {Qt::Key_Home, true, 36}, {Qt::Key_PageDown, true, 34},
        // Nothing for keys without a code.
        {Qt::Key_unknown, false, 0}, {Qt::Key_VolumeUp, false, 0},
    };
    // The key is printed in hex on failure, since Qt key codes are easiest to find that way.
    for (const KeyCase& c : cases)
        EXPECT_EQ(ui::VirtualKeyFromQtKey(c.qtKey, c.keypad), c.vk)
            << "Qt key 0x" << std::hex << c.qtKey << (c.keypad ? " (keypad)" : "");
}

TEST(KeyCodes, KeyEventsCarryTheKeypadModifier)
{
    const QKeyEvent keypad5(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
    // The keypad modifier turns Key_5 into the keypad number 101 instead of '5'.
    EXPECT_EQ(ui::VirtualKeyFromEvent(keypad5), 101);
    const QKeyEvent ctrlSemicolon(QEvent::KeyPress, Qt::Key_Semicolon, Qt::ControlModifier);
    // The Ctrl modifier does not change the key's number.
    EXPECT_EQ(ui::VirtualKeyFromEvent(ctrlSemicolon), 186);
    const QKeyEvent shiftedColon(QEvent::KeyPress, Qt::Key_Colon, Qt::ShiftModifier);
    EXPECT_EQ(ui::VirtualKeyFromEvent(shiftedColon), 186);
}

TEST(KeyCodes, UnknownKeysFallBackOnTheirPosition)
{
    // Native scan codes are only read on X11, so on other platforms there is nothing to test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "scan codes are read on X11 only";
    // A Cyrillic layout reports letters Qt's table does not know; X keycode 47 is the ';' key.
    const QKeyEvent cyrillic(QEvent::KeyPress, 0x0436, Qt::ControlModifier, 47, 0, 0);
    EXPECT_EQ(ui::VirtualKeyFromEvent(cyrillic), 186);
    const QKeyEvent letterQ(QEvent::KeyPress, 0x0439, Qt::ControlModifier, 24, 0, 0);
    EXPECT_EQ(ui::VirtualKeyFromEvent(letterQ), 'Q');
}

TEST(KeyCodes, VirtualKeysGoBackToAQtKey)
{
    // Each number is turned into a Qt key and back. A mismatch means the two tables disagree.
    for (int vk : {int('A'), int('Q'), int('0'), 112, 37, 33, 12, 16, 17, 18, 186, 190, 219, 221, 222}) {
        bool keypad = false;
        const Qt::Key key = ui::QtKeyFromVirtualKey(vk, &keypad);
        EXPECT_EQ(ui::VirtualKeyFromQtKey(key, keypad), vk) << vk;
    }
    bool keypad = false;
    // 100 lies in the keypad digit range that starts at 96 for keypad 0, so it is keypad 4 and the
    // flag is set.
    EXPECT_EQ(ui::QtKeyFromVirtualKey(100, &keypad), Qt::Key_4);
    EXPECT_TRUE(keypad);
    // The keypad out parameter is left out here, and an unmapped number gives Key_unknown.
    EXPECT_EQ(ui::QtKeyFromVirtualKey(0xFF), Qt::Key_unknown);
}

} // namespace
