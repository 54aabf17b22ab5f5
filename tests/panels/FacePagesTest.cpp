// The faces, groups (face building) and material pages under real clicks: rows and per-face
// entries in step with the faces after each run and Undo, the messages of refused runs, the
// material choices and their swatches, and the rendered pixels of one- and two-sided faces.
#include "edit/EditController.h"
#include "panels/ControlIds.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/ModelConsistency.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using idc::groups::kAutoFaceButton;
using idc::groups::kSetAsFaceButton;
using idc::materials::kFrontFace;
using idc::materials::kBackFace;
using idc::materials::kClearBack;
using idc::materials::kFrontMaterial;

MaterialRecord Coloured(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    MaterialRecord m;
    m.red = r;
    m.green = g;
    m.blue = b;
    return m;
}

// A stand-in main window with the two swatches, the panel host and its pages over an edit
// controller whose render host draws the application's scene offscreen.
struct FacePages : ::testing::Test {
    ui::ScriptedResponder responder;
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CEditController editor{ model, nullptr };
    QWidget window;
    QLabel* frontSwatch = new QLabel(&window);
    QLabel* backSwatch = new QLabel(&window);
    CFacePtGrpDlg* host = nullptr;

    void SetUp() override
    {
        ui::SetModalResponder(&responder);
        ASSERT_TRUE(view.BuildOffscreen(factory, 350, 350));
        model.setDialogStartValues();
        editor.AttachView(&view);
        ui::SetControlId(frontSwatch, idc::kFrontSwatch);
        ui::SetControlId(backSwatch, idc::kBackSwatch);
        frontSwatch->setGeometry(10, 10, 48, 48);
        backSwatch->setGeometry(70, 10, 48, 48);
        host = new CFacePtGrpDlg(&window, &editor);
        host->setGeometry(0, 60, 400, 330);
        for (const char* heading : { "F", "Mat", "Count", "List" })
            ui::InsertColumn(host->m_faces->m_list, ui::ColumnCount(host->m_faces->m_list), heading, 60);
        for (int c = 0; c < 17; ++c)
            ui::InsertColumn(host->m_materials->m_list, c, QString::number(c), 40);
        window.resize(420, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override { ui::SetModalResponder(nullptr); }

    // Points on a 4 x 4 lattice in the plane z = -40 between the camera and the grid: point
    // 4 * row + column at (column - 1.5, row - 1.5) * 6.
    void LatticePoints()
    {
        for (int i = 0; i < 16; ++i) {
            view.FinalMesh()->AddVertex(float(i % 4 - 1.5f) * 6.0f, float(i / 4 - 1.5f) * 6.0f, -40.0f);
            view.FinalMesh()->AddNormal(0, 0, -1);
        }
        for (const rm::Vector& v : view.FinalMesh()->Vertices())
            EXPECT_TRUE(model.appendPoint({ v.x, v.y, v.z }));
    }

    std::int32_t Group(const std::vector<std::uint32_t>& points)
    {
        const std::vector<Point2> mouse(points.size());
        EXPECT_TRUE(model.groupStore.appendGroup(points, mouse, CamGridStats{}));
        return std::int32_t(model.groupCount++);
    }

    void Click(QWidget* page, int id)
    {
        QWidget* control = ui::FindControl(page, id);
        ASSERT_NE(control, nullptr) << id;
        QTest::mouseClick(control, Qt::LeftButton);
    }

    void ClickRow(ui::ReportList* list, int row)
    {
        const QModelIndex item = list->model()->index(row, 0);
        ASSERT_TRUE(item.isValid());
        const QRect r = list->visualRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    }

    // Brings a page up through its tab, as a user does.
    void ShowTab(int index)
    {
        host->m_tab->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    void SetMaterials(std::vector<MaterialRecord> table) { editor.ReplaceMaterials(std::move(table)); }

    // Row texts of the faces page: "F|Mat|Count|List".
    std::vector<std::string> FaceRows()
    {
        std::vector<std::string> rows;
        ui::ReportList* list = host->m_faces->m_list;
        for (int r = 0; r < ui::ItemCount(list); ++r)
            rows.push_back(QStringLiteral("%1|%2|%3|%4")
                               .arg(ui::ItemText(list, r, 0), ui::ItemText(list, r, 1), ui::ItemText(list, r, 2),
                                   ui::ItemText(list, r, 3))
                               .toStdString());
        return rows;
    }

    void ExpectInStep()
    {
        ExpectModelConsistent(model, *view.FinalMesh(), nullptr, nullptr, nullptr, false);
        EXPECT_EQ(ui::ItemCount(host->m_faces->m_list), view.FinalMesh()->GetFaceCount());
        EXPECT_EQ(host->m_faces->m_faceCount, view.FinalMesh()->GetFaceCount());
    }

    bool UndoEnabled() { return ui::FindControl(host->m_groups, idc::panel::kUndoButton)->isEnabled(); }

    QRgb Centre()
    {
        EXPECT_TRUE(view.RenderFrame());
        return view.Device()->Image().pixel(175, 175);
    }

    // For looking at by hand: VELMORA_SHOT_DIR=/tmp keeps the last frame as `name`.
    void KeepFrame(const char* name)
    {
        if (const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR"); !dir.isEmpty())
            (void)view.Device()->Image().save(QDir(dir).filePath(name));
    }

    // Looks at the lattice from the other side, or from the start position in front.
    void Look(bool behind)
    {
        ASSERT_EQ(view.Camera()->SetPosition(view.SceneRoot(), 0, 0, behind ? -10.0f : -81.0f), rm::OK);
        ASSERT_EQ(view.Camera()->SetOrientation(view.SceneRoot(), 0, 0, behind ? -1.0f : 1.0f, 0, 1, 0), rm::OK);
    }

    // The centre seen from behind before any face was made.
    QRgb BehindWithoutFaces()
    {
        Look(true);
        const QRgb seen = Centre();
        Look(false);
        return seen;
    }
};

TEST_F(FacePages, AutoFaceUndoAndTheRowsStayInStep)
{
    LatticePoints();
    SetMaterials({ Coloured(0, 255, 0) });
    CGroupCtrl* groups = host->m_groups;
    ShowTab(2);
    groups->m_group1 = Group({ 10, 11, 12 });
    groups->m_group2 = Group({ 0, 1, 2 });
    QTest::mouseClick(ui::FindControl(groups, 1085), Qt::LeftButton, {}, QPoint(5, 5)); // Last To First
    ASSERT_EQ(groups->m_lastToFirst, 1);
    EXPECT_FALSE(UndoEnabled());
    Click(groups, kAutoFaceButton);
    EXPECT_EQ(FaceRows(), (std::vector<std::string>{ "0|-1|3|10,0,1", "1|-1|3|10,1,11", "2|-1|3|11,1,2",
                              "3|-1|3|11,2,12", "4|-1|4|10,0,2,12" }));
    EXPECT_TRUE(UndoEnabled());
    EXPECT_EQ(groups->m_group1, -1);
    EXPECT_EQ(groups->m_group2, -1);
    ExpectInStep();

    // The group choices are used once.
    Click(groups, kAutoFaceButton);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].caption, QStringLiteral("Not Enough Groups Selected"));

    Click(groups, idc::panel::kUndoButton);
    EXPECT_TRUE(FaceRows().empty());
    EXPECT_FALSE(UndoEnabled());
    ExpectInStep();
}

TEST_F(FacePages, SetAsFaceShowsThePolygonRowAndRefusalsSayWhy)
{
    LatticePoints();
    CGroupCtrl* groups = host->m_groups;
    ShowTab(2);
    const std::int32_t g = Group({ 4, 9, 12 });
    Click(groups, kSetAsFaceButton);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].caption, QStringLiteral("No Group Selected"));
    model.selectedGroup = std::uint32_t(g);
    Click(groups, kSetAsFaceButton);
    ASSERT_EQ(responder.messages.size(), 2u);
    EXPECT_EQ(responder.messages[1].caption, QStringLiteral("No Materials Loaded"));
    EXPECT_EQ(responder.messages[1].text,
        QStringLiteral("Objects cannot be made without first loading a set of materials using the material editor"));
    SetMaterials({ Coloured(0, 255, 0) });
    Click(groups, kSetAsFaceButton);
    EXPECT_EQ(FaceRows(), (std::vector<std::string>{ "0|-1|3|4, 9, 12, " }));
    EXPECT_EQ(model.selectedGroup, ModelStore::kNoGroup);
    ExpectInStep();

