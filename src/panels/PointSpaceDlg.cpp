#include "panels/PointSpaceDlg.h"

#include "app/ControlIds.h"
#include "app/VelmoraDlg.h"
#include "panels/Scroll.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

namespace {

constexpr int kSpacingText = 1017;

} // namespace

CPointSpaceDlg::CPointSpaceDlg(CVelmoraDlg& owner)
    : QDialog(&owner)
    , m_owner(owner)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    connect(m_form.okButton, &QPushButton::clicked, this, &CPointSpaceDlg::accept);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &CPointSpaceDlg::reject);

    m_maximum = 10000;
    m_spacing = owner.m_model.pointSpacing;
    m_position = owner.m_model.spacingSliderPos;
    ui::SetControlText(this, kSpacingText, QString::asprintf("%.6f", double(m_spacing)));
    m_bar = m_form.separationBar;
    FollowScrollRule(m_bar, m_maximum, [this](int position) { OnScroll(position); });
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
    m_owner.m_model.pointSpacing = m_spacing;
    m_owner.m_model.spacingSliderPos = m_position;
    ui::SetControlText(&m_owner, idc::kSpacingText, QString::asprintf("Spacing: %.6f", double(m_spacing)));
    QDialog::accept();
}
