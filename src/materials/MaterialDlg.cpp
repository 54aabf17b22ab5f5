/*
 * Implements the material editor. The constructor copies the model's table into m_list and records
 * in m_origins, parallel to m_list, the table index each entry came from; m_current is a working
 * copy that the bars, name, texture and colour picks edit. m_current reaches m_list only through
 * Set Material or Add Material; Delete Material and Open Palette reshape m_list and m_origins
 * together, asking first when faces use records that would go. The Show helpers redraw controls
 * from this state, and SetBarSilently moves bars without reaching their handlers. OK passes m_list
 * to onOk, writes the named palette and calls Finish, which ends the preview loop that RunPreview
 * runs.
 */
#include "materials/MaterialDlg.h"

#include "materials/PaletteFile.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Modal.h"
#include "platform/ui/NumberField.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>

namespace {

// Top of the colour, power and others bars: each of their positions fits one byte.
constexpr int kByteMax = 255;

const QString kPaletteFilter = QStringLiteral("Quartz Palette Files (*.xmf)");
const QString kTextureFilter =
    QStringLiteral("Windows Bitmap Files (*.bmp);;ZSoft Files (*.pcx);;PaintBrush Files (*.ppm)");

// Six fixed decimals for the property lines, e.g. 0.5f shows as "0.500000".
QString Float(float v)
{
    return QString::asprintf("%.6f", double(v));
}

// The specular, emissive or ambient component a property line (3 to 11) edits.
float* LineComponent(MaterialRecord& m, int line)
{
    float* components[] = { &m.specularRed, &m.specularGreen, &m.specularBlue, &m.emissiveRed, &m.emissiveGreen,
        &m.emissiveBlue, &m.ambientRed, &m.ambientGreen, &m.ambientBlue };
    return line >= 3 && line <= 11 ? components[line - 3] : nullptr;
}

// Uses the loader's own message when it has one; otherwise it falls back to the empty-palette
// text, which covers the case where OnOpenPalette rejects a read with no records.
QString PaletteWhy(const PaletteResult& result)
{
    if (!result.message.empty())
        return QString::fromStdString(result.message);
    return QStringLiteral("The palette holds no materials");
}

} // namespace

// m_table is kept as a reference, so the caller's vector must outlive the dialog; m_list starts as
// an independent copy of it.
CMaterialDlg::CMaterialDlg(QWidget* owner, view::LoopContext& loops, const std::vector<MaterialRecord>& table,
                           int selectedRow)
    : QDialog(owner)
    , m_list(table)
    , m_table(table)
    , m_preview(this, loops)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    setModal(false);
    // Creates the 13 empty lines first, so that SetLine's item(line) finds them when ShowCurrent
    // fills them.
    for (int line = 0; line < kPropertyLines; ++line)
        m_form.propertyList->addItem(QString());
    // The material page's row, when it names a record.
    m_currentIndex = selectedRow >= 0 && std::size_t(selectedRow) < m_list.size() ? selectedRow : -1;
    // At the start record i came from table index i; Renumbering relies on this mapping.
    for (std::size_t i = 0; i < m_list.size(); ++i)
        m_origins.push_back(std::int32_t(i));
    // The editor counts materials from 1, the materials page from 0: the page's row is shown beside.
    m_pageRow = new QLabel(this);
    // Fixed position in dialog pixels, beside the current material number.
    m_pageRow->setGeometry(168, 133, 55, 13);
    m_pageRow->setToolTip(QStringLiteral("The material's row on the materials page, counted from 0"));
    ShowCurrentNumber();
    ShowCount();
    // Each bar gets the range 0 to 255 at position 0 without firing OnColourBar and the others;
    // ShowCurrent later moves red, green and blue to the material's bytes.
    for (QScrollBar* bar : { m_form.redBar, m_form.greenBar, m_form.blueBar, m_form.powerBar, m_form.othersBar })
        SetBarSilently(bar, 0, kByteMax, 0);
    // For 5 materials opened on row 2, the range is 0 to 4 at position 2. The max with 0 makes an
    // empty list give 0 to 0 at 0 instead of a reversed range.
    SetBarSilently(m_form.currentBar, 0, std::max(0, int(m_list.size()) - 1), std::max(0, m_currentIndex));
    if (m_currentIndex >= 0)
        m_current = m_list[std::size_t(m_currentIndex)];
    // The picked colour starts as the current material's colour.
    m_picked = { m_current.red, m_current.green, m_current.blue };
    ShowCurrent();
    DrawColourArea();
    // Controls are connected only after the initial values are shown.
    ConnectControls();
    // The readout labels carry mnemonics: with a buddy the ampersand marks the key.
    const std::pair<QLabel*, QWidget*> buddies[] = { { m_form.hueLabel, m_form.hueEdit },
        { m_form.satLabel, m_form.satEdit }, { m_form.lumLabel, m_form.lumEdit },
        { m_form.redReadoutLabel, m_form.redReadout }, { m_form.greenReadoutLabel, m_form.greenReadout },
        { m_form.blueReadoutLabel, m_form.blueReadout }, { m_form.alphaReadoutLabel, m_form.alphaReadout },
        { m_form.solidLabel, m_form.pickedSwatch } };
    for (const auto& [label, buddy] : buddies)
        label->setBuddy(buddy);
    // Read-outs and the count take no typed value: typing into them would change nothing.
    for (QLineEdit* readout : { m_form.countEdit, m_form.hueEdit, m_form.satEdit, m_form.lumEdit, m_form.redReadout,
             m_form.greenReadout, m_form.blueReadout, m_form.alphaReadout })
        readout->setReadOnly(true);
}