    // Another step after the run: the button takes back only a face-building run, so it is off.
    EXPECT_TRUE(UndoEnabled());
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    EXPECT_FALSE(UndoEnabled());
    EXPECT_FALSE(editor.CanUndoFaces());
}

TEST_F(FacePages, MaterialPageChoosesSidesAndPaintsTheSwatches)
{
    SetMaterials({ Coloured(128, 64, 32), Coloured(0, 0, 255) });
    CMaterialCtrl* page = host->m_materials;
    ShowTab(3);
    ASSERT_EQ(ui::ItemCount(page->m_list), 2);
    EXPECT_EQ(ui::ItemText(page->m_list, 0, 2), QStringLiteral("128"));
    EXPECT_EQ(ui::ItemText(page->m_list, 1, 6), QStringLiteral("1.000000"));
    EXPECT_EQ(ui::ItemText(page->m_list, 1, 16), QStringLiteral("none"));

    Click(page, kFrontFace); // no row: nothing
    EXPECT_EQ(model.frontMaterialIndex, -1);
    ClickRow(page->m_list, 0);
    Click(page, kFrontFace);
    EXPECT_EQ(model.frontMaterialIndex, 0);
    EXPECT_EQ(model.sidedness, kOneSided);
    EXPECT_EQ(ui::ControlText(page, 1042), QStringLiteral("0"));
    EXPECT_EQ(frontSwatch->grab().toImage().pixelColor(24, 24), QColor(128, 64, 32));

    ClickRow(page->m_list, 1);
    Click(page, kBackFace);
    EXPECT_EQ(model.backMaterialIndex, 1);
    EXPECT_EQ(model.sidedness, kTwoSided);
    EXPECT_EQ(backSwatch->grab().toImage().pixelColor(24, 24), QColor(0, 0, 255));

    Click(page, kClearBack);
    EXPECT_EQ(model.backMaterialIndex, -1);
    EXPECT_EQ(model.sidedness, kOneSided);
    EXPECT_EQ(ui::ControlText(page, 1043), QString());
    EXPECT_EQ(backSwatch->grab().toImage().pixelColor(24, 24), QColor(0, 0, 255)) << "the old back swatch stays";
}

