// The command menu (menu 133): the pop-up "&Main" that opens wherever the user right-clicks in
// the main window. It holds no state; it is built afresh for every use.
#pragma once

#include <QPoint>
#include <QStringList>
#include <memory>
#include <string>

class QMenu;
class QWidget;

namespace cmd {

inline constexpr int ID_FILE_NEW = 32775;
inline constexpr int ID_FILE_OPEN = 32772;
inline constexpr int ID_FILE_SAVE = 32773;
inline constexpr int ID_SET_TO_FRAME = 32791;
inline constexpr int ID_POINT_SPACING = 32776;
inline constexpr int ID_POINT_COLOR = 32781;
inline constexpr int ID_BRUSHES = 32792;
inline constexpr int ID_MATERIALS_EDIT = 32778;
inline constexpr int ID_SET_PICTURE = 32786;
inline constexpr int ID_SET_PICTURE_WITH_GRID = 32788;
inline constexpr int ID_SET_GRID = 32787;
inline constexpr int ID_FRAME_MODEL = 32793;
inline constexpr int ID_ABOUT = 32790;
inline constexpr int ID_EXIT = 32774;
inline constexpr int ID_EDIT_UNDO = 32794;
inline constexpr int ID_EDIT_REDO = 32795;
inline constexpr int ID_EDIT_SNAP = 32796;
inline constexpr int ID_EDIT_SHOW_BACK_FACES = 32797;
inline constexpr int ID_EDIT_FLIP_FACE = 32798;
// "Open &Recent": file k of the list (newest first) is ID_FILE_RECENT_FIRST + k.
inline constexpr int ID_FILE_RECENT_FIRST = 32800;
inline constexpr int kRecentFileItems = 12;
inline constexpr int ID_FILE_RECENT_LAST = ID_FILE_RECENT_FIRST + kRecentFileItems - 1;

// What the Edit sub-menu offers: the names of the steps Undo and Redo would take ("" for none:
// the item is disabled).
struct EditOffer {
    std::string undo;
    std::string redo;
    bool snap = false;          // the "Snap" item is checked
    bool showBackFaces = true;  // the "Show Back Faces" item is checked
    bool canFlipFace = false;   // a face row is chosen on the faces page: "Flip Face" is enabled
};

// The pop-up of menu 133 with its sub-menus; each item carries its command ID as data. "Open
// &Recent" follows "&File": `recentFiles` (the first kRecentFileItems, newest first) as "&1 PATH",
// "&2 PATH", ..., "1&0 PATH", or one disabled "No Recent Files". "&Edit" comes next: "&Undo
// <step>" (Ctrl+Alt+Z) and "&Redo <step>" (Ctrl+Y), then the check items "Snap" (points placed
// snapped; Shift does the other) and "Show Back Faces", and "Flip Face" (the faces page's chosen
// face).
std::unique_ptr<QMenu> LoadCommandMenu(QWidget* parent, const EditOffer& edit = {}, const QStringList& recentFiles = {});

// Shows the menu at `globalPos` and returns the chosen command, or 0 when it was dismissed.
int TrackCommandMenu(QWidget* owner, const QPoint& globalPos, const EditOffer& edit = {},
                     const QStringList& recentFiles = {});

} // namespace cmd
