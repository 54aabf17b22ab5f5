// The main window (template 102): the 3D view in the top-left 350 x 350 pixels, the panel host to
// its right and the status area below. It owns the model, the render host and the panel host for
// the whole run; the pages reach it as the parent of their parent.
#pragma once

#include "app/CommandMenu.h"
#include "app/KeptSettings.h"
#include "app/RecentFiles.h"
#include "app/StatusReadouts.h"
#include "app/ViewMouse.h"
#include "edit/EditController.h"
#include "model/ModelStore.h"
#include "view/LoopContext.h"
#include "ui_VelmoraDlg.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CClipTexture;
class CFacePtGrpDlg;
class CRecoveryCopies;
class CSceneView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
namespace ui {
class SystemMenu;
}

class CVelmoraDlg : public QDialog {
    Q_OBJECT

public:
    // A main window whose render host (and the material editor's) runs its frame loop in `loops`.
    explicit CVelmoraDlg(view::LoopContext& loops, QWidget* parent = nullptr);
    ~CVelmoraDlg() override;

    view::LoopContext& Loops() const { return m_loops; }

    // Sets the quit flag, posts a quit message and lets the panel host release its tab wrapper.
    // Runs on OK, Cancel and the close box, and once more after a modal run that ended with 1 or 2;
    // the second run releases nothing twice.
    void DestroyStep();
    int DestroyStepRuns() const { return m_destroyStepRuns; }

    // Runs a system-menu command: the About box for IDM_ABOUTBOX, the default handling otherwise.
    void OnSysCommand(int command);
    ui::SystemMenu* SystemMenu() const { return m_systemMenu; }

    // Status-area buttons (connected to 1059, 1060, 1061, 1065, 1096 and 1097).
    void OnDraw();
    void OnSelect();
    void OnSetSelGroup();
    void OnSetGroup();
    void OnSymX();
    void OnSymY();

    // Runs a command of the command menu (its IDs are in CommandMenu.h).
    void OnCommand(int command);
    CEditController& Editor() { return m_editor; }

    // Renders one frame of the 3D view once it is up; false while there is none.
    bool RenderFrame();
    // What the command menu's "&Edit" sub-menu shows: the steps, the check items, Flip Face.
    cmd::EditOffer EditMenuOffer() const;
    // A file named on the command line, opened once the scene is up.
    void SetStartupFile(const QString& path) { m_startupFile = path; }
    const QString& StartupFile() const { return m_startupFile; }
    // The file named at start (or the recovery offer) has been dealt with, opened or not.
    bool StartupOver() const { return m_startupOver; }
    // The file named at start could not be opened (the message said why).
    bool StartupFailed() const { return m_startupFailed; }

    // The file commands (FileCommands.cpp). OpenFile opens `path` as the open dialog's filter
    // `filter` would (1 by its suffix: .x, OBJ and the libassimp kinds (files/ModelImport.h), else
    // an object file; 2 DirectX file; 3 object file); a failure is told in a message box and
    // changes nothing. SaveFile writes as the save dialog's filter (1, 2 object file, 3 text,
    // 4 binary DirectX); a failure is told and keeps the old file.
    // An open that takes longer than SetOpenProgressDelay (half a second) shows its progress in
    // a window whose Cancel stops it; a cancelled open changes nothing and tells nothing.
    // The frames and meshes an object file's model keeps beside it, in a DirectX file of their own
    // (a recovery copy's), and the folder their textures are looked for in.
    struct KeptScenesFile {
        QString path;
        QString textureFolder;
    };
    bool OpenFile(const QString& path, int filter, const KeptScenesFile& kept = {});
    bool SaveFile(const QString& path, int filter);
    void SetOpenProgressDelay(int ms) { m_openProgressDelayMs = ms; }

    // Unsaved work (UnsavedWork.cpp). The open file: its name is in the title ("Untitled" before
    // the first save), which marks unsaved changes.
    QString DocumentName() const;
    QString DocumentPath() const { return QString::fromStdString(m_editor.DocumentPath()); }
    // Before New, Open or the end: Save, Discard or Cancel when the model has unsaved changes.
    // True when the action may go on (nothing unsaved, a save that worked, or Discard).
    bool MaySetWorkAside();
    // The start offers the recovery copies that ended instances left (the application does;
    // tests and the screenshot do not unless asked). Call before the first paint.
    void SetOfferRecovery(bool offer) { m_offerRecovery = offer; }
    // Offers each abandoned recovery copy; true when one was recovered as the model.
    bool OfferRecovery();
    // Writes a recovery copy now when there are changes since the last one (the timer's work).
    // A copy that could not be written is told once in the status area and tried again on the
    // next tick.
    void WriteRecoveryCopy();
    // The note at the foot of the status area ("" when none): that the recovery copy could not
    // be written, or what an export left out.
    QString StatusNote() const;
    CRecoveryCopies* Recovery() const { return m_recovery.get(); }
    // OK and Cancel of the status area.
    void OnOkButton();
    void OnCancelButton();
    // Settings that stay (app/KeptSettings.h) and the recent files: with `remember`, the window
    // takes the kept settings now (the camera's at the first paint), adds files to the kept list
    // of recent files and the desktop's, and file dialogs remember their folders. The application
    // does; tests and command lines do not unless asked. KeepSettings writes them back (the end
    // of the application's run).
    void SetRemembers(bool remember);
    bool Remembers() const { return m_remembers; }
    void KeepSettings() const;
    const CRecentFiles& RecentFiles() const { return m_recent; }
    // "Open &Recent": file `index` of the list (newest first). A file no longer there is taken off
    // the list with a message; otherwise Save, Discard or Cancel first, as Open.
    void OnOpenRecent(int index);
    // Where the file dialogs start: the folder of the last file opened or saved.
    QString m_lastFolder;
    int m_openProgressDelayMs = 500;