TEST_F(FacePages, FacesPageSetsThePickedFacesMaterialAndRecordsIt)
{
    LatticePoints();
    SetMaterials({ Coloured(0, 255, 0), Coloured(128, 64, 32) });
    ASSERT_TRUE(editor.AutoFace(Group({ 0, 1 }), Group({ 4, 5 }), false).ok());
    ASSERT_TRUE(editor.ChooseFrontMaterial(1));
    CFacesCtrl* faces = host->m_faces;
    ShowTab(1);
    Click(faces, kFrontMaterial); // nothing picked yet
    EXPECT_EQ(view.FinalMesh()->GetFace(1)->GetColor(), 0xFFFFFFFFu);
    ClickRow(faces->m_list, 1);
    ASSERT_TRUE(faces->m_faceSelected);
    EXPECT_EQ(view.FinalMesh()->GetFace(1)->GetColor(), 0xFFFFFFFFu) << "the blink puts the colour back";
    Click(faces, kFrontMaterial);
    EXPECT_EQ(view.FinalMesh()->GetFace(1)->GetColor(), 0xFF804020u);
    EXPECT_EQ(ui::ItemText(faces->m_list, 1, 1), QStringLiteral("1"));
    EXPECT_EQ(model.faceMaterials[1], 1u);
    ExpectInStep();
}

TEST_F(FacePages, OneSidedShowsGreenInFrontAndTheBackgroundBehind)
{
    LatticePoints();
    SetMaterials({ Coloured(0, 255, 0), Coloured(255, 0, 0) });
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    const QRgb behind = BehindWithoutFaces();
    // Rows of the lattice: the lower row to the upper, left to right, faces the camera.
    ASSERT_TRUE(editor.AutoFace(Group({ 4, 5, 6 }), Group({ 8, 9, 10 }), false).ok());
    const QColor front = QColor::fromRgb(Centre());
    EXPECT_GT(front.green(), 100);
    EXPECT_LT(front.red(), 40);
    EXPECT_LT(front.blue(), 40);
    Look(true);
    // From behind, the back shows dimmed (the green darkened, tinted and hatched), so a run built
    // the other way round is seen at once.
    const QColor back = QColor::fromRgb(Centre());
    KeepFrame("one-sided-back-dimmed.png");
    EXPECT_NE(back, QColor::fromRgb(behind));
    EXPECT_LT(back.green(), front.green() / 2);
    EXPECT_GT(back.blue(), back.red()) << "the tint";
    EXPECT_GT(back.green(), 12) << "the front's colour, darkened";
    // Without Show Back Faces, nothing from behind.
    view.SetShowBackFaces(false);
    EXPECT_EQ(QColor::fromRgb(Centre()), QColor::fromRgb(behind)) << "one-sided: nothing from behind";
}

