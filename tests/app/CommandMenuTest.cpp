// The command menu: its entries, and what its commands do to the window, the model and the scene.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "model/ClipTexture.h"
#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_app::RunWithScene;
using testing_app::When;
using testing_app::WhenModalOpens;

namespace {

// Loads the menu with no parent and flattens it into one string per top-level entry. A separator
// becomes "-", and any other entry gives its caption followed by each sub-menu item's text and the
// command ID held in its data. The inner loop does not skip separators, so an item with empty text
// and no ID shows as " =0".
TEST(CommandMenu, HoldsTheEntriesOfMenu133InOrder)
{
    const auto menu = cmd::LoadCommandMenu(nullptr);
    // Sub-menu caption (empty for a separator), then its items as "caption=ID".
    std::vector<std::string> entries;
    for (const QAction* entry : menu->actions()) {
        if (entry->isSeparator()) {
            entries.push_back("-");
            continue;
        }
        std::string line = entry->text().toStdString() + ":";
        // Each entry that is not a separator is expected to carry a sub-menu. An item whose data
        // is empty reads as 0 through toInt().
        for (const QAction* item : entry->menu()->actions())
            line += " " + item->text().toStdString() + "=" + std::to_string(item->data().toInt());
        entries.push_back(line);
    }
    const std::vector<std::string> expected{
        "&File: _New=32775 &Open ...=32772 &Save ...=32773",
        "Open &Recent: No Recent Files=0",
        "&Edit: &Undo\tCtrl+Alt+Z=32794 &Redo\tCtrl+Y=32795 =0 Snap=32796 Show Back Faces=32797 Flip Face=32798",
        "-",
        "Frames: Set To Frame=32791 Frame the Model=32793",
        "&Controls: Point Spacing...=32776 Point Color...=32781 Brushes=32792",
        "Materials: &Edit=32778",
        "Grid: Set Picture=32786 Set Picture with Grid=32788 Set Grid=32787",
        "-",
        "Help: About..=32790",
        "-",
        "E&xit: E&xit=32774",
    };
    EXPECT_EQ(entries, expected);
}

// The action of `command` in the open command menu.
QAction* FindCommand(QMenu* menu, int command)
{
    for (QMenu* popup : menu->findChildren<QMenu*>()) {
        for (QAction* action : popup->actions()) {
            if (!action->isSeparator() && action->data().toInt() == command)
                return action;
        }
    }
    return nullptr;
}

// Right-clicks at `pos` in the window and chooses `command` (0: dismisses the menu).
void ChooseFromMenu(CVelmoraDlg& window, QPoint pos, int command, bool* menuOpened)
{
    // The check and the answer are set up before the click, so they can act while the popup is
    // showing. The check waits until the active popup is a QMenu.
    When(&window, [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [=] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            *menuOpened = true;
            if (QAction* action = FindCommand(menu, command))
                action->trigger();
            // Closed whether or not an action was triggered, so the menu never stays open. With no
            // match, this close alone is the dismissal.
            menu->close();
        },
        [] {});
    // `pos` is in window coordinates. The click goes to the window handle rather than to a child
    // widget, so the window's own context-menu handling decides what opens.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, pos);
}

// Exit from the context menu must end the run with result 1, the same result Ok gives, and the
// destroy steps must have run twice.
TEST(CommandMenu, RightClickInTheViewThenExitClosesLikeOk)
{
    CVelmoraDlg window{ TestLoops() };
    bool opened = false;
    const int result = RunWithScene(window, [&] { ChooseFromMenu(window, QPoint(120, 150), cmd::ID_EXIT, &opened); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(window.DestroyStepRuns(), 2);
}

TEST(CommandMenu, DismissingItChangesNothing)
{
    CVelmoraDlg window{ TestLoops() };
    bool opened = false;
    bool stillOpen = false;
    std::uint64_t framesBefore = 0;
    std::uint64_t framesAfter = 0;
    // The frame count is read on both sides of the menu. A rise shows that the view went on
    // rendering after a right-click in the status area that chose nothing.
    RunWithScene(window, [&] {
        framesBefore = window.m_view->FramesRendered();
        ChooseFromMenu(window, QPoint(500, 400), 0, &opened); // in the status area
        framesAfter = window.m_view->FramesRendered();
        // A dismissal must leave the window visible with no destroy step run. The test then closes
        // it itself with accept().
        stillOpen = window.isVisible() && window.DestroyStepRuns() == 0;
        window.accept();
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(stillOpen);
    EXPECT_GT(framesAfter, framesBefore); // the view was rendered after the menu
    EXPECT_EQ(window.m_model.pointCount(), 0u);
}

TEST(CommandMenu, NewEmptiesTheModelAndKeepsTheWindow)
{
    CVelmoraDlg window{ TestLoops() };
    bool stillOpen = false;
    // A point is recorded and a vertex added first, so that the empty counts afterwards show that
    // New cleared them. The window must still be open with no destroy step run.
    RunWithScene(window, [&] {
        ASSERT_TRUE(window.m_model.recordPlacedPoint(Vector{ 1, 2, 3 }, Point2{ 5, 5 }));
        window.m_view->FinalMesh()->AddVertex(1, 2, 3);
        window.OnCommand(cmd::ID_FILE_NEW);
        stillOpen = window.isVisible() && window.DestroyStepRuns() == 0;
        window.accept();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(window.m_model.pointCount(), 0u);
    EXPECT_EQ(window.m_model.pendingCount(), 0u);
}

// The history in the real window: Ctrl+Alt+Z and Ctrl+Y, and the Edit sub-menu with the step's
// name, enabled only when there is a step to take back or do again.
TEST(CommandMenu, UndoAndRedoThroughTheKeysAndTheEditMenu)
{
    // The Edit items are sampled three times: before any click, after two placements, and after
    // one undo. Those samples give the three expected lines: both off; Undo on and named "Place
    // Points"; then both on.
    CVelmoraDlg window{ TestLoops() };
    std::vector<std::string> offered;
    RunWithScene(window, [&] {
        // Activates the window so that the key clicks below reach it.
        window.activateWindow();
        const auto menuTexts = [&] {
            // Builds a fresh detached menu from the editor's current undo and redo names. Its item
            // text and enabled state therefore show the history at this moment.
            const auto menu = cmd::LoadCommandMenu(nullptr, { window.Editor().UndoName(), window.Editor().RedoName() });
            std::string line;
            for (int command : { cmd::ID_EDIT_UNDO, cmd::ID_EDIT_REDO }) {
                const QAction* action = FindCommand(menu.get(), command);
                line += action->text().toStdString() + (action->isEnabled() ? " on; " : " off; ");
            }
            offered.push_back(line);
        };
        menuTexts();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 80));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 120));
        EXPECT_EQ(window.m_model.pointCount(), 2u);
        menuTexts();
        // One undo takes back only the second click, and the final mesh follows the model down to
        // one vertex.
        QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(window.m_model.pointCount(), 1u) << "Ctrl+Alt+Z takes the last click back";
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), 1);
        menuTexts();
        QTest::keyClick(window.windowHandle(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(window.m_model.pointCount(), 2u) << "Ctrl+Y does it again";
        bool opened = false;
        // `opened` is already true from this call, so the Redo choice below does not check it
        // again.
        ChooseFromMenu(window, QPoint(120, 150), cmd::ID_EDIT_UNDO, &opened);
        EXPECT_TRUE(opened);
        EXPECT_EQ(window.m_model.pointCount(), 1u) << "the menu's Undo";
        ChooseFromMenu(window, QPoint(120, 150), cmd::ID_EDIT_REDO, &opened);
        EXPECT_EQ(window.m_model.pointCount(), 2u) << "the menu's Redo";
        window.accept();
    });
    const std::vector<std::string> expected{
        "&Undo\tCtrl+Alt+Z off; &Redo\tCtrl+Y off; ",
        "&Undo Place Points\tCtrl+Alt+Z on; &Redo\tCtrl+Y off; ",
        "&Undo Place Points\tCtrl+Alt+Z on; &Redo Place Points\tCtrl+Y on; ",
    };
    EXPECT_EQ(offered, expected);
}

// "Snap" and "Show Back Faces" in the Edit sub-menu: checked as they are, turned round when
// chosen; a Shift+click in the real window snaps the other way; the status area names the target.
TEST(CommandMenu, SnapAndShowBackFacesAreCheckItemsOfTheEditMenu)
{
    // The `checked` helper builds the menu from EditMenuOffer() and requires the item to be
    // checkable before it reads the check. Snap starts off and Show Back Faces starts on.
    CVelmoraDlg window{ TestLoops() };
    RunWithScene(window, [&] {
        window.activateWindow();
        const auto checked = [&](int command) {
            const auto menu = cmd::LoadCommandMenu(nullptr, window.EditMenuOffer());
            const QAction* action = FindCommand(menu.get(), command);
            EXPECT_TRUE(action->isCheckable());
            return action->isChecked();
        };
        EXPECT_FALSE(checked(cmd::ID_EDIT_SNAP));
        EXPECT_TRUE(checked(cmd::ID_EDIT_SHOW_BACK_FACES));
        {
            const auto menu = cmd::LoadCommandMenu(nullptr, window.EditMenuOffer());
            // Flip Face is offered disabled while no face is chosen.
            EXPECT_FALSE(FindCommand(menu.get(), cmd::ID_EDIT_FLIP_FACE)->isEnabled()) << "no face chosen";
        }

        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 80));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 120));
        ASSERT_EQ(window.m_model.pointCount(), 2u);
        const Vector first = window.m_model.point(0);
        // Shift snaps while the item is off: onto point 0 (closing the run).
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::ShiftModifier, QPoint(84, 77));
        ASSERT_EQ(window.m_model.pointCount(), 3u);
        EXPECT_EQ(window.m_model.point(2).x, first.x);
        EXPECT_EQ(window.m_model.point(2).y, first.y);
        EXPECT_EQ(window.m_model.point(2).z, first.z);

