// The material editor under real clicks: its list, bars and property lines, the palette commands
// through the modal seam with their failures, OK and Cancel, and picking from the colour area.
#include "materials/MaterialDlg.h"
#include "materials/PaletteFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>

namespace {

// Builds a record that differs from a new material only in its name and red byte. Tests can then
// compare whole records with == and still tell them apart by either field.
MaterialRecord Named(const char* name, std::uint8_t red)
{
    MaterialRecord m;
    m.setName(name);
    m.red = red;
    return m;
}

// Each test gets the scripted responder as the modal seam, so message boxes and file dialogs take
// queued answers and are logged instead of waiting for a user. Every list the dialog hands back
// through onOk is collected here.
struct Editor : ::testing::Test {
    // messageAnswers feed the Yes/No questions, fileAnswers feed the file dialogs, and messages
    // logs each box shown with its caption, text and type.
    ui::ScriptedResponder responder;
    QTemporaryDir dir;
    // This is the model's table, given to the dialog at Open. Save Palette writes this table, not
    // the editor's own list, so records added in the editor do not reach it.
    std::vector<MaterialRecord> table;
    // Open replaces this dialog and reset() destroys it, so one test can open the editor several
    // times on a fresh table copy.
    std::unique_ptr<CMaterialDlg> dialog;
    // One entry is added per OK press, in order.
    std::vector<std::vector<MaterialRecord>> handedBack;

    void SetUp() override { ui::SetModalResponder(&responder); }
    // Clearing the seam keeps the global responder from pointing into a fixture that is being
    // destroyed.
    void TearDown() override { ui::SetModalResponder(nullptr); }