CMaterialDlg::~CMaterialDlg() = default;

void CMaterialDlg::ConnectControls()
{
    // valueChanged drives selection. actionTriggered and the event filter cover the clicks that
    // leave the value unchanged, which valueChanged never reports.
    connect(m_form.currentBar, &QScrollBar::valueChanged, this, &CMaterialDlg::OnCurrentBar);
    connect(m_form.currentBar, &QScrollBar::actionTriggered, this, &CMaterialDlg::OnCurrentBarAction);
    m_form.currentBar->installEventFilter(this); // a bar of one position takes no clicks of its own
    connect(m_form.currentEdit, &QLineEdit::returnPressed, this, &CMaterialDlg::OnCurrentNumber);
    // 0, 1 and 2 select red, green and blue in OnColourBar's byte table.
    connect(m_form.redBar, &QScrollBar::valueChanged, this, [this](int v) { OnColourBar(0, v); });
    connect(m_form.greenBar, &QScrollBar::valueChanged, this, [this](int v) { OnColourBar(1, v); });
    connect(m_form.blueBar, &QScrollBar::valueChanged, this, [this](int v) { OnColourBar(2, v); });
    connect(m_form.powerBar, &QScrollBar::valueChanged, this, &CMaterialDlg::OnPowerBar);
    connect(m_form.othersBar, &QScrollBar::valueChanged, this, &CMaterialDlg::OnOthersBar);
    connect(m_form.propertyList, &QListWidget::currentRowChanged, this, &CMaterialDlg::OnPropertySelected);
    // Each button and its handler are listed once and connected in the loop below.
    const std::pair<QPushButton*, void (CMaterialDlg::*)()> buttons[] = {
        { m_form.createPaletteButton, &CMaterialDlg::OnCreatePalette },
        { m_form.openPaletteButton, &CMaterialDlg::OnOpenPalette },
        { m_form.savePaletteButton, &CMaterialDlg::OnSavePalette },
        { m_form.addMaterialButton, &CMaterialDlg::OnAddMaterial },
        { m_form.setMaterialButton, &CMaterialDlg::OnSetMaterial },
        { m_form.deleteMaterialButton, &CMaterialDlg::OnDeleteMaterial },
        { m_form.nameButton, &CMaterialDlg::OnName },
        { m_form.textureButton, &CMaterialDlg::OnTexture },
        { m_form.clearTextureButton, &CMaterialDlg::OnClearTexture },
        { m_form.okButton, &CMaterialDlg::OnOk },
        { m_form.cancelButton, &CMaterialDlg::OnCancel },
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
}

void CMaterialDlg::SetBarSilently(QScrollBar* bar, int minimum, int maximum, int value)
{
    // The blocker stays in force to the end of the scope, so neither a clamp by setRange nor
    // setValue emits valueChanged. Without it, setting up or reshaping a bar would call
    // OnCurrentBar or OnColourBar and overwrite m_current.
    const QSignalBlocker quiet(bar);
    bar->setRange(minimum, maximum);
    bar->setValue(value);
}

void CMaterialDlg::ShowCount()
{
    // Counts the editor's list, not the model's table.
    m_form.countEdit->setText(QString::number(m_list.size()));
}

void CMaterialDlg::SetLine(int line, const QString& text)
{
    // item() gives null for a line past the list, so such a call does nothing.
    if (QListWidgetItem* item = m_form.propertyList->item(line))
        item->setText(text);
}

void CMaterialDlg::ShowCurrent()
{
    const MaterialRecord& m = m_current;
    SetLine(0, QString::fromStdString(m.name));
    // Alpha is stored as a byte and shown as a fraction: 255 shows as "1.000000" and 128 as
    // "0.501961".
    SetLine(1, Float(m.alpha / 255.0f));
    SetLine(2, Float(m.power));
    for (int line = 3; line <= 11; ++line)
        SetLine(line, Float(*LineComponent(m_current, line)));
    SetLine(kTextureLine, QString::fromStdString(m.textureName));
    // The colour bars follow the material, so the next nudge starts from its own bytes.
    SetBarSilently(m_form.redBar, 0, kByteMax, m.red);
    SetBarSilently(m_form.greenBar, 0, kByteMax, m.green);
    SetBarSilently(m_form.blueBar, 0, kByteMax, m.blue);
}

void CMaterialDlg::ShowPreviewColour()
{
    // Sends only the packed colour of m_current; ShowPreviewRecord below sends the whole record.
    m_preview.SetColour(RecordArgb(m_current));
    m_preview.Render();
}

void CMaterialDlg::ShowPreviewRecord()
{
    m_preview.ShowRecord(m_current);
    m_preview.Render();
}

void CMaterialDlg::OnCurrentBar(int position)
{
    // The bar position is the list index; the number edit shows it plus 1.
    m_currentIndex = position;
    if (m_list.empty() || std::size_t(position) >= m_list.size())
        return;
    // Loads a copy, so edits to m_current stay out of m_list until Set Material.
    m_current = m_list[std::size_t(position)];
    ShowCurrent();
    ShowCurrentNumber();
    ShowPreviewRecord();
}

void CMaterialDlg::OnCurrentBarAction()
{
    // valueChanged follows any action that moves the value; one that does not (the bar of a single
    // material has one position) would otherwise leave no way to choose that material.
    const int position = m_form.currentBar->sliderPosition();
    // Equal values mean the action did not move the bar. The comparison with m_currentIndex keeps
    // a repeated click from reloading the material that is already current, which would drop the
    // unsaved edits in m_current.
    if (position == m_form.currentBar->value() && position != m_currentIndex)
        OnCurrentBar(position);
}

bool CMaterialDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A bar without range ignores the mouse; a click on it still chooses its one material.
    if (watched == m_form.currentBar && event->type() == QEvent::MouseButtonPress
        && m_form.currentBar->minimum() == m_form.currentBar->maximum() && !m_list.empty()
        && m_currentIndex != m_form.currentBar->value())
        OnCurrentBar(m_form.currentBar->value());
    // The press always goes on to the base filter, so the bar still sees it.
    return QDialog::eventFilter(watched, event);
}