        bool opened = false;
        ChooseFromMenu(window, QPoint(120, 150), cmd::ID_EDIT_SNAP, &opened);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(window.Editor().Snapping());
        EXPECT_TRUE(checked(cmd::ID_EDIT_SNAP));
        // Hovering near point 0 with snapping on puts its index into the snap readout before any
        // click.
        QTest::mouseMove(window.windowHandle(), QPoint(83, 82));
        EXPECT_EQ(ui::ControlText(&window, idc::kSnapText), QStringLiteral("Snap: point 0"));
        // With the item on, Shift places freely.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::ShiftModifier, QPoint(86, 75));
        ASSERT_EQ(window.m_model.pointCount(), 4u);
        EXPECT_NE(window.m_model.point(3).x, first.x);

        // Turning Show Back Faces off must clear both the view's flag and the device's back-side
        // dimming, and the rebuilt menu must show the item unchecked.
        ChooseFromMenu(window, QPoint(120, 150), cmd::ID_EDIT_SHOW_BACK_FACES, &opened);
        EXPECT_FALSE(window.m_view->ShowBackFaces());
        EXPECT_FALSE(window.m_view->Device()->BackSidesDimmed());
        EXPECT_FALSE(checked(cmd::ID_EDIT_SHOW_BACK_FACES));
        window.accept();
    });
}

