#include "app/VelmoraDlg.h"

#include "app/RecoveryCopies.h"

#include "app/AboutDlg.h"
#include "app/AppIcon.h"
#include "panels/ControlIds.h"
#include "app/Resources.h"
#include "model/ClipTexture.h"
#include "model/StartValues.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/ObjectCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ProgramSettings.h"
#include "platform/ui/SystemMenu.h"
#include "view/Keyboard.h"
#include "view/SceneView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <initializer_list>
#include <utility>

namespace {

using start::kGridDistance;
using start::kOneDegree;
using start::kPresetView;
using start::kViewSpacing;

// The panel host lies to the right of the view, 328 pixels high.
constexpr int kPanelLeft = 344;
constexpr int kPanelBottom = 328;

using Column = std::pair<const char*, int>; // heading, width in pixels

void MakeColumns(ui::ReportList* list, std::initializer_list<Column> columns)
{
    int index = 0;
    for (const auto& [heading, width] : columns)
        ui::InsertColumn(list, index++, QString::fromLatin1(heading), width);
}

} // namespace

CVelmoraDlg::CVelmoraDlg(view::LoopContext& loops, QWidget* parent)
    : QDialog(parent)
    , m_loops(loops)
    , m_icon(VelmoraIcon())
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    // A window of its own (so it has a taskbar entry) with caption, system menu and close box; no
    // minimise or maximise boxes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    m_editor.SetViewSource([this] { return m_view.get(); });
    m_statusReadouts.AttachEditor(&m_editor);
    ConnectButtons();
    setAcceptDrops(true); // a model file dropped on the window is opened
    // The keyboard belongs to the view: the window's buttons take no focus, so no key reaches
    // them (OK stays the template's default button, but Enter is not passed on to it); a click in
    // the view gives the window the focus.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::ClickFocus);
    qApp->installEventFilter(this);
    OnInitDialog();
    StartUnsavedWorkTracking();
}

CVelmoraDlg::~CVelmoraDlg()
{
    EndUnsavedWorkTracking();
    if (PointColourObject() == m_pointColour.get())
        SetPointColourObject(nullptr);
}

void CVelmoraDlg::OnInitDialog()
{
    // 1. The four bound statics.
    m_mouseZ = ui::FindControlAs<QLabel>(this, idc::kMouseZ);
    m_mouseY = ui::FindControlAs<QLabel>(this, idc::kMouseY);
    m_mouseX = ui::FindControlAs<QLabel>(this, idc::kMouseX);
    m_pointSwatch = ui::FindControlAs<QLabel>(this, idc::kPointSwatch);

    // 2. The system menu, with the About box after a separator.
    m_systemMenu = new ui::SystemMenu(this, [this](int command) { OnSysCommand(command); });
    const QString about = res::LoadString(res::IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        m_systemMenu->AppendSeparator();
        m_systemMenu->AppendCommand(res::IDM_ABOUTBOX, about);
    }

    // 3. Big and small icon.
    setWindowIcon(m_icon);

    // 4. Flags and counts; with them the model's other start values (spacing 0.3, slider at 150,
    // last placed point at the origin, draw mode, no front or back material).
    m_firstPaint = false;
    m_buttonDown = false;
    m_model.setDialogStartValues();

    // 5. The point-colour object, painting the point swatch at the screen's depth.
    m_pointColour = std::make_unique<CClipTexture>();
    m_editor.AttachPointColour(m_pointColour.get());
    m_pointColour->attachSwatch(m_pointSwatch, SwatchDepth(m_pointSwatch));
    SetPointColourObject(m_pointColour.get());

    // 6, 7.
    ui::SetControlText(this, idc::kSpacingText, QString::asprintf("Spacing: %.6f", double(m_model.pointSpacing)));

    // 8.
    ui::EnableControl(this, idc::kSetSelGroupButton, false);
}

