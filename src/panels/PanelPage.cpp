#include "panels/PanelPage.h"

#include "app/VelmoraDlg.h"

CPanelPage::CPanelPage(QWidget* host)
    : QWidget(host)
{
    hide();
}

CVelmoraDlg* CPanelPage::MainWindow() const
{
    QWidget* host = parentWidget();
    return host ? qobject_cast<CVelmoraDlg*>(host->parentWidget()) : nullptr;
}