    // Members, in the order the window builds them.
    view::LoopContext& m_loops;             // what the frame loops share, the application's
    bool m_firstPaint = false;              // set on the first paint, before the first-time set-up
    std::unique_ptr<CSceneView> m_view;     // the render host, made on the first paint
    CFacePtGrpDlg* m_panels = nullptr;      // the panel host, made on the first paint
    QPointer<QWidget> m_nudgePanel;         // the point nudge panel that Select opened last
    bool m_buttonDown = false;              // left button pressed inside the view
    ModelStore m_model;                     // the model: counts, stores, materials, edit mode
    CStatusReadouts m_statusReadouts{this}; // the status area, for the keyboard and the controller
    CEditController m_editor{m_model, &m_statusReadouts}; // every change of the model goes here
    std::unique_ptr<CClipTexture> m_pointColour; // the process-wide point-colour object
    QLabel* m_mouseZ = nullptr;             // 1002
    QLabel* m_mouseY = nullptr;             // 1003
    QLabel* m_mouseX = nullptr;             // 1001
    QLabel* m_pointSwatch = nullptr;        // 1000
    QIcon m_icon;

    // The mouse in the 3D view (MouseHandlers.cpp); positions in client pixels.
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp();
    void OnCaptureChanged();
    // Held mouse position, last copy-drag point, view cursor and the "Point:" readout's flash.
    CViewMouse m_viewMouse{this, PointReadoutSink(), [this] { OnCaptureChanged(); }};

    // The keyboard was taken from the view (activation lost, a dialog or menu opened): held keys
    // are let go and the camera stops, as their releases would have done.
    void ReleaseHeldKeys();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Keeps the dialog keys (Enter, Space, Escape, arrows, Tab) from pressing or moving between
    // the window's buttons, and lets held keys go when a menu pops up or closes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPointFlash::TextSink PointReadoutSink();
    bool m_orbiting = false;  // middle button pressed inside the view
    QPoint m_orbitFrom;       // where the last orbit step of the drag ended
    int m_wheelRest = 0;      // wheel turn short of a whole notch

public slots:
    void accept() override; // OK
    void reject() override; // Cancel and the close box

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The close box: Save, Discard or Cancel first when there are unsaved changes.
    void closeEvent(QCloseEvent* event) override;
    // A file dropped on the window is opened (FileCommands.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnInitDialog();
    void FirstTimeSetUp();
    void CreateListColumns();
    void RunFrameLoop();
    void PaintIcon();
    void ConnectButtons();
    void OnNew();
    void OnOpen();
    // The save dialog and the save; false when cancelled or failed.
    bool OnSave();
    void OnSetToFrame();
    // The one local file a drop carries, or empty.
    static QString DroppedFile(const QMimeData* data);
public:
    // Opens a file dropped on the window: Save, Discard or Cancel first, as Open does.
    void OpenDroppedFile(const QString& path);
private:
    // Opens the file named on the command line once the scene is built (retried until then).
    void OpenStartupFile(int triesLeft = 50);
    void OnPointSpacing();
    void OnPointColor();
    void OnSetPicture(bool withGrid);
    void OnSetGrid();
    // Puts a picture chosen by the user on the grid mesh; false when none was put there.
    bool PutPictureOnGrid();
    // A new wire grid in the grid frame, named "grid", that picking then uses.
    void AddNewGrid();

    void StartUnsavedWorkTracking();
    void EndUnsavedWorkTracking();
    void UpdateTitle();
    // The work is in `path` now (opened or saved there): the title names it, no unsaved changes.
    void WorkNowIn(const QString& path);

    // Shows (or, with an empty text, clears) the note at the foot of the status area.
    void ShowStatusNote(const QString& text);
    bool m_recoveryFailed = false; // the note tells that the recovery copy could not be written

    Ui::VelmoraDlg m_form;
    QLabel* m_statusNote = nullptr;
    // The status area's texts as a fresh window shows them; New puts them back.
    std::vector<std::pair<QLabel*, QString>> m_startTexts;
    std::unique_ptr<CRecoveryCopies> m_recovery;
    QTimer m_autosaveTimer;
    bool m_changedSinceCopy = false;
    bool m_offerRecovery = false;
    ui::SystemMenu* m_systemMenu = nullptr;
    int m_destroyStepRuns = 0;
    QString m_startupFile;
    bool m_startupOver = false;
    bool m_startupFailed = false;
    bool m_remembers = false;
    KeptSettings m_startSettings;
    CRecentFiles m_recent;
};