TEST(CommandMenu, AboutOpensTheAboutBox)
{
    CVelmoraDlg window{ TestLoops() };
    QString title;
    RunWithScene(window, [&] {
        // The about box is modal, so its handler is registered before the command opens it. The
        // handler records the title and clicks control 1 to close the box.
        WhenModalOpens(&window, [&](QWidget* about) {
            title = about->windowTitle();
            QTest::mouseClick(ui::FindControl(about, 1), Qt::LeftButton);
        });
        window.OnCommand(cmd::ID_ABOUT);
        window.accept();
    });
    EXPECT_EQ(title, QStringLiteral("About Velmora"));
}

TEST(CommandMenu, PointColorTakesTheChosenColourAndCancelKeepsIt)
{
    CVelmoraDlg window{ TestLoops() };
    ui::ScriptedResponder responder;
    // Answers are used in order: the first colour dialog is cancelled and the second returns red.
    responder.colorAnswers = { std::nullopt, QColor(255, 0, 0) };
    QRgb afterCancel = 0;
    QRgb afterRed = 0;
    // Reads the swatch by grabbing the widget and sampling the pixel at its centre.
    const auto swatchCentre = [&] {
        return window.m_pointSwatch->grab().toImage().pixel(window.m_pointSwatch->width() / 2,
            window.m_pointSwatch->height() / 2);
    };
    RunWithScene(window, [&] {
        window.OnCommand(cmd::ID_POINT_COLOR);
        afterCancel = swatchCentre();
        EXPECT_EQ(window.m_pointColour->blue, 255);
        window.OnCommand(cmd::ID_POINT_COLOR);
        afterRed = swatchCentre();
        window.accept();
    });
    // Both dialogs must start from blue. The cancel left the colour blue, so the second dialog
    // also opens on it.
    ASSERT_EQ(responder.colors.size(), 2u);
    EXPECT_EQ(responder.colors[0].initial, QColor(0, 0, 255));
    EXPECT_EQ(responder.colors[1].initial, QColor(0, 0, 255));
    EXPECT_EQ(afterCancel, qRgb(0, 0, 255));
    EXPECT_EQ(afterRed, qRgb(255, 0, 0));
    EXPECT_EQ(window.m_pointColour->red, 255);
    EXPECT_EQ(window.m_pointColour->green, 0);
    EXPECT_EQ(window.m_pointColour->blue, 0);
}