    // A row of -1 opens on a new material that is not in the list: m_current is MaterialRecord{}
    // and m_currentIndex is -1. Waiting for exposure makes sure the QTest clicks land on mapped
    // widgets.
    void Open(int selectedRow = -1)
    {
        dialog = std::make_unique<CMaterialDlg>(nullptr, TestLoops(), table, selectedRow);
        dialog->onOk = [this](std::vector<MaterialRecord> list) { handedBack.push_back(std::move(list)); };
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Finds a child by its dialog control id and casts it to T. An unknown id records a failure
    // that names the id.
    template <typename T = QWidget>
    T* Control(int id)
    {
        auto* control = ui::FindControlAs<T>(dialog.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    void Click(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
    QString Text(int id) { return Control<QLineEdit>(id)->text(); }
    QString Line(int line) { return Control<QListWidget>(1036)->item(line)->text(); }
    // Clicks the centre of the item's rectangle in viewport coordinates. The selection then goes
    // through the real mouse path rather than setCurrentRow.
    void ClickLine(int line)
    {
        auto* list = Control<QListWidget>(1036);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
    }
    // The path need not exist: "no/such/dir" paths are used to make writes fail.
    std::string PathOf(const char* name) { return dir.filePath(name).toStdString(); }
};

TEST_F(Editor, OpensOnANewRedMaterialAndAddsMaterials)
{
    Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Object Color"));
    EXPECT_EQ(ui::TemplateId(dialog.get()), 136);
    EXPECT_EQ(Text(1081), QStringLiteral("0"));
    const QStringList lines{ "default", "1.000000", "1.000000", "0.000000", "0.000000", "0.000000", "0.000000",
        "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "none" };
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(Line(i), lines[i]) << i;
    EXPECT_EQ(dialog->m_current, MaterialRecord{});

    // Each New Material press appends a record and makes it current. After three presses the count
    // is 3 and the index bar sits on index 2.
    for (int i = 0; i < 3; ++i)
        Click(1090);
    EXPECT_EQ(Text(1081), QStringLiteral("3"));
    EXPECT_EQ(Control<QScrollBar>(1092)->value(), 2);
    EXPECT_EQ(dialog->m_currentIndex, 2);
    // Setting the index bar to 0 shows "1" in the number edit. The edit counts materials from 1,
    // while the bar and m_currentIndex count from 0.
    Control<QScrollBar>(1092)->setValue(0);
    EXPECT_EQ(Text(1089), QStringLiteral("1"));
    EXPECT_EQ(dialog->m_currentIndex, 0);
}

TEST_F(Editor, BarsEditTheCurrentMaterialAndItsPropertyLines)
{
    table = { Named("stone", 10), Named("moss", 20) };
    Open(1);
    EXPECT_EQ(dialog->m_current.name, "moss");
    // The colour bars hold raw bytes. Setting green to 99 writes 99 straight into m_current.green.
    EXPECT_EQ(Control<QScrollBar>(1083)->value(), 20) << "the red bar shows the material's own byte";
    Control<QScrollBar>(1084)->setValue(99);
    EXPECT_EQ(dialog->m_current.green, 99);

    ClickLine(4);
    Control<QScrollBar>(1055)->setValue(255);
    EXPECT_FLOAT_EQ(dialog->m_current.specularGreen, 1.0f);
    EXPECT_EQ(Line(4), QStringLiteral("1.000000"));
    // Alpha stays a byte (51) but its line shows it as a fraction: 51/255 = 0.200000. The power
    // bar writes its value unscaled, so 128 becomes 128.0.
    ClickLine(1);
    Control<QScrollBar>(1055)->setValue(51);
    EXPECT_EQ(dialog->m_current.alpha, 51);
    EXPECT_EQ(Line(1), QStringLiteral("0.200000"));
    Control<QScrollBar>(1044)->setValue(128);
    EXPECT_FLOAT_EQ(dialog->m_current.power, 128.0f);
    EXPECT_EQ(Line(2), QStringLiteral("128.000000"));

    // The texture line: the highlight goes back to line 0, the Others bar edits nothing.
    ClickLine(12);
    EXPECT_EQ(dialog->m_selectedLine, 12);
    EXPECT_EQ(Control<QListWidget>(1036)->currentRow(), 0);
    const MaterialRecord before = dialog->m_current;
    Control<QScrollBar>(1055)->setValue(3);
    EXPECT_EQ(dialog->m_current, before);

    // Apply (1037) takes the name from the edit. nameLength counts the five letters of "slate"
    // plus one, the same rule that gives "ninechars" a length of 10 in the palette tests.
    Control<QLineEdit>(1039)->setText("slate");
    Click(1037);
    EXPECT_EQ(dialog->m_current.name, "slate");
    EXPECT_EQ(dialog->m_current.nameLength, 6u);
    EXPECT_EQ(Line(0), QStringLiteral("slate"));
    Click(1091); // Set Material writes record 1
    EXPECT_EQ(dialog->m_list[1].name, "slate");
}

TEST_F(Editor, DeleteKeepsIndexBarAndCountInStep)
{
    table = { Named("a", 1), Named("b", 2), Named("c", 3) };
    Open(2);
    // Deleting the last of three records moves the index back to 1, the new last record. The bar
    // maximum and the count edit follow in the same step.
    Click(1087);
    EXPECT_EQ(dialog->m_list.size(), 2u);
    EXPECT_EQ(dialog->m_currentIndex, 1);
    EXPECT_EQ(Control<QScrollBar>(1092)->maximum(), 1);
    EXPECT_EQ(Text(1081), QStringLiteral("2"));
    Click(1087);
    Click(1087);
    EXPECT_TRUE(dialog->m_list.empty());
    // An empty list leaves no current index, so the next Delete and Set Material have no record to
    // act on.
    EXPECT_EQ(dialog->m_currentIndex, -1);
    Click(1087); // nothing left: nothing happens
    Click(1091); // Set Material without a record: nothing
    EXPECT_TRUE(dialog->m_list.empty());
}

TEST_F(Editor, AfterDeleteTheRecordAtTheIndexIsCurrentAndSetMaterialKeepsIt)
{
    table = { Named("a", 1), Named("b", 2), Named("c", 3) };
    Open(0);
    // Deleting index 0 reloads m_current from the record that now sits at that index. Set Material
    // then writes back "b" unchanged, with "a" gone.
    Click(1087); // Delete "a": "b" moves to index 0 and is the one shown
    ASSERT_EQ(dialog->m_list.size(), 2u);
    EXPECT_EQ(dialog->m_current, Named("b", 2));
    EXPECT_EQ(Line(0), QStringLiteral("b"));
    Click(1091); // Set Material writes what is shown, not the deleted record
    EXPECT_EQ(dialog->m_list, (std::vector<MaterialRecord>{ Named("b", 2), Named("c", 3) }));
}

TEST_F(Editor, TheOnlyMaterialCanBeMadeCurrentByTheBarOrByItsNumber)
{
    table = { Named("only", 9) };
    // The same checks run once for a click on the index bar and once for typing the number. Each
    // pass opens on the new, unlisted material.
    for (const bool byNumber : { false, true }) {
        SCOPED_TRACE(byNumber ? "typed number" : "click on the bar");
        Open();
        ASSERT_EQ(dialog->m_currentIndex, -1);
        EXPECT_EQ(Text(1089), QString());
        if (byNumber) {
            auto* edit = Control<QLineEdit>(1089);
            edit->setFocus();
            QTest::keyClicks(edit, "1");
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // With one record the bar's range is 0 to 0, so the click cannot move its value. The
            // test checks that the click alone still makes record 0 current.
            Click(1092);
        }
        EXPECT_EQ(dialog->m_currentIndex, 0);
        EXPECT_EQ(dialog->m_current, Named("only", 9));
        EXPECT_EQ(Line(0), QStringLiteral("only"));
        EXPECT_EQ(Text(1089), QStringLiteral("1"));
        EXPECT_TRUE(responder.messages.empty());
        EXPECT_TRUE(handedBack.empty()) << "Enter in the number does not press OK";
        EXPECT_TRUE(dialog->isVisible());
        Click(1087); // Delete now takes it
        EXPECT_TRUE(dialog->m_list.empty());
        // The renumbering has one slot per record of the opened table. Its only record was
        // deleted, so it maps to -1.
        EXPECT_EQ(dialog->Renumbering(), std::vector<std::int32_t>{ -1 });
        // Destroying the dialog lets the next pass open fresh on the unchanged table.
        dialog.reset();
    }
}

TEST_F(Editor, TheCurrentNumberTakesOnlyTheNumberOfAMaterialAndShowsThePageRow)
{
    table = { Named("a", 1), Named("b", 2), Named("c", 3) };
    Open(0);
    auto* edit = Control<QLineEdit>(1089);
    // selectAll makes the typed text replace the old number. For "" nothing is typed and the
    // selection would stay, so the edit is cleared explicitly before Return.
    const auto type = [&](const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (*text == 0)
            edit->clear();
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // The rejects are: non-numeric text, empty text, overflow, signed zero, nan and inf, 0 and 4
    // just outside 1..3, a fraction and a negative. Each one must give exactly one message and put
    // "1" back in the edit.
    const char* bad[] = { "abc", "", "1e40", "-0", "nan", "inf", "0", "4", "1.5", "-1" };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        responder.messages.clear();
        type(text);
        ASSERT_EQ(responder.messages.size(), 1u);
        EXPECT_TRUE(responder.messages[0].text.contains(QStringLiteral("Current Material")));
        EXPECT_TRUE(responder.messages[0].text.contains(QStringLiteral("from 1 to 3")));
        EXPECT_EQ(dialog->m_currentIndex, 0);
        EXPECT_EQ(dialog->m_current, Named("a", 1));
        EXPECT_EQ(Text(1089), QStringLiteral("1")) << "the edit shows the current material again";
    }
    responder.messages.clear();
    // "3" is accepted without a message. Record index 2 becomes current and the index bar follows.
    type("3");
    EXPECT_TRUE(responder.messages.empty());
    EXPECT_EQ(dialog->m_currentIndex, 2);
    EXPECT_EQ(dialog->m_current, Named("c", 3));
    EXPECT_EQ(Control<QScrollBar>(1092)->value(), 2);
    // The editor counts from 1, the materials page from 0: the page's row is shown beside.
    bool rowShown = false;
    // A label must show the materials page's 0-based row, "(row 2)", for material number 3.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        rowShown = rowShown || label->text() == QStringLiteral("(row 2)");
    EXPECT_TRUE(rowShown);
    EXPECT_TRUE(handedBack.empty());
}

TEST_F(Editor, DeletingAMaterialThatFacesUseAsksFirstAndOkSaysWhereEachRecordWent)
{
    table = { Named("a", 1), Named("b", 2), Named("c", 3) };
    Open(1);
    // facesUsing holds a face count per record of the opened table: "b" at index 1 is used by 2
    // faces.
    dialog->facesUsing = { 0, 2, 1 };
    responder.messageAnswers = { ui::IDNO };
    Click(1087); // "b": two faces use it; No keeps it
    ASSERT_EQ(responder.messages.size(), 1u);
    // The low four bits of the message type carry the button set, which must be Yes/No.
    EXPECT_EQ(responder.messages[0].type & 0xF, unsigned(ui::MB_YESNO));
    EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("2 faces use the material \"b\"")))
        << responder.messages[0].text.toStdString();
    EXPECT_EQ(dialog->m_list.size(), 3u);

    responder.messageAnswers = { ui::IDYES };
    Click(1087); // Yes: gone
    EXPECT_EQ(dialog->m_list, (std::vector<MaterialRecord>{ Named("a", 1), Named("c", 3) }));
    ASSERT_EQ(responder.messages.size(), 2u);

    // "a" is used by no face: no question.
    Control<QScrollBar>(1092)->setValue(0);
    // The list is now "a", "c" and the new record. The bar is moved back to 0 so that Delete takes
    // "a", whose face count is 0, and no question is asked.
    Click(1090); // a new record at the end
    Control<QScrollBar>(1092)->setValue(0);
    Click(1087);
    EXPECT_EQ(responder.messages.size(), 2u);
    EXPECT_EQ(dialog->m_list.size(), 2u);
    // The renumbering covers only the three opened records: "a" and "b" were deleted (-1) and "c"
    // now sits at 0. The new record has no slot.
    EXPECT_EQ(dialog->Renumbering(), (std::vector<std::int32_t>{ -1, -1, 0 }));
}

TEST_F(Editor, PaletteCommandsAndTheirFailures)
{
    table = { Named("kept", 7) };
    Open();
    // Save with no palette named yet fails with the File Name Error box.
    Click(1042); // Save before Create
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].caption, QStringLiteral("File Name Error"));

    const std::string saved = PathOf("saved.xmf");
    responder.fileAnswers.push_back(QString::fromStdString(saved));
    // Create only names the palette in edit 1093. The file appears only when Save runs.
    Click(1086); // Create: nothing written yet
    EXPECT_EQ(Text(1093).toStdString(), saved);
    EXPECT_FALSE(std::filesystem::exists(saved));
    Click(1090); // a material only the editor has
    Click(1042);
    ASSERT_EQ(responder.messages.size(), 2u);
    EXPECT_EQ(responder.messages[1].text, QStringLiteral("Palette Saved"));
    std::vector<MaterialRecord> read;
    ASSERT_TRUE(LoadPalette(saved, read).ok());
    EXPECT_EQ(read, table) << "Save Palette writes the model's table";

    // A save that fails says so.
    responder.fileAnswers.push_back(QString::fromStdString(PathOf("no/such/dir/p.xmf")));
    Click(1086);
    Click(1042);
    ASSERT_EQ(responder.messages.size(), 3u);
    EXPECT_NE(responder.messages[2].text, QStringLiteral("Palette Saved"));

    // A damaged palette and a new name replace nothing.
    const std::string damaged = PathOf("damaged.xmf");
    // The file starts with the palette text but is cut short after one stray byte. Neither it nor
    // the missing "typed-new.xmf" opens, and both leave the editor's two records in place.
    std::ofstream(damaged, std::ios::binary) << "QUARTZ Material V358bin\x05";
    for (const std::string& path : { damaged, PathOf("typed-new.xmf") }) {
        responder.fileAnswers.push_back(QString::fromStdString(path));
        Click(1041);
        EXPECT_EQ(dialog->m_list.size(), 2u) << path;
        EXPECT_EQ(responder.messages.back().caption, QStringLiteral("Palette Not Opened")) << path;
    }

    // A palette of one lands on record 0, of three on record 1.
    for (const auto& [records, landing] : { std::pair{ 1, 0 }, std::pair{ 3, 1 } }) {
        std::vector<MaterialRecord> palette;
        for (int i = 0; i < records; ++i)
            palette.push_back(Named("p", std::uint8_t(100 + i)));
        const std::string path = PathOf("palette.xmf");
        ASSERT_TRUE(SavePalette(path, palette).ok());
        responder.fileAnswers.push_back(QString::fromStdString(path));
        Click(1041);
        EXPECT_EQ(dialog->m_list, palette);
        EXPECT_EQ(dialog->m_currentIndex, landing);
        EXPECT_EQ(dialog->m_current.red, 100 + landing);
        EXPECT_EQ(Control<QScrollBar>(1092)->maximum(), records - 1);
        EXPECT_EQ(Text(1081), QString::number(records));
    }
    // A cancelled file dialog changes nothing.
    Click(1041);
    EXPECT_EQ(dialog->m_list.size(), 3u);
}

// Open Palette puts the palette's records in the table's places: faces that use a record the
// palette does not reach would lose it, so it asks first; No keeps the list and the palette name.
TEST_F(Editor, OpenPaletteAsksWhenFacesUseMaterialsThePaletteLacks)
{
    // The two-record palette fills indexes 0 and 1 and does not reach "c" at index 2. The question
    // depends only on facesUsing[2], and an empty facesUsing counts as no faces.
    table = { Named("a", 1), Named("b", 2), Named("c", 3) };
    const std::vector<MaterialRecord> palette{ Named("p", 100), Named("q", 101) };
    const std::string path = PathOf("two.xmf");
    ASSERT_TRUE(SavePalette(path, palette).ok());
    struct Case {
        const char* name;
        std::vector<std::uint32_t> facesUsing;
        std::optional<int> answer; // none: no question
        bool replaced;
    };
    const Case cases[] = {
        { "no face uses the third record", { 4, 1, 0 }, std::nullopt, true },
        { "three faces use it; No", { 0, 0, 3 }, ui::IDNO, false },
        { "one face uses it; Yes", { 0, 0, 1 }, ui::IDYES, true },
        { "no faces at all", {}, std::nullopt, true },
    };
    // Each case clears the log and opens a fresh dialog on the same table, then destroys it at the
    // end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder.messages.clear();
        Open();
        dialog->facesUsing = c.facesUsing;
        if (c.answer)
            responder.messageAnswers = { *c.answer };
        responder.fileAnswers.push_back(QString::fromStdString(path));
        Click(1041);
        ASSERT_EQ(responder.messages.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(responder.messages[0].type & 0xF, unsigned(ui::MB_YESNO));
            EXPECT_EQ(responder.messages[0].caption, QStringLiteral("Open Palette"));
            EXPECT_TRUE(responder.messages[0].text.contains(QStringLiteral("\"c\"")))
                << responder.messages[0].text.toStdString();
        }
        // When the palette is taken, "a" and "b" map to 0 and 1 and "c" is dropped. When it is
        // refused, every record keeps its index and no palette name is set.
        if (c.replaced) {
            EXPECT_EQ(dialog->m_list, palette);
            EXPECT_EQ(Text(1093).toStdString(), path);
            EXPECT_EQ(dialog->Renumbering(), (std::vector<std::int32_t>{ 0, 1, -1 }));
        } else {
            EXPECT_EQ(dialog->m_list, table);
            EXPECT_TRUE(Text(1093).isEmpty());
            EXPECT_EQ(dialog->Renumbering(), (std::vector<std::int32_t>{ 0, 1, 2 }));
        }
        dialog.reset();
    }
}

TEST_F(Editor, OkHandsTheListBackAndWritesThePalette)
{
    Open();
    Click(1090);
    Click(1090);
    const std::string path = PathOf("ok.xmf");
    responder.fileAnswers.push_back(QString::fromStdString(path));
    // A palette is named before OK, so OK writes the editor's two records to it and hands the same
    // two back.
    Click(1086);
    Click(1);
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0].size(), 2u);
    EXPECT_TRUE(dialog->Finished());
    std::vector<MaterialRecord> read;
    ASSERT_TRUE(LoadPalette(path, read).ok());
    EXPECT_EQ(read.size(), 2u);
    EXPECT_TRUE(responder.messages.empty()) << "a palette written on OK says nothing";

    // A palette that cannot be written on OK says so; the list is handed back all the same.
    Open();
    responder.fileAnswers.push_back(QString::fromStdString(PathOf("no/such/dir/ok.xmf")));
    Click(1086);
    Click(1);
    EXPECT_EQ(handedBack.size(), 2u);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("The palette could not be saved")));
}

