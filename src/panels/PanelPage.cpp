/*
 * Pages start hidden; Editor reaches the controller only through a CFacePtGrpDlg parent, else
 * nullptr.
 */
#include "panels/PanelPage.h"

#include "panels/FacePtGrpDlg.h"

CPanelPage::CPanelPage(QWidget* host)
    : QWidget(host)
{
    hide();
}

CEditController* CPanelPage::Editor() const
{
    const auto* host = qobject_cast<const CFacePtGrpDlg*>(parentWidget());
    return host ? host->Editor() : nullptr;
}