// A run built the other way round shows its backs; Flip on the faces page turns the chosen face
// round (its front now faces the camera, lit as a front), one step that Undo takes back.
TEST_F(FacePages, FlipTurnsTheChosenFaceRound)
{
    LatticePoints();
    SetMaterials({ Coloured(0, 255, 0) });
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    // The upper row first: the faces look away from the camera.
    ASSERT_TRUE(editor.AutoFace(Group({ 9, 10 }), Group({ 5, 6 }), false).ok());
    const QColor away = QColor::fromRgb(Centre());
    EXPECT_LT(away.green(), 120) << "a back, dimmed";
    CFacesCtrl* faces = host->m_faces;
    ShowTab(1);
    const std::vector<std::string> rowsBefore = FaceRows();
    const std::size_t steps = editor.History().Count();
    Click(faces, idc::faces::kFlipButton); // nothing chosen: nothing happens
    EXPECT_EQ(editor.History().Count(), steps);
    for (int row = 0; row < ui::ItemCount(faces->m_list); ++row) {
        ClickRow(faces->m_list, row);
        Click(faces, idc::faces::kFlipButton);
    }
    EXPECT_EQ(editor.History().Count(), steps + std::size_t(ui::ItemCount(faces->m_list)));
    EXPECT_EQ(editor.UndoName(), "Flip Face");
    const QColor flipped = QColor::fromRgb(Centre());
    KeepFrame("flipped.png");
    EXPECT_GT(flipped.green(), 100) << "the front, lit";
    EXPECT_LT(flipped.red(), 40);
    // The rows name the same points the other way round, first corner first.
    const std::vector<std::string> rowsAfter = FaceRows();
    ASSERT_EQ(rowsAfter.size(), rowsBefore.size());
    EXPECT_NE(rowsAfter, rowsBefore);
    ExpectInStep();
    while (editor.UndoName() == "Flip Face")
        ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(FaceRows(), rowsBefore);
    EXPECT_EQ(QColor::fromRgb(Centre()), away);
}

TEST_F(FacePages, TwoSidedShowsTheBackColourBehind)
{
    LatticePoints();
    SetMaterials({ Coloured(0, 255, 0), Coloured(255, 0, 0) });
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    ASSERT_TRUE(editor.ChooseBackMaterial(1));
    ASSERT_TRUE(editor.AutoFace(Group({ 4, 5, 6 }), Group({ 8, 9, 10 }), false).ok());
    EXPECT_GT(QColor::fromRgb(Centre()).green(), 100);
    KeepFrame("two-sided-front.png");
    // Half turned, both sides show at once.
    ASSERT_EQ(view.Camera()->SetPosition(view.SceneRoot(), -30, 0, -70), rm::OK);
    ASSERT_EQ(view.Camera()->SetOrientation(view.SceneRoot(), 0.5f, 0, 1, 0, 1, 0), rm::OK);
    ASSERT_TRUE(editor.AutoFace(Group({ 0, 1, 2, 3 }), Group({ 4, 5, 6, 7 }), false).ok());
    Centre();
    KeepFrame("two-sided-angle.png");
    Look(true);
    const QColor back = QColor::fromRgb(Centre());
    KeepFrame("two-sided-back.png");
    EXPECT_GT(back.red(), 100);
    EXPECT_LT(back.green(), 40);
}

TEST_F(FacePages, ATexturedFaceShowsItsTexture)
{
    LatticePoints();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    const QString path = QDir::temp().filePath("velmora_face_texture.bmp");
    ASSERT_TRUE(picture.save(path));
    MaterialRecord textured = Coloured(255, 255, 255);
    textured.setTextureName(path.toStdString());
    SetMaterials({ textured });
    ShowTab(3);
    ClickRow(host->m_materials->m_list, 0);
    Click(host->m_materials, kFrontFace);
    ASSERT_EQ(model.frontTextureName, path.toStdString());
    ASSERT_TRUE(editor.AutoFace(Group({ 4, 5, 6 }), Group({ 8, 9, 10 }), false).ok());
    const QColor shown = QColor::fromRgb(Centre());
    EXPECT_GT(shown.red(), 100);
    EXPECT_GT(shown.blue(), 100);
    EXPECT_LT(shown.green(), 40);
}

} // namespace