void CMaterialDlg::OnCurrentNumber()
{
    const QString field = QStringLiteral("Current Material");
    if (m_list.empty()) {
        (void)ui::MessageBox(this, QStringLiteral("There is no material to choose: add one first."), field); // OK only
        return;
    }
    // Bounded from 1 to the count because numbers are shown from 1, so typing 3 chooses position
    // 2.
    const std::optional<std::int64_t> number =
        ui::ReadWholeNumber(this, field, m_form.currentEdit->text(), 1, std::int64_t(m_list.size()));
    if (!number) {
        ShowCurrentNumber(); // the edit shows the current material again
        return;
    }
    const int position = int(*number - 1);
    // The bar moves silently and OnCurrentBar is called directly, so the material loads exactly
    // once even when the bar was already there.
    SetBarSilently(m_form.currentBar, 0, int(m_list.size()) - 1, position);
    OnCurrentBar(position);
}

void CMaterialDlg::ShowCurrentNumber()
{
    // With index 0 the edit shows "1" and the label "(row 0)"; with -1 or an index past the end,
    // both are blank.
    const bool any = m_currentIndex >= 0 && std::size_t(m_currentIndex) < m_list.size();
    m_form.currentEdit->setText(any ? QString::number(m_currentIndex + 1) : QString());
    m_pageRow->setText(any ? QStringLiteral("(row %1)").arg(m_currentIndex) : QString());
}

void CMaterialDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter in the number edit chooses that material; it must not also press OK.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Accepting the key here stops the dialog's default button; OnCurrentNumber handles the same
    // Enter through returnPressed.
    if (enter && focusWidget() == m_form.currentEdit) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMaterialDlg::OnColourBar(int which, int position)
{
    // which must be 0, 1 or 2. The bar range keeps position within a byte. Only m_current changes,
    // and the preview gets just the new colour.
    std::uint8_t* bytes[] = { &m_current.red, &m_current.green, &m_current.blue };
    *bytes[which] = std::uint8_t(position);
    ShowPreviewColour();
}

void CMaterialDlg::OnPowerBar(int position)
{
    // Power takes the bar's whole numbers 0 to 255 directly.
    m_current.power = float(position);
    SetLine(2, Float(m_current.power));
    m_preview.UpdateMaterial(m_current);
    m_preview.Render();
}

void CMaterialDlg::OnOthersBar(int position)
{
    // The bar maps 0 to 255 onto 0 to 1, e.g. 51 gives 0.2.
    const float value = float(position) / 255.0f;
    if (m_selectedLine == 1) {
        m_current.alpha = std::uint8_t(position);
        SetLine(1, Float(value));
        ShowPreviewColour();
    } else if (float* component = LineComponent(m_current, m_selectedLine)) {
        *component = value;
        SetLine(m_selectedLine, Float(value));
        m_preview.UpdateMaterial(m_current);
        m_preview.Render();
    }
}

void CMaterialDlg::OnPropertySelected(int line)
{
    // -1 means no current row; a list of at most one line takes no selection.
    if (line < 0 || m_form.propertyList->count() <= 1)
        return;
    m_selectedLine = line;
    if (line == kTextureLine) {
        // The highlight goes back to the name; the texture line stays the one selected.
        const QSignalBlocker quiet(m_form.propertyList);
        m_form.propertyList->setCurrentRow(0);
    }
}

std::optional<QString> CMaterialDlg::AskPalettePath(bool save)
{
    ui::FileDialogCall call;
    call.owner = this;
    call.save = save;
    call.filter = kPaletteFilter;
    call.defaultSuffix = QStringLiteral("xmf");
    call.folderKey = QStringLiteral("palette");
    return ui::FileDialog(call);
}

void CMaterialDlg::OnCreatePalette()
{
    // Only names the file: nothing is written until Save Palette or OK.
    const std::optional<QString> path = AskPalettePath(true);
    if (!path)
        return;
    m_paletteName = path->toStdString();
    m_form.paletteEdit->setText(*path);
}