// The grid commands, with a picture the test writes.
struct GridCommands : ::testing::Test {
    QTemporaryDir dir;
    QString picture = dir.filePath(QStringLiteral("sky.bmp"));
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };

    GridCommands()
    {
        // Writes a 16x8 solid green BMP for the picture commands to load.
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        image.save(picture, "BMP");
    }

    std::vector<std::shared_ptr<rm::Visual>> GridVisuals() const { return window.m_view->GridFrame()->GetVisuals(); }
};

TEST_F(GridCommands, SetPictureSpansThePictureOverTheGridAndSetGridBringsTheWireBack)
{
    // The responder answers the file dialog with the green picture.
    responder.fileAnswers = { picture };
    RunWithScene(window, [&] {
        const std::shared_ptr<rm::MeshBuilder> grid = window.m_view->GridMesh();
        window.OnCommand(cmd::ID_SET_PICTURE);
        // Set Picture textures the existing grid mesh in place. It draws the mesh white and
        // unlit-flat rather than replacing it.
        ASSERT_NE(grid->GetTexture(), nullptr);
        EXPECT_EQ(grid->GetColor(), 0xFFFFFFFFu);
        EXPECT_EQ(grid->GetQuality(), rm::RENDER_UNLITFLAT);
        float u = -1, v = -1;
        // Indices 0, 4 and 80 imply a 9x9 vertex grid spanning -40..40 in steps of 10, with u = (x
        // + 40) / 80 and v = (40 - y) / 80. For vertex 4 at (0, 40): u = 40 / 80 = 0.5 and v = 0.
        grid->GetTextureCoordinates(0, u, v); // (-40, 40): top left
        EXPECT_FLOAT_EQ(u, 0.0f);
        EXPECT_FLOAT_EQ(v, 0.0f);
        grid->GetTextureCoordinates(80, u, v); // (40, -40): bottom right
        EXPECT_FLOAT_EQ(u, 1.0f);
        EXPECT_FLOAT_EQ(v, 1.0f);
        grid->GetTextureCoordinates(4, u, v); // (0, 40): top middle
        EXPECT_FLOAT_EQ(u, 0.5f);
        EXPECT_EQ(window.m_view->GridMesh(), grid);

        // Set Grid swaps in a new untextured wireframe mesh named "grid" as the grid frame's only
        // visual.
        window.OnCommand(cmd::ID_SET_GRID);
        const auto visuals = GridVisuals();
        ASSERT_EQ(visuals.size(), 1u);
        EXPECT_NE(visuals[0], grid);
        EXPECT_EQ(visuals[0], window.m_view->GridMesh());
        EXPECT_EQ(visuals[0]->GetName(), "grid");
        EXPECT_EQ(visuals[0]->GetQuality(), rm::RENDER_WIREFRAME);
        EXPECT_EQ(visuals[0]->GetTexture(), nullptr);
        window.accept();
    });
    // Exactly one file dialog was shown, an open dialog filtered to bitmap files.
    ASSERT_EQ(responder.files.size(), 1u);
    EXPECT_FALSE(responder.files[0].save);
    EXPECT_EQ(responder.files[0].filter, QStringLiteral("Windows Bitmap Files (*.bmp);;PaintShop Pro Files (*.ppm)"));
}