TEST_F(Editor, CancelAsksAndNoKeepsEverything)
{
    table = { Named("a", 1) };
    Open(0);
    Click(1090);
    // No to the cancel question keeps the dialog open with the added record. Yes finishes it
    // without calling onOk.
    responder.messageAnswers.push_back(ui::IDNO);
    Click(2);
    EXPECT_FALSE(dialog->Finished());
    EXPECT_EQ(responder.messages.back().text, QStringLiteral("Are you sure you want to cancel the changes?"));
    EXPECT_EQ(dialog->m_list.size(), 2u);
    responder.messageAnswers.push_back(ui::IDYES);
    Click(2);
    EXPECT_TRUE(dialog->Finished());
    EXPECT_TRUE(handedBack.empty());
}

TEST_F(Editor, PicksFromTheSpectrumAndTheLuminanceBar)
{
    Open();
    auto* spectrum = Control<QLabel>(1033);
    auto* bar = Control<QLabel>(1034);
    // Row 0, column 1 of the spectrum is (242, 0, 0) (QTest takes (0, 0) for the centre).
    QTest::mousePress(spectrum, Qt::RightButton, {}, QPoint(1, 0));
    // Edits 706 and 707 show the picked bytes, and 703 to 705 show its HSL in whole degrees and
    // thousandths. Lightness is (242 + 0) / 2 / 255 = 0.4745, which reads as 474.
    EXPECT_EQ(Text(706), QStringLiteral("242"));
    EXPECT_EQ(Text(707), QStringLiteral("0"));
    EXPECT_EQ(Text(703), QStringLiteral("0"));
    EXPECT_EQ(Text(704), QStringLiteral("1000"));
    EXPECT_EQ(Text(705), QStringLiteral("474"));
    // A new material's red byte is 255. A right pick only previews the colour.
    EXPECT_EQ(dialog->m_current.red, 255) << "a right pick leaves the material";
    const QImage barAfterPick = bar->pixmap().toImage();
    // The bar is redrawn around the picked colour. Its middle row is darkened by 5: 242 - 5 = 237.
    EXPECT_EQ(barAfterPick.pixelColor(0, bar->height() / 2), QColor(237, 0, 0));
    EXPECT_EQ(Control<QLabel>(709)->pixmap().toImage().pixelColor(5, 5), QColor(242, 0, 0));

    // Row 0, column 31: (0, 245, 0); a left pick takes it into the material and the bars.
    QTest::mousePress(spectrum, Qt::LeftButton, {}, QPoint(31, 0));
    EXPECT_EQ(dialog->m_current.red, 0);
    EXPECT_EQ(dialog->m_current.green, 245);
    EXPECT_EQ(Control<QScrollBar>(1084)->value(), 245);
    EXPECT_EQ(Text(703), QStringLiteral("120"));

    // A pick in the bar leaves the bar as it was.
    const QImage barBefore = bar->pixmap().toImage();
    // Row 1 lies above the bar's middle, so 245 is brightened by five per row and clamps at 255.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 1));
    EXPECT_EQ(bar->pixmap().toImage(), barBefore);
    EXPECT_EQ(dialog->m_current.green, 255) << "the top of the bar is the colour + 5 per row, at most 255";
}

} // namespace