void CMaterialDlg::OnOpenPalette()
{
    const std::optional<QString> path = AskPalettePath(false);
    if (!path)
        return;
    // Loads into a separate vector, so a failed or empty read leaves m_list and m_origins
    // untouched.
    std::vector<MaterialRecord> read;
    const PaletteResult result = LoadPalette(path->toStdString(), read);
    if (!result.ok() || read.empty()) {
        // The list stays as it was; a damaged palette replaces nothing.
        (void)ui::MessageBox(this, QStringLiteral("The palette could not be opened: %1").arg(PaletteWhy(result)),
            QStringLiteral("Palette Not Opened")); // OK only
        return;
    }
    // The palette's records take the table's places; faces that use a record beyond the
    // palette's last would lose it (on OK they take the first material): ask first, as Delete does.
    std::uint64_t uses = 0;
    QStringList names;
    // Table records at or past the palette's size get no place. With a palette of 3 and a table of
    // 5 where facesUsing[3] is 2 and facesUsing[4] is 0, uses is 2 and only table[3]'s name is
    // listed.
    for (std::size_t t = read.size(); t < m_table.size() && t < facesUsing.size(); ++t) {
        if (facesUsing[t] == 0)
            continue;
        uses += facesUsing[t];
        names << QStringLiteral("\"%1\"").arg(QString::fromStdString(m_table[t].name));
    }
    if (uses > 0) {
        const QString text = QStringLiteral("The palette has %1 %2; %3 %4 %5 it does not have (%6). Open it "
                                            "anyway?\n\nOn OK, %7 the palette's first material.")
                                 .arg(read.size())
                                 .arg(read.size() == 1 ? QStringLiteral("material") : QStringLiteral("materials"))
                                 .arg(uses)
                                 .arg(uses == 1 ? QStringLiteral("face uses") : QStringLiteral("faces use"))
                                 .arg(names.size() == 1 ? QStringLiteral("a material") : QStringLiteral("materials"))
                                 .arg(names.join(QStringLiteral(", ")))
                                 .arg(uses == 1 ? QStringLiteral("that face takes") : QStringLiteral("those faces take"));
        if (ui::MessageBox(this, text, QStringLiteral("Open Palette"), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return;
    }
    m_paletteName = path->toStdString();
    m_form.paletteEdit->setText(*path);
    m_list = std::move(read);
    // The palette's records take the table's places: a face keeps its number where one is left.
    m_origins.clear();
    for (std::size_t i = 0; i < m_list.size(); ++i)
        m_origins.push_back(i < m_table.size() ? std::int32_t(i) : -1);
    ShowCount();
    // The second record becomes current when the palette has at least two, otherwise the first.
    const int position = std::min(1, int(m_list.size()) - 1);
    SetBarSilently(m_form.currentBar, 0, int(m_list.size()) - 1, position);
    m_currentIndex = position;
    // Replacing m_current drops any edits not yet set.
    m_current = m_list[std::size_t(position)];
    ShowCurrentNumber();
    ShowCurrent();
    ShowPreviewRecord();
}

void CMaterialDlg::OnSavePalette()
{
    if (m_paletteName.empty()) {
        (void)ui::MessageBox(this,
            QStringLiteral("Before a palette can be saved, you must have pressed the <Create Palette> button and "
                           "entered a save name"),
            QStringLiteral("File Name Error")); // OK only
        return;
    }
    // The model's table: materials added here reach a palette through OK.
    const PaletteResult result = SavePalette(m_paletteName, m_table);
    if (!result.ok()) {
        TellSaveFailed(result.message);
        return;
    }
    (void)ui::MessageBox(this, QStringLiteral("Palette Saved"), QString::fromStdString(m_paletteName)); // OK only
}

void CMaterialDlg::TellSaveFailed(const std::string& why)
{
    (void)ui::MessageBox(this, QStringLiteral("The palette could not be saved: %1").arg(QString::fromStdString(why)),
        QString::fromStdString(m_paletteName)); // OK only
}

void CMaterialDlg::OnAddMaterial()
{
    // The copy gets origin -1, so Renumbering ignores it. The new last entry becomes current, and
    // the bar's range grows to reach it.
    m_list.push_back(m_current);
    m_origins.push_back(-1);
    m_currentIndex = int(m_list.size()) - 1;
    SetBarSilently(m_form.currentBar, 0, m_currentIndex, m_currentIndex);
    ShowCount();
    ShowCurrentNumber();
}

void CMaterialDlg::OnSetMaterial()
{
    // Writes m_current back into its slot; does nothing when no valid index is current.
    if (m_currentIndex >= 0 && std::size_t(m_currentIndex) < m_list.size())
        m_list[std::size_t(m_currentIndex)] = m_current;
}

void CMaterialDlg::OnDeleteMaterial()
{
    if (m_currentIndex < 0 || std::size_t(m_currentIndex) >= m_list.size())
        return;
    // Faces that use the record take another on OK (see ReplaceMaterials): ask first.
    const std::int32_t origin = m_origins[std::size_t(m_currentIndex)];
    const std::uint32_t uses = origin >= 0 && std::size_t(origin) < facesUsing.size() ? facesUsing[std::size_t(origin)] : 0;
    if (uses > 0) {
        const QString text = QStringLiteral("%1 %2 the material \"%3\". Delete it anyway?\n\nOn OK, %4 the first "
                                            "material left, or no material (keeping %5 colour) if none is left.")
                                 .arg(uses)
                                 .arg(uses == 1 ? QStringLiteral("face uses") : QStringLiteral("faces use"))
                                 .arg(QString::fromStdString(m_list[std::size_t(m_currentIndex)].name))
                                 .arg(uses == 1 ? QStringLiteral("that face takes") : QStringLiteral("those faces take"))
                                 .arg(uses == 1 ? QStringLiteral("its") : QStringLiteral("their"));
        if (ui::MessageBox(this, text, QStringLiteral("Delete Material"), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return;
    }
    // Both vectors are erased at the same index so that they stay parallel.
    m_list.erase(m_list.begin() + m_currentIndex);
    m_origins.erase(m_origins.begin() + m_currentIndex);
    // Index, bar and count follow the shorter list.
    m_currentIndex = std::min(m_currentIndex, int(m_list.size()) - 1);
    SetBarSilently(m_form.currentBar, 0, std::max(0, int(m_list.size()) - 1), std::max(0, m_currentIndex));
    ShowCount();
    // The record now at the index is the current one, so that Set Material writes what is shown,
    // not the deleted record over its neighbour.
    ShowCurrentNumber();
    // With the list empty, m_current keeps the deleted record's values and the controls are not
    // redrawn.
    if (m_currentIndex < 0)
        return;
    m_current = m_list[std::size_t(m_currentIndex)];
    ShowCurrent();
    ShowPreviewRecord();
}

std::vector<std::int32_t> CMaterialDlg::Renumbering() const
{
    // Sized to the table, with every entry starting at -1, which means deleted.
    std::vector<std::int32_t> renumbering(m_table.size(), -1);
    for (std::size_t i = 0; i < m_origins.size(); ++i) {
        const std::int32_t origin = m_origins[i];
        // Only the first list index that names a table index claims it. Origins 2, -1, 0 on a
        // table of 3 give 2, -1, 0.
        if (origin >= 0 && std::size_t(origin) < renumbering.size() && renumbering[std::size_t(origin)] < 0)
            renumbering[std::size_t(origin)] = std::int32_t(i);
    }
    return renumbering;
}

void CMaterialDlg::OnName()
{
    m_current.setName(m_form.nameEdit->text().toStdString());
    // Shows m_current.name rather than the typed text, so the line shows what setName stored.
    SetLine(0, QString::fromStdString(m_current.name));
}

void CMaterialDlg::OnTexture()
{
    ui::FileDialogCall call;
    call.owner = this;
    call.save = false;
    call.filter = kTextureFilter;
    call.defaultSuffix = QStringLiteral("bmp");
    call.folderKey = QStringLiteral("texture");
    const std::optional<QString> path = ui::FileDialog(call);
    if (!path)
        return;
    m_current.setTextureName(path->toStdString());
    SetLine(kTextureLine, *path);
    // The texture is handed to the preview only once its box exists; a failed load is reported,
    // and the frame is rendered either way.
    if (m_preview.HasBox() && !m_preview.ShowTexture(m_current.textureName)) {
        (void)ui::MessageBox(this, QStringLiteral("The texture file %1 could not be loaded").arg(*path),
            QStringLiteral("Texture Not Loaded")); // OK only
    }
    m_preview.Render();
}

void CMaterialDlg::OnClearTexture()
{
    // "none" is the record's no-texture value, shown the same way on its line.
    m_current.setTextureName("none");
    SetLine(kTextureLine, QStringLiteral("none"));
    if (m_preview.HasBox()) {
        m_preview.Rebuild();
        m_preview.Render();
    }
}

void CMaterialDlg::OnOk()
{
    // onOk gets m_list before the palette is written and before Finish hides the editor.
    if (onOk)
        onOk(m_list);
    if (!m_paletteName.empty()) {
        // OK writes the editor's list; Save Palette writes the model's table.
        const PaletteResult result = SavePalette(m_paletteName, m_list);
        if (!result.ok())
            TellSaveFailed(result.message);
    }
    Finish();
}

void CMaterialDlg::OnCancel()
{
    const int answer = ui::MessageBox(this, QStringLiteral("Are you sure you want to cancel the changes?"),
        windowTitle(), ui::MB_YESNO);
    if (answer == ui::IDYES)
        Finish();
}

void CMaterialDlg::reject()
{
    // Escape goes through the same question as Cancel instead of closing at once.
    OnCancel();
}

void CMaterialDlg::closeEvent(QCloseEvent* event)
{
    // The close is always ignored: the window hides only through Finish. Once finished, a close
    // does nothing more.
    event->ignore();
    if (!m_finished)
        OnCancel();
}

void CMaterialDlg::Finish()
{
    // Set first, so that closeEvent and the loops in RunPreview see the editor as done.
    m_finished = true;
    if (renderMainView)
        renderMainView();
    // Ends only the preview's own loop; the program goes on.
    m_preview.Host().EndLoop();
    hide();
}

void CMaterialDlg::RunPreview()
{
    // While this is set, paintEvent may build the preview box and Pick may report a missing one.
    m_previewRunning = true;
    update(); // the first paint builds the box once the loop has made the scene
    // Blocks until the preview's frame loop ends.
    const int code = m_preview.Host().RunFrameLoop(m_form.previewFrame);
    m_previewRunning = false;
    // Ended by OK or Cancel through Finish; nothing else to do.
    if (m_finished)
        return;
    view::LoopContext& loops = m_preview.Host().Context();
    // A quit flag or a non-zero code is posted again with the same code, so the outer loop ends
    // too.
    if (loops.QuitFlag() != 0 || code != 0) {
        // The program is ending: the quit message was meant for the loop outside as well.
        loops.PostQuitMessage(code);
        return;
    }
    // No preview (the device could not be made): the editor still works until OK or Cancel.
    QEventLoop wait;
    // Falls back to a local event loop that waits until Finish or a quit.
    while (!m_finished && loops.QuitFlag() == 0)
        wait.processEvents(QEventLoop::WaitForMoreEvents);
}

void CMaterialDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The box is built on the first paint after the scene exists; HasBox keeps later paints from
    // building it again.
    if (m_previewRunning && !m_preview.HasBox() && m_preview.Host().SceneBuilt() && m_preview.BuildBox())
        ShowPreviewRecord();
}

void CMaterialDlg::DrawColourArea()
{
    // Colour depth of the dialog's display, in bits.
    const int bits = depth();
    if (bits != 24 && bits != 32)
        return; // other depths: the spectrum and the bar stay empty
    m_spectrum = DrawSpectrum(m_form.spectrum->width(), m_form.spectrum->height());
    m_form.spectrum->setPixmap(QPixmap::fromImage(m_spectrum));
    // The luminance bar and the swatch both start from m_picked, which the constructor set to the
    // current material's colour.
    m_form.luminanceBar->setPixmap(
        QPixmap::fromImage(DrawLuminanceBar(m_form.luminanceBar->width(), m_form.luminanceBar->height(), m_picked)));
    QPixmap swatch(m_form.pickedSwatch->size());
    swatch.fill(QColor(m_picked.red, m_picked.green, m_picked.blue));
    m_form.pickedSwatch->setPixmap(swatch);
}

void CMaterialDlg::mousePressEvent(QMouseEvent* event)
{
    // A left click picks the colour into the material; a right click only shows it.
    const bool left = event->button() == Qt::LeftButton;
    if (left || event->button() == Qt::RightButton)
        Pick(event->position().toPoint(), left);
    QDialog::mousePressEvent(event);
}

void CMaterialDlg::Pick(QPoint at, bool takeIntoMaterial)
{
    // The click point and both rectangles are taken in the dialog's coordinates.
    const QRect spectrum = m_form.spectrum->geometry();
    const QRect bar = m_form.luminanceBar->geometry();
    const bool inBar = bar.contains(at);
    if (!spectrum.contains(at) && !inBar)
        return;
    // The colour shown under the mouse.
    const QLabel* source = inBar ? m_form.luminanceBar : m_form.spectrum;
    const QImage shown = source->pixmap().toImage();
    // Translates to the label's own pixels; valid() rejects points outside the image, such as on
    // an empty pixmap when the area was not drawn.
    const QPoint local = at - source->geometry().topLeft();
    if (!shown.valid(local))
        return;
    const QColor colour = shown.pixelColor(local);
    m_picked = { std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()) };

    m_form.redReadout->setText(QString::number(m_picked.red));
    m_form.greenReadout->setText(QString::number(m_picked.green));
    m_form.blueReadout->setText(QString::number(m_picked.blue));
    const HslReadout hsl = ToHsl(m_picked);
    m_form.hueEdit->setText(QString::number(hsl.hue));
    m_form.satEdit->setText(QString::number(hsl.saturation));
    m_form.lumEdit->setText(QString::number(hsl.lightness));
    // Only a pick from the spectrum redraws the bar; a pick from the bar leaves it as it is.
    if (!inBar) {
        m_form.luminanceBar->setPixmap(QPixmap::fromImage(
            DrawLuminanceBar(m_form.luminanceBar->width(), m_form.luminanceBar->height(), m_picked)));
    }
    QPixmap swatch(m_form.pickedSwatch->size());
    swatch.fill(colour);
    m_form.pickedSwatch->setPixmap(swatch);

    if (m_preview.HasBox()) {
        // Packs an opaque ARGB value: (200, 100, 50) gives 0xFFC86432.
        m_preview.SetColour(0xFF000000u | (std::uint32_t(m_picked.red) << 16) | (std::uint32_t(m_picked.green) << 8)
            | m_picked.blue);
        m_preview.Render();
    } else if (m_previewRunning) {
        (void)ui::MessageBox(this, QStringLiteral("no mesh"), QStringLiteral("color set failure")); // OK only
    }
    if (takeIntoMaterial) {
        // The bars move to the picked bytes and write them into the material.
        m_form.redBar->setValue(m_picked.red);
        m_form.greenBar->setValue(m_picked.green);
        m_form.blueBar->setValue(m_picked.blue);
        m_current.red = m_picked.red;
        m_current.green = m_picked.green;
        m_current.blue = m_picked.blue;
    }
}
