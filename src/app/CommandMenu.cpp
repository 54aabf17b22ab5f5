/*
 * Builds the command menu from the kMainMenu table, and each action carries its command ID as
 * data. Right after the File sub-menu it adds the recent files and an Edit sub-menu filled from an
 * EditOffer. TrackCommandMenu builds a fresh menu and listens on every action of every sub-menu.
 * It then runs the menu modally and returns the ID of the triggered action, or 0 if none was
 * triggered.
 */
#include "app/CommandMenu.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <algorithm>

namespace cmd {
namespace {

// One menu item: its caption, where & marks the access key, and the command ID that is stored as
// the action's data.
struct Item {
    const char* text;
    int command;
};

// One sub-menu of the table. An entry without text becomes a separator, and its items are never
// read.
struct SubMenu {
    const char* text; // nullptr: a separator
    std::initializer_list<Item> items;
};

// Captions as they stand: "_New" keeps its underscore, "About.." its two dots.
const SubMenu kMainMenu[] = {
    { "&File", { { "_New", ID_FILE_NEW }, { "&Open ...", ID_FILE_OPEN }, { "&Save ...", ID_FILE_SAVE } } },
    { nullptr, {} },
    { "Frames", { { "Set To Frame", ID_SET_TO_FRAME }, { "Frame the Model", ID_FRAME_MODEL } } },
    { "&Controls", { { "Point Spacing...", ID_POINT_SPACING }, { "Point Color...", ID_POINT_COLOR },
                       { "Brushes", ID_BRUSHES } } },
    { "Materials", { { "&Edit", ID_MATERIALS_EDIT } } },
    { "Grid", { { "Set Picture", ID_SET_PICTURE }, { "Set Picture with Grid", ID_SET_PICTURE_WITH_GRID },
                  { "Set Grid", ID_SET_GRID } } },
    { nullptr, {} },
    { "Help", { { "About..", ID_ABOUT } } },
    { nullptr, {} },
    { "E&xit", { { "E&xit", ID_EXIT } } },
};

// "&1 PATH" for the first file, "1&0 PATH" for the tenth; a "&" in the path is shown as one.
QString RecentFileCaption(int k, const QString& path)
{
    const int n = k + 1;
    // From ten on, the & goes before the last digit: k = 9 gives n = 10 and "1&0", and k = 11
    // gives "1&2".
    const QString number = n < 10 ? QStringLiteral("&%1").arg(n) : QStringLiteral("%1&%2").arg(n / 10).arg(n % 10);
    QString shown = QDir::toNativeSeparators(path);
    // Doubling the & makes it show as text instead of marking an access key: "a&b" becomes "a&&b".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return number + QLatin1Char(' ') + shown;
}

void AddRecentFiles(QMenu& menu, const QStringList& recentFiles)
{
    QMenu* recent = menu.addMenu(QStringLiteral("Open &Recent"));
    const int shown = std::min<int>(int(recentFiles.size()), kRecentFileItems);
    for (int k = 0; k < shown; ++k)
        recent->addAction(RecentFileCaption(k, recentFiles[k]))->setData(ID_FILE_RECENT_FIRST + k);
    if (shown == 0)
        recent->addAction(QStringLiteral("No Recent Files"))->setEnabled(false);
}

} // namespace

std::unique_ptr<QMenu> LoadCommandMenu(QWidget* parent, const EditOffer& edit, const QStringList& recentFiles)
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("&Main"), parent);
    for (const SubMenu& sub : kMainMenu) {
        if (!sub.text) {
            menu->addSeparator();
            continue;
        }
        QMenu* popup = menu->addMenu(QString::fromLatin1(sub.text));
        for (const Item& item : sub.items)
            popup->addAction(QString::fromLatin1(item.text))->setData(item.command);
        // Only the sub-menu whose first item is New, the File one, is followed by the recent files
        // and Edit sub-menus; every other sub-menu stops here.
        if (sub.items.begin()->command != ID_FILE_NEW)
            continue;
        // The recent files go on the top-level menu, not into the File popup, so they stand next
        // to File.
        AddRecentFiles(*menu, recentFiles);
        // The history, right after the file commands: the step's name and the key.
        QMenu* history = menu->addMenu(QStringLiteral("&Edit"));
        const auto add = [history](const char* verb, const std::string& step, const char* key, int command) {
            // An empty step leaves only the verb and the key, as in "&Undo\tCtrl+Alt+Z", and the
            // item is disabled.
            const QString name = step.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(step);
            QAction* action = history->addAction(QLatin1String(verb) + name + QStringLiteral("\t") + QLatin1String(key));
            action->setData(command);
            action->setEnabled(!step.empty());
        };
        add("&Undo", edit.undo, "Ctrl+Alt+Z", ID_EDIT_UNDO);
        add("&Redo", edit.redo, "Ctrl+Y", ID_EDIT_REDO);
        history->addSeparator();
        const auto check = [history](const char* text, bool checked, int command) {
            QAction* action = history->addAction(QLatin1String(text));
            action->setCheckable(true);
            action->setChecked(checked);
            action->setData(command);
        };
        check("Snap", edit.snap, ID_EDIT_SNAP);
        check("Show Back Faces", edit.showBackFaces, ID_EDIT_SHOW_BACK_FACES);
        QAction* flip = history->addAction(QStringLiteral("Flip Face"));
        flip->setData(ID_EDIT_FLIP_FACE);
        flip->setEnabled(edit.canFlipFace);
    }
    return menu;
}

int TrackCommandMenu(QWidget* owner, const QPoint& globalPos, const EditOffer& edit, const QStringList& recentFiles)
{
    const std::unique_ptr<QMenu> menu = LoadCommandMenu(owner, edit, recentFiles);
    // The command comes from the item's own trigger, wherever in the sub-menus it sits.
    int chosen = 0;
    // addMenu makes every sub-menu a child of the top-level menu, so findChildren reaches them
    // all. The top level's own actions are only sub-menu entries and separators.
    for (QMenu* popup : menu->findChildren<QMenu*>()) {
        for (QAction* action : popup->actions())
            QObject::connect(action, &QAction::triggered, menu.get(), [&chosen, action] { chosen = action->data().toInt(); });
    }
    menu->exec(globalPos);
    return chosen;
}

} // namespace cmd
