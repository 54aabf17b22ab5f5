// The system menu of our own: standard window commands, appended commands, routing to the owner.
#include "platform/ui/SystemMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The empty callback is enough here, since no command is chosen.
TEST(SystemMenu, HoldsTheWindowCommandsThenAppendedOnes)
{
    QWidget window;
    ui::SystemMenu menu(&window, {});
    menu.AppendSeparator();
    menu.AppendCommand(0x10, QStringLiteral("&About Velmora..."));

    std::vector<int> commands;
    // Separators carry no command, so they are recorded as 0, which no listed command uses.
    for (const QAction* action : menu.Menu()->actions())
        commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
    // The window commands come first, with a separator before close, then the separator and
    // command appended above.
    const std::vector<int> expected{ ui::SC_RESTORE, ui::SC_MOVE, ui::SC_MINIMIZE, ui::SC_MAXIMIZE, 0,
        ui::SC_CLOSE, 0, 0x10 };
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(menu.Menu()->actions().back()->text(), QStringLiteral("&About Velmora..."));
}

TEST(SystemMenu, AltSpaceOpensItAndTheChosenCommandReachesTheOwner)
{
    QWidget window;
    window.setFixedSize(200, 100);
    std::vector<int> chosen;
    ui::SystemMenu menu(&window, [&](int command) { chosen.push_back(command); });
    menu.AppendCommand(0x10, QStringLiteral("About"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::setActiveWindow(&window);

    bool restoreEnabled = true;
    bool maximizeEnabled = true;
    // The timer is queued before Alt+Space so that it runs with the popup open. It reads the
    // enabled states, highlights command 0x10 and presses Return, which should pass 0x10 to the
    // owner's callback.
    QTimer::singleShot(0, [&] {
        QMenu* popup = menu.Menu();
        restoreEnabled = menu.Action(ui::SC_RESTORE)->isEnabled();
        maximizeEnabled = menu.Action(ui::SC_MAXIMIZE)->isEnabled();
        popup->setActiveAction(menu.Action(0x10));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(chosen, std::vector<int>{ 0x10 });
    // A normal, fixed-size window can neither be restored nor maximised.
    EXPECT_FALSE(restoreEnabled);
    EXPECT_FALSE(maximizeEnabled);
}

TEST(SystemMenu, DefaultCloseClosesTheWindow)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // RunDefault acts on the window directly, without the menu. An unknown command is expected to
    // do nothing.
    ui::SystemMenu::RunDefault(&window, ui::SC_CLOSE);
    EXPECT_FALSE(window.isVisible());
    ui::SystemMenu::RunDefault(&window, 0x1234); // unknown: nothing
}

} // namespace
