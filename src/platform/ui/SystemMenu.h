// A window's system menu of its own. On X11 the window manager owns the title bar's menu, so a
// window opens this one with Alt+Space: the usual window commands (Restore, Move, Minimize,
// Maximize, Close) with the classic command numbers, plus any commands the window appends.
// Every chosen command goes to the window's handler, which passes those it does not know to
// RunDefault.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QShortcut;
class QWidget;

namespace ui {

enum : int {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
};

class SystemMenu final : public QObject {
public:
    using Handler = std::function<void(int command)>;

    // Builds the menu for `window` and binds Alt+Space to it. `handler` gets every command.
    SystemMenu(QWidget* window, Handler handler);
    ~SystemMenu() override;

    void AppendSeparator();
    void AppendCommand(int command, const QString& text);

    // Opens the menu at the window's top-left corner and runs the chosen command (Alt+Space).
    void Popup();
    // Runs a command as if it had been chosen from the menu.
    void Choose(int command);
    // The framework's handling of the standard commands; unknown commands do nothing.
    static void RunDefault(QWidget* window, int command);

    QMenu* Menu() const { return m_menu; }
    // The entry of a command, or nullptr.
    QAction* Action(int command) const;

private:
    void UpdateStates();

    QWidget* m_window;
    Handler m_handler;
    QMenu* m_menu;
    QShortcut* m_shortcut;
};

} // namespace ui