TEST_F(GridCommands, SetPictureWithGridKeepsThePictureBeneathANewWireGrid)
{
    responder.fileAnswers = { picture };
    RunWithScene(window, [&] {
        const std::shared_ptr<rm::MeshBuilder> pictured = window.m_view->GridMesh();
        // With Grid keeps the pictured mesh as the first visual and adds a fresh wire grid after
        // it, which becomes GridMesh().
        window.OnCommand(cmd::ID_SET_PICTURE_WITH_GRID);
        const auto visuals = GridVisuals();
        ASSERT_EQ(visuals.size(), 2u);
        EXPECT_EQ(visuals[0], pictured);
        EXPECT_NE(pictured->GetTexture(), nullptr);
        EXPECT_EQ(visuals[1], window.m_view->GridMesh());
        EXPECT_EQ(visuals[1]->GetName(), "grid");
        EXPECT_EQ(visuals[1]->GetQuality(), rm::RENDER_WIREFRAME);
        window.accept();
    });
}

TEST_F(GridCommands, AnUnreadablePictureOrACancelLeavesTheGridAsItWas)
{
    // The file has a BMP-like start but no readable image, so loading it fails.
    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM not really a bitmap");
    file.close();
    // Set Picture gets the broken file and Set Picture with Grid gets a cancel. Only one message
    // appears, so the cancel shows none, and the message names the file that failed.
    responder.fileAnswers = { broken, std::nullopt };
    RunWithScene(window, [&] {
        const std::shared_ptr<rm::MeshBuilder> grid = window.m_view->GridMesh();
        window.OnCommand(cmd::ID_SET_PICTURE);
        window.OnCommand(cmd::ID_SET_PICTURE_WITH_GRID);
        EXPECT_EQ(GridVisuals().size(), 1u);
        EXPECT_EQ(window.m_view->GridMesh(), grid);
        EXPECT_EQ(grid->GetTexture(), nullptr);
        EXPECT_EQ(grid->GetQuality(), rm::RENDER_WIREFRAME);
        window.accept();
    });
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_TRUE(responder.messages[0].text.contains(QStringLiteral("broken.bmp")));
}

TEST(CommandMenu, SetToFrameMovesTheMeshIntoAFrameAndStartsANewOne)
{
    CVelmoraDlg window{ TestLoops() };
    RunWithScene(window, [&] {
        CSceneView& view = *window.m_view;
        const std::shared_ptr<rm::MeshBuilder> old = view.FinalMesh();
        old->AddVertex(1, 2, 3);
        const std::size_t children = view.SceneGroup()->GetChildren().size();
        window.OnCommand(cmd::ID_SET_TO_FRAME);
        ASSERT_EQ(view.SceneGroup()->GetChildren().size(), children + 1);
        const auto& frame = view.SceneGroup()->GetChildren().back();
        ASSERT_EQ(frame->GetVisuals().size(), 1u);
        EXPECT_EQ(frame->GetVisuals()[0], old);
        EXPECT_EQ(view.ObjectCounter(), 1);
        ASSERT_NE(view.FinalMesh(), old);
        EXPECT_EQ(view.FinalMesh()->GetVertexCount(), 0);
        EXPECT_EQ(view.FinalMesh()->GetName(), "finalMesh");
        const auto& rootVisuals = view.SceneRoot()->GetVisuals();
        EXPECT_NE(std::find(rootVisuals.begin(), rootVisuals.end(), view.FinalMesh()), rootVisuals.end());
        EXPECT_NE(TestLoops().RetainedMode(), nullptr);
        window.accept();
    });
}

} // namespace
