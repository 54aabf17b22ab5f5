// Face building on the groups page: the "Auto Face", "Set As Face" and "Undo" buttons. The
// model changes are the edit controller's; this connects the buttons, reads Group 1, Group 2 and
// Last To First from the page, and tells the user why a run was refused.
#pragma once

#include <QObject>

class CGroupCtrl;
class QWidget;
enum class FaceBuildStatus;
struct ModelChange;

// The message box, owned by `owner`, that tells the user why faces were not made (none for Built).
void ShowFaceBuildMessage(QWidget* owner, FaceBuildStatus status);

class CFaceBuilding : public QObject {
    Q_OBJECT

public:
    explicit CFaceBuilding(CGroupCtrl* page);

    void OnAutoFace();
    void OnSetAsFace();
    void OnUndo();

private:
    void OnModelChanged(const ModelChange& change);
    void EnableUndo(bool enable);

    CGroupCtrl* m_page;
};
