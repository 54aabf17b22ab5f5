/*
 * Builds the modeless move panel from its form, as a top-level window freed on close; Cancel
 * merely closes it.
 */
#include "panels/GroupPositionCtrl.h"

#include "platform/ui/DialogTemplate.h"

#include <QPushButton>

CGroupPositionCtrl::CGroupPositionCtrl(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Window)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &QDialog::close);
}