void CVelmoraDlg::SetRemembers(bool remember)
{
    m_remembers = remember;
    ui::SetRememberFolders(remember);
    m_recent = CRecentFiles(remember);
    if (!remember)
        return;
    m_startSettings = ReadKeptSettings(*ui::ProgramSettings());
    m_editor.SetPointSpacing(m_startSettings.pointSpacing, m_startSettings.spacingSliderPos);
    m_editor.SetHistoryLimits(m_startSettings.historySteps, m_startSettings.historyBytes);
    m_editor.SetSnapping(m_startSettings.snapping);
    if (m_view)
        m_view->SetShowBackFaces(m_startSettings.showBackFaces);
    // Where the window was, when that place is still on a screen (its title bar reachable).
    if (m_startSettings.windowPosition && QGuiApplication::screenAt(*m_startSettings.windowPosition + QPoint(40, 10)))
        move(*m_startSettings.windowPosition);
}

void CVelmoraDlg::KeepSettings() const
{
    if (!m_remembers)
        return;
    KeptSettings kept = m_startSettings; // the interval and the limits: nothing here changes them
    if (m_view) {
        kept.cameraSpeed = m_view->CameraSpeed();
        kept.rotationStep = m_view->RotationStep();
        kept.showBackFaces = m_view->ShowBackFaces();
    }
    kept.snapping = m_editor.Snapping();
    kept.pointSpacing = m_model.pointSpacing;
    kept.spacingSliderPos = m_model.spacingSliderPos;
    kept.windowPosition = pos();
    WriteKeptSettings(*ui::ProgramSettings(), kept);
}

void CVelmoraDlg::paintEvent(QPaintEvent* event)
{
    if (isMinimized()) {
        PaintIcon();
        return;
    }
    if (!m_firstPaint) {
        m_firstPaint = true;
        FirstTimeSetUp();
    }
    QDialog::paintEvent(event);
}

void CVelmoraDlg::changeEvent(QEvent* event)
{
    // Releases made while another window is active never reach us.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        ReleaseHeldKeys();
    // Coming back from the icon: the whole client area is to be painted again.
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !isMinimized())
            update();
    }
    QDialog::changeEvent(event);
}

void CVelmoraDlg::PaintIcon()
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.fillRect(rect(), palette().window());
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const int x = (width() - iconSize + 1) / 2;
    const int y = (height() - iconSize + 1) / 2;
    m_icon.paint(&painter, QRect(x, y, iconSize, iconSize));
}

void CVelmoraDlg::FirstTimeSetUp()
{
    // 1, 2. The render host and its settings.
    m_view = std::make_unique<CSceneView>(m_loops);
    m_view->SetKeyboardSink(&m_statusReadouts);
    m_view->SetModel(&m_model);
    m_view->SetPanelPlaced(false);
    m_view->SetGridDistance(kGridDistance);
    m_view->SetCameraSpeed(m_startSettings.cameraSpeed);
    m_view->SetShowBackFaces(m_startSettings.showBackFaces);
    ui::SetControlText(this, idc::kSpeedText,
        QString::asprintf("Camera:       Speed:   %.6f", double(m_view->CameraSpeed())));
    m_view->SetRotationStep(m_startSettings.rotationStep);
    ui::SetControlText(this, idc::kRotationStepText,
        QString::asprintf("Camera:       Rotation: %.6f", double(m_view->RotationStep() / kOneDegree)));
    // A point spacing kept from an earlier run is the view's too, as the spacing dialog makes it.
    m_view->SetViewSpacing(m_remembers ? m_model.pointSpacing : kViewSpacing);
    m_view->SetPresetView(kPresetView);
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->text().isEmpty()) // the swatches show pictures, not texts
            m_startTexts.emplace_back(label, label->text());
    }
    m_loops.SetQuitFlag(0);
    m_loops.SetReadyMarker(true);

    // 3. The panel host.
    m_panels = new CFacePtGrpDlg(this, &m_editor);

    // 4. Its placement: from x = 344 to the right edge of the window, 328 high.
    const QRect placement(QPoint(kPanelLeft, 0), QPoint(width() - 1, kPanelBottom - 1));

    // 5. Show and place it, make the list columns, then run the frame loop once this paint is
    // over: the loop must not run nested in the paint.
    if (!m_view->PanelPlaced()) {
        m_view->SetPanelPlaced(true);
        m_panels->show();
        m_panels->setGeometry(placement);
        CreateListColumns();
        setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, this, &CVelmoraDlg::RunFrameLoop);
        QTimer::singleShot(0, this, [this] { OpenStartupFile(); });
    }
}

