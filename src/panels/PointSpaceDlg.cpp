/*
 * Shows the current point spacing and lets a scroll bar change it, writing each new value as text
 * under its control id. Nothing reaches the edit controller until OK, so Cancel leaves the
 * controller as it was.
 */
#include "panels/PointSpaceDlg.h"

#include "edit/EditController.h"
#include "panels/ControlIds.h"
#include "panels/Scroll.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

namespace {

constexpr int kSpacingText = idc::spacing::kValueText;

} // namespace

CPointSpaceDlg::CPointSpaceDlg(QWidget* owner, CEditController& editor)
    : QDialog(owner)
    , m_editor(editor)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    connect(m_form.okButton, &QPushButton::clicked, this, &CPointSpaceDlg::accept);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &CPointSpaceDlg::reject);

    m_maximum = 10000;
    m_spacing = editor.PointSpacing();
    m_position = editor.SpacingSliderPos();
    ui::SetControlText(this, kSpacingText, QString::asprintf("%.6f", double(m_spacing)));
    m_bar = m_form.separationBar;
    FollowScrollRule(m_bar, m_maximum, [this](int position) { OnScroll(position); });
    // setValue raises no scroll action, so the text keeps the controller's own spacing rather than
    // one worked out from the position.
    m_bar->setValue(m_position);
}

void CPointSpaceDlg::OnScroll(int position)
{
    m_position = position;
    // Position 1 gives 0, which stops drawing once confirmed.
    m_spacing = float(position) * 0.002f - 0.002f;
    ui::SetControlText(this, kSpacingText, QString::asprintf("%.6f", double(m_spacing)));
}

void CPointSpaceDlg::accept()
{
    m_editor.SetPointSpacing(m_spacing, m_position);
    QDialog::accept();
}
