// The scroll-bar stepping rule, the point spacing dialog and the point nudge panel.
#include "app/VelmoraDlg.h"
#include "edit/Picking.h"
#include "panels/ControlIds.h"
#include "panels/PointSpaceDlg.h"
#include "panels/PointsMoveButtonCtrl.h"
#include "panels/Scroll.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ScrollStep, MovesOnePositionPerRequestAndStaysInRange)
{
    // Each case gives a scroll code, a thumb position, the current position and the expected
    // result, all against a maximum of 10000.
    struct Case {
        int code, thumb, current, expected;
    };
    const Case cases[] = {
        { SB_LINERIGHT, 0, 150, 151 }, { SB_PAGERIGHT, 0, 150, 151 }, { SB_RIGHT, 0, 150, 151 },
        { SB_LINELEFT, 0, 150, 149 }, { SB_PAGELEFT, 0, 150, 149 }, { SB_LEFT, 0, 150, 149 },
        { SB_THUMBTRACK, 4321, 150, 4321 }, { SB_THUMBPOSITION, 77, 150, 77 },
        { SB_ENDSCROLL, 999, 150, 150 },
        { SB_LINELEFT, 0, 1, 1 },          // never below 1
        { SB_THUMBTRACK, 0, 150, 1 },      // the far left is position 1
        { SB_LINERIGHT, 0, 10000, 10000 }, // never above the maximum
        { SB_THUMBTRACK, 20000, 5, 10000 },
    };
    // Line and page requests and the left and right end codes all move exactly one position; the
    // thumb codes take the thumb position clamped to 1 to 10000, so a thumb at 20000 gives 10000
    // and a thumb at 0 gives 1; end-scroll keeps the current position.
    for (const Case& c : cases)
        EXPECT_EQ(ScrollStep(c.code, c.thumb, c.current, 10000), c.expected) << c.code << " from " << c.current;
}

TEST(PointSpacing, StartsFromTheWindowsSpacingAndOkWritesItBack)
{
    CVelmoraDlg window{ TestLoops() };
    CPointSpaceDlg dialog(&window, window.Editor());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Point Spacing"));
    EXPECT_EQ(ui::TemplateId(&dialog), 135);
    // The text shows the window's spacing, 0.3, while the bar shows its stored position of 150;
    // the two are tied by the formula only once the bar moves.
    EXPECT_EQ(ui::ControlText(&dialog, idc::spacing::kValueText), QStringLiteral("0.300000"));
    EXPECT_EQ(dialog.m_bar, ui::FindControl(&dialog, idc::spacing::kBar));
    EXPECT_EQ(dialog.m_bar->value(), 150);
    EXPECT_EQ(dialog.m_bar->maximum(), 10000);

    // The first scroll recomputes the spacing from the position: a page request moves by one.
    dialog.m_bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dialog.m_bar->value(), 149);
    EXPECT_EQ(ui::ControlText(&dialog, idc::spacing::kValueText), QStringLiteral("0.296000"));
    dialog.m_bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ui::ControlText(&dialog, idc::spacing::kValueText), QStringLiteral("0.298000"));

    // Accepting writes both the spacing and the bar position to the model and refreshes the main
    // window's spacing label.
    dialog.accept();
    EXPECT_FLOAT_EQ(window.m_model.pointSpacing, 150 * 0.002f - 0.002f);
    EXPECT_EQ(window.m_model.spacingSliderPos, 150);
    EXPECT_EQ(ui::ControlText(&window, idc::kSpacingText), QStringLiteral("Spacing: 0.298000"));
}

TEST(PointSpacing, PositionOneGivesZeroAndCancelKeepsThePreviousSpacing)
{
    CVelmoraDlg window{ TestLoops() };
    {
        CPointSpaceDlg dialog(&window, window.Editor());
        // Dragging to the far left gives position 1, and 1 × 0.002 − 0.002 = 0.
        dialog.m_bar->setSliderPosition(0); // dragged to the far left
        EXPECT_EQ(dialog.m_bar->value(), 1);
        EXPECT_EQ(ui::ControlText(&dialog, idc::spacing::kValueText), QStringLiteral("0.000000"));
        dialog.reject();
    }
    EXPECT_FLOAT_EQ(window.m_model.pointSpacing, 0.3f);
    EXPECT_EQ(window.m_model.spacingSliderPos, 150);
    EXPECT_EQ(ui::ControlText(&window, idc::kSpacingText), QStringLiteral("Spacing: 0.300000"));

    CPointSpaceDlg dialog(&window, window.Editor());
    dialog.m_bar->setSliderPosition(0);
    // Accepting at position 1 stores a spacing of zero, the value that stops drawing in the flow
    // test.
    dialog.accept();
    EXPECT_FLOAT_EQ(window.m_model.pointSpacing, 0.0f);
    EXPECT_EQ(window.m_model.spacingSliderPos, 1);
}

