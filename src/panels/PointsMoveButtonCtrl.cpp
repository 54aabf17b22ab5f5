/*
 * Builds the nudge panel: six axis buttons each move the selected point by the current step along
 * one axis, and a scroll bar sets that step. Clicks go straight to the edit controller, and Cancel
 * only hides the panel.
 */
#include "panels/PointsMoveButtonCtrl.h"

#include "edit/EditController.h"
#include "panels/ControlIds.h"
#include "panels/Scroll.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

#include <QPushButton>

namespace {

constexpr int kStepText = idc::nudge::kStepText;
constexpr int kMaximum = 10000;

} // namespace

CPointsMoveButtonCtrl::CPointsMoveButtonCtrl(QWidget* owner, CEditController& editor)
    : QWidget(owner)
    , m_editor(editor)
{
    ui::SetUpTemplate(m_form, static_cast<QWidget*>(this));
    setAutoFillBackground(true);
    const struct {
        QPushButton* button;
        float x, y, z;
    } moves[] = {
        { m_form.minusXButton, -1, 0, 0 }, { m_form.minusYButton, 0, -1, 0 }, { m_form.minusZButton, 0, 0, -1 },
        { m_form.plusXButton, 1, 0, 0 }, { m_form.plusYButton, 0, 1, 0 }, { m_form.plusZButton, 0, 0, 1 },
    };
    for (const auto& move : moves) {
        // The lambda reads m_step when the button is clicked, so a later bar move applies to the
        // next nudge.
        connect(move.button, &QPushButton::clicked, this,
            [this, move] { Nudge(move.x * m_step, move.y * m_step, move.z * m_step); });
    }
    connect(m_form.cancelButton, &QPushButton::clicked, this, &QWidget::hide);

    FollowScrollRule(m_form.stepBar, kMaximum, [this](int position) { OnScroll(position); });
    // setValue raises no scroll action, so the step is set by hand to match the middle position:
    // 5000 × 0.00001 = 0.05.
    m_form.stepBar->setValue(kMaximum / 2);
    m_step = 0.05f;
    ShowStep();
}

void CPointsMoveButtonCtrl::OnScroll(int position)
{
    // The scroll rule keeps positions within 1 and 10000, so the step runs from 0.00001 to 0.1.
    m_step = float(position) * 0.00001f;
    ShowStep();
}

void CPointsMoveButtonCtrl::ShowStep()
{
    ui::SetControlText(this, kStepText, QString::asprintf("Dist: %.6f", double(m_step)));
}

void CPointsMoveButtonCtrl::Nudge(float dx, float dy, float dz)
{
    // The points page hears of the move from the controller and refreshes the point's row.
    (void)m_editor.NudgeSelectedPoint(dx, dy, dz); // nothing to tell the user when nothing moved
}
