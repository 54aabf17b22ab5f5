// The panel host (template 129): a tab control (1002) with the tabs "Points", "Faces", "Groups",
// "Materials", "Objects" and "Extra", and one page per tab but the last. The host only creates,
// places and switches the pages; the editing happens in them.
#pragma once

#include "ui_FacePtGrpDlg.h"

#include <QRect>
#include <QWidget>

class CEditController;
class CPointCtrl;
class CFacesCtrl;
class CGroupCtrl;
class CMaterialCtrl;
class CObjectCtrl;
class QTabWidget;

class CFacePtGrpDlg : public QWidget {
    Q_OBJECT

public:
    // Page position in the host's client area: 20 and 45 in from the tab control's client origin.
    static constexpr QRect kPageRect{ 20, 45, 345, 255 };
    static constexpr int kExtraTab = 5;

    // `editor` is the edit controller the pages work through (none in a host on its own); the
    // host lists what it reports as changed.
    explicit CFacePtGrpDlg(QWidget* mainWindow, CEditController* editor = nullptr);

    CEditController* Editor() const { return m_editor; }

    // Forgets the tab control (the control itself stays, but no longer switches pages); the main
    // window calls this when it tears its panels down. Harmless when called again.
    void ReleaseTabWrapper();

    QTabWidget* m_tab = nullptr;        // 1002, unset after ReleaseTabWrapper
    CPointCtrl* m_points = nullptr;     // tab 0
    CFacesCtrl* m_faces = nullptr;      // tab 1
    CGroupCtrl* m_groups = nullptr;     // tab 2
    CMaterialCtrl* m_materials = nullptr; // tab 3
    CObjectCtrl* m_objects = nullptr;   // tab 4

private:
    void OnInitDialog();
    void OnTabSelChange(int index);
    void ShowPage(QWidget* page);
    void OnModelChanged(const struct ModelChange& change);

    CEditController* m_editor = nullptr;

    Ui::FacePtGrpDlg m_form;
};