// A nudge panel in a main window whose final mesh has points 0 and 1 and the marker of point 1.
struct NudgePanel : ::testing::Test {
    CVelmoraDlg window{ TestLoops() };
    CPointsMoveButtonCtrl* panel = new CPointsMoveButtonCtrl(&window, window.Editor());
    std::shared_ptr<rm::MeshBuilder> marker = rm::MeshBuilder::Create();

    NudgePanel()
    {
        // The window's view is replaced with a fresh one whose final mesh holds only point 0 at
        // (0, 0, 0) and point 1 at (1, 2, 3).
        window.m_view = std::make_unique<CSceneView>(TestLoops());
        window.m_view->SetFinalMesh(rm::MeshBuilder::Create());
        window.m_view->FinalMesh()->AddVertex(0, 0, 0);
        window.m_view->FinalMesh()->AddVertex(1, 2, 3);
        // MarkAsPoint receives the marker and point index 1; the nudge test then expects the
        // marker's vertices and point 1 to move together.
        for (const rm::Vector& v : { rm::Vector{ 1.5f, 2.5f, 2.5f }, rm::Vector{ 0.5f, 2.5f, 2.5f },
                 rm::Vector{ 1, 2, 3.5f }, rm::Vector{ 1, 1.5f, 2.5f } })
            marker->AddVertex(v.x, v.y, v.z);
        MarkAsPoint(*marker, 1);
    }

    void Click(int id) { QTest::mouseClick(ui::FindControl(panel, id), Qt::LeftButton); }
};

TEST_F(NudgePanel, StartsWithItsStepAndTheRuleOfItsBar)
{
    EXPECT_EQ(ui::TemplateId(panel), 142);
    EXPECT_FLOAT_EQ(panel->m_step, 0.05f);
    EXPECT_EQ(ui::ControlText(panel, idc::nudge::kStepText), QStringLiteral("Dist: 0.050000"));
    // The panel is found through the window rather than through the panel pointer, because the
    // window is its parent.
    EXPECT_EQ(ui::ControlText(window.findChild<CPointsMoveButtonCtrl*>(), idc::nudge::kBoxLabel), QStringLiteral("Multi-point Box"));
    auto* bar = ui::FindControlAs<QScrollBar>(panel, idc::nudge::kStepBar);
    ASSERT_NE(bar, nullptr);
    // Bar position 5000 at 0.00001 per position gives the starting step of 0.05; positions 1 and
    // 10000 give 0.00001 and 0.1.
    EXPECT_EQ(bar->value(), 5000);
    bar->setSliderPosition(0);
    EXPECT_EQ(ui::ControlText(panel, idc::nudge::kStepText), QStringLiteral("Dist: 0.000010"));
    bar->setSliderPosition(10000);
    EXPECT_EQ(ui::ControlText(panel, idc::nudge::kStepText), QStringLiteral("Dist: 0.100000"));
    // The note is matched exactly, double spaces included, against every label in the panel.
    const auto notes = panel->findChildren<QLabel*>();
    const bool hasNote = std::any_of(notes.begin(), notes.end(), [](const QLabel* label) {
        return label->text()
            == QStringLiteral("These buttons move a selected  point.  Only move points you will not need to copy");
    });
    EXPECT_TRUE(hasNote);
}

TEST_F(NudgePanel, MovesTheSelectedMarkerItsVertexAndItsRow)
{
    panel->show();
    Click(idc::nudge::kPlusX); // X+ without a selected marker: nothing
    rm::Vector p;
    window.m_view->FinalMesh()->GetVertex(1, p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);

    // With the marker selected, two X+ clicks and one Y- click at the 0.05 step give x = 1 + 0.1 =
    // 1.1 and y = 2 − 0.05 = 1.95, while z is untouched.
    window.m_model.selectedMarker = marker;
    Click(idc::nudge::kPlusX);
    Click(idc::nudge::kPlusX);
    Click(idc::nudge::kMinusY); // Y-
    window.m_view->FinalMesh()->GetVertex(1, p);
    EXPECT_NEAR(p.x, 1.1f, 1e-6);
    EXPECT_NEAR(p.y, 1.95f, 1e-6);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // Marker vertex 2 started at (1, 2, 3.5), so it shows the same x shift while its z stays.
    marker->GetVertex(2, p);
    EXPECT_NEAR(p.x, 1.1f, 1e-6);
    EXPECT_NEAR(p.z, 3.5f, 1e-6);
    window.m_view->FinalMesh()->GetVertex(0, p);
    EXPECT_FLOAT_EQ(p.x, 0.0f); // other points stay
    EXPECT_EQ(window.m_model.pointStore.count, 0); // the store keeps its old coordinates
}

TEST_F(NudgePanel, CancelOnlyHidesThePanel)
{
    panel->show();
    // Clicking control 2 hides the panel without destroying it: the window still has one panel
    // child.
    Click(2);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window.findChildren<CPointsMoveButtonCtrl*>().size(), 1);
}

} // namespace