void CVelmoraDlg::CreateListColumns()
{
    MakeColumns(m_panels->m_points->m_list, { { "V", 30 }, { "X", 100 }, { "Y", 100 }, { "Z", 100 } });
    MakeColumns(m_panels->m_faces->m_list, { { "F", 30 }, { "Mat", 40 }, { "Count", 40 }, { "List", 1050 } });
    MakeColumns(m_panels->m_groups->m_list, { { "G", 30 }, { "Count", 40 }, { "List", 1050 } });
    MakeColumns(m_panels->m_materials->m_list,
        { { "M", 30 }, { "Name", 50 }, { "Red", 50 }, { "Green", 50 }, { "Blue", 50 }, { "Alpha", 50 },
            { "Power", 60 }, { "E Red", 60 }, { "E Green", 60 }, { "E Blue", 60 }, { "S Red", 60 },
            { "S Green", 60 }, { "S Blue", 60 }, { "A Red", 60 }, { "A Green", 60 }, { "A Blue", 60 },
            { "Texture File Name", 1050 } });
    MakeColumns(m_panels->m_objects->m_list, { { "Obj", 30 }, { "Name", 120 }, { "Extra", 1050 } });
}

void CVelmoraDlg::RunFrameLoop()
{
    // Returns only when the program is ending; the window is closed by then.
    m_view->RunFrameLoop(this);
    // 6. Not read any more, but left as a fresh start would have them.
    m_view->SetPresetView(kPresetView);
    m_view->SetHorizontalLock(false);
    m_view->SetVerticalLock(false);
}

void CVelmoraDlg::OnSysCommand(int command)
{
    if (command == res::IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
        return;
    }
    ui::SystemMenu::RunDefault(this, command);
}

void CVelmoraDlg::ReleaseHeldKeys()
{
    ::ReleaseHeldKeys(m_loops, m_view.get());
}

namespace {

// Keys the dialog manager would turn into button presses, focus moves or the end of a dialog.
bool IsDialogKey(const QWidget& receiver, int key)
{
    const bool button = qobject_cast<const QAbstractButton*>(&receiver) != nullptr;
    const bool dialog = qobject_cast<const QDialog*>(&receiver) != nullptr;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    case Qt::Key_Escape:
        return dialog;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return dialog || button;
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return button;
    default:
        return false;
    }
}

} // namespace

bool CVelmoraDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt+Space is the window menu's shortcut; a control that keeps the key from the shortcut
        // (it reaches the control as a key press then) must not keep the menu from opening.
        if (widget->window() == this && event->type() == QEvent::KeyPress && key->key() == Qt::Key_Space
            && key->modifiers() == Qt::AltModifier && m_systemMenu) {
            m_systemMenu->Popup();
            return true;
        }
        // The keyboard commands saw the key at the window already; the buttons must not.
        if (widget->window() == this && IsDialogKey(*widget, key->key()))
            return true;
        break;
    }
    case QEvent::Show:
    case QEvent::Hide:
        // A menu takes the keyboard while it is up.
        if (widget->windowType() == Qt::Popup)
            ReleaseHeldKeys();
        break;
    case QEvent::ChildPolished:
        // The view cursor is the window's; the controls on it keep the arrow unless they have a
        // cursor of their own (an edit field's I-beam). The device's picture lets the mouse
        // through to the window, and so its cursor.
        if (widget == this && static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            auto* child = static_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            if (!child->testAttribute(Qt::WA_SetCursor) && !child->testAttribute(Qt::WA_TransparentForMouseEvents))
                child->setCursor(Qt::ArrowCursor);
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CVelmoraDlg::keyPressEvent(QKeyEvent* event)
{
    // The frame loop dispatches keys directly: Enter and Escape do not press OK or Cancel.
    QWidget::keyPressEvent(event);
}

void CVelmoraDlg::DestroyStep()
{
    ++m_destroyStepRuns;
    if (m_panels)
        m_panels->ReleaseTabWrapper();
    m_loops.SetQuitFlag(1);
    // Dropped when no frame loop runs, so the second run after the modal run is harmless.
    m_loops.PostQuitMessage(0);
}

void CVelmoraDlg::accept()
{
    DestroyStep();
    done(ui::IDOK);
}

void CVelmoraDlg::reject()
{
    DestroyStep();
    done(ui::IDCANCEL);
}
