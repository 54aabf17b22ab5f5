/*
 * Builds a popup menu owned by the window, fills it with the standard window commands, and stores
 * each command's number in its action's data. Alt+Space pressed inside that window opens the menu
 * at the window's top-left corner. Before each showing, UpdateStates enables each entry from the
 * window's current state. A chosen entry's number goes to Choose, which passes it to the handler,
 * or to RunDefault when there is no handler.
 */
#include "platform/ui/SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace ui {

// The window is the parent of this object, the menu and the shortcut, so all three go away with
// the window.
SystemMenu::SystemMenu(QWidget* window, Handler handler)
    : QObject(window)
    , m_window(window)
    , m_handler(std::move(handler))
    , m_menu(new QMenu(window))
    , m_shortcut(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window))
{
    AppendCommand(SC_RESTORE, QStringLiteral("&Restore"));
    AppendCommand(SC_MOVE, QStringLiteral("&Move"));
    AppendCommand(SC_MINIMIZE, QStringLiteral("Mi&nimize"));
    AppendCommand(SC_MAXIMIZE, QStringLiteral("Ma&ximize"));
    AppendSeparator();
    AppendCommand(SC_CLOSE, QStringLiteral("&Close\tAlt+F4"));
    // Because the states are refreshed on aboutToShow, they are current however the menu is
    // opened, including through Menu().
    connect(m_menu, &QMenu::aboutToShow, this, &SystemMenu::UpdateStates);
    // With WindowShortcut the key works only while this window is active.
    m_shortcut->setContext(Qt::WindowShortcut);
    connect(m_shortcut, &QShortcut::activated, this, &SystemMenu::Popup);
}

SystemMenu::~SystemMenu() = default;

void SystemMenu::AppendSeparator()
{
    m_menu->addSeparator();
}

void SystemMenu::AppendCommand(int command, const QString& text)
{
    QAction* action = m_menu->addAction(text);
    action->setData(command);
}

QAction* SystemMenu::Action(int command) const
{
    const auto actions = m_menu->actions();
    for (QAction* action : actions) {
        // Separators are skipped so that they never match a command. When a command was appended
        // twice, the first entry wins.
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void SystemMenu::UpdateStates()
{
    const bool minimized = m_window->isMinimized();
    const bool maximized = m_window->isMaximized();
    // A window whose minimum and maximum sizes are both 400x300 counts as fixed, so its Maximize
    // entry is disabled.
    const bool fixedSize = m_window->minimumSize() == m_window->maximumSize();
    if (QAction* action = Action(SC_RESTORE))
        action->setEnabled(minimized || maximized);
    if (QAction* action = Action(SC_MOVE))
        action->setEnabled(!minimized && !maximized);
    if (QAction* action = Action(SC_MINIMIZE))
        action->setEnabled(!minimized);
    if (QAction* action = Action(SC_MAXIMIZE))
        action->setEnabled(!maximized && !fixedSize);
}

void SystemMenu::Popup()
{
    // exec blocks until the menu closes and returns null when it is dismissed, in which case
    // nothing runs.
    const QAction* chosen = m_menu->exec(m_window->mapToGlobal(QPoint(0, 0)));
    if (chosen)
        Choose(chosen->data().toInt());
}

void SystemMenu::Choose(int command)
{
    if (m_handler)
        m_handler(command);
    else
        RunDefault(m_window, command);
}

void SystemMenu::RunDefault(QWidget* window, int command)
{
    switch (command) {
    case SC_RESTORE:
        window->showNormal();
        break;
    case SC_MOVE:
        if (QWindow* handle = window->windowHandle())
            handle->startSystemMove();
        break;
    case SC_MINIMIZE:
        window->showMinimized();
        break;
    case SC_MAXIMIZE:
        // A fixed-size window is not maximized even when Choose is called directly, which matches
        // the disabled menu entry.
        if (window->minimumSize() != window->maximumSize())
            window->showMaximized();
        break;
    case SC_CLOSE:
        window->close();
        break;
    // Commands the window appended itself are ignored here.
    default:
        break;
    }
}

} // namespace ui
