/*
 * Builds the About box from its form, puts the 32-pixel icon in it and lets OK accept it.
 */
#include "app/AboutDlg.h"

#include "app/AppIcon.h"
#include "platform/ui/DialogTemplate.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    m_form.iconLabel->setPixmap(VelmoraIconPixmap(32));
    connect(m_form.okButton, &QPushButton::clicked, this, &QDialog::accept);
}
