/*
 * Lists the model's material table and shows the front and back material choices as index texts
 * and colour swatches. The page redraws only when the edit controller reports a change: a replaced
 * table or model relists the rows, and a changed choice or a replaced model redraws both sides. A
 * button choice goes to the controller first, and its side changes only when the controller
 * accepts the row. Swatch objects are made on first use and attached to labels looked up in the
 * main window.
 */
#include "panels/MaterialCtrl.h"

#include <algorithm>

#include "edit/EditController.h"
#include "model/ClipTexture.h"
#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

using idc::materials::kFrontIndexEdit;
using idc::materials::kBackIndexEdit;
// Side in pixels that a texture picture is scaled to; the scaling ignores the picture's own aspect
// ratio.
constexpr int kSwatchSize = 48;
// A texture name of five stored bytes or fewer ("none") names no file.
constexpr std::uint32_t kNoTextureLength = 5;

// Six decimals for the float columns, e.g. 0.5 shows as "0.500000".
QString Float(float v)
{
    return QString::asprintf("%.6f", double(v));
}

} // namespace

CMaterialCtrl::CMaterialCtrl(QWidget* host)
    : CTemplatePage(host)
{
    // The index fields show the choices the buttons made; a number typed there would be ignored.
    for (const int id : { kFrontIndexEdit, kBackIndexEdit }) {
        if (auto* edit = ui::FindControlAs<QLineEdit>(this, id))
            edit->setReadOnly(true);
    }
    connect(m_form.frontFaceButton, &QPushButton::clicked, this, [this] { OnChoose(false); });
    connect(m_form.backFaceButton, &QPushButton::clicked, this, [this] { OnChoose(true); });
    connect(m_form.clearBackButton, &QPushButton::clicked, this, [this] { OnClearBack(); });
    // The QPointer drops a report that arrives after the page is gone; a page without an editor
    // never refreshes itself.
    if (CEditController* editor = Editor()) {
        editor->AddObserver([page = QPointer<CMaterialCtrl>(this)](const ModelChange& change) {
            if (page)
                page->OnModelChanged(change);
        });
    }
}

CMaterialCtrl::~CMaterialCtrl() = default;

void CMaterialCtrl::OnModelChanged(const ModelChange& change)
{
    // ModelReplaced passes both tests, so a new model relists the rows first and then redraws the
    // choices.
    if (change.kind == ModelChange::Kind::MaterialsReplaced || change.kind == ModelChange::Kind::ModelReplaced)
        RefreshRows();
    if (change.kind == ModelChange::Kind::MaterialChoiceChanged || change.kind == ModelChange::Kind::ModelReplaced)
        ShowChoices();
}

void CMaterialCtrl::ShowChoices()
{
    const CEditController* editor = Editor();
    if (!editor)
        return;
    const ModelStore& model = editor->Model();
    // Clamps a 0..1 channel and rounds it to 0..255: 0.5 gives 127.5 + 0.5 = 128, and 1.2 clamps
    // to 255.
    const auto byte = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (const bool back : { false, true }) {
        // A negative index means the side has no chosen material, so its edit is emptied.
        const std::int32_t index = back ? model.backMaterialIndex : model.frontMaterialIndex;
        (void)ui::SetControlText(this, back ? kBackIndexEdit : kFrontIndexEdit,
            index < 0 ? QString() : QString::number(index)); // on this page
        const ColourF& colour = back ? model.backColour : model.frontColour;
        // A side never chosen since the start (or the last new model) shows an empty swatch.
        if (index < 0 && colour.r == 0 && colour.g == 0 && colour.b == 0 && colour.a == 0) {
            (back ? m_backSwatch : m_frontSwatch).reset();
            // The label is cleared here directly; the next choice makes a fresh swatch object
            // through Swatch.
            if (auto* label = ui::FindControlAs<QLabel>(window(), back ? idc::kBackSwatch : idc::kFrontSwatch))
                label->clear();
            continue;
        }
        // Any other side, even one with an index but an all-zero colour, is recoloured from the
        // model's float colour.
        Swatch(back).recolour(byte(colour.r), byte(colour.g), byte(colour.b));
    }
}

void CMaterialCtrl::RefreshRows()
{
    // The list is emptied first so that records gone from the table leave no rows; row i is record
    // i.
    ui::DeleteAllItems(m_list);
    if (!Editor())
        return;
    const std::vector<MaterialRecord>& table = Editor()->Model().materials;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MaterialRecord& m = table[i];
        const int row = ui::InsertItem(m_list, int(i), QString::number(i));
        const QString texts[] = { QString::fromStdString(m.name), QString::number(m.red), QString::number(m.green),
            QString::number(m.blue), QString::number(m.alpha), Float(m.power), Float(m.specularRed),
            Float(m.specularGreen), Float(m.specularBlue), Float(m.emissiveRed), Float(m.emissiveGreen),
            Float(m.emissiveBlue), Float(m.ambientRed), Float(m.ambientGreen), Float(m.ambientBlue),
            QString::fromStdString(m.textureName) };
        // Column c shows texts[c - 1], so the sixteen texts fill columns 1 to 16 after the index
        // in column 0.
        for (int column = 1; column <= int(std::size(texts)); ++column)
            ui::SetItemText(m_list, row, column, texts[column - 1]);
    }
}

CClipTexture& CMaterialCtrl::Swatch(bool back)
{
    std::unique_ptr<CClipTexture>& swatch = back ? m_backSwatch : m_frontSwatch;
    if (!swatch) {
        swatch = std::make_unique<CClipTexture>();
        // Without the label the swatch object is still kept and returned, only unattached.
        if (auto* label = ui::FindControlAs<QLabel>(window(), back ? idc::kBackSwatch : idc::kFrontSwatch))
            swatch->attachSwatch(label, SwatchDepth(label));
    }
    return *swatch;
}

void CMaterialCtrl::OnChoose(bool back)
{
    CEditController* editor = Editor();
    const int row = ui::FirstSelectedRow(m_list);
    if (!editor || row < 0)
        return;
    if (!(back ? editor->ChooseBackMaterial(row) : editor->ChooseFrontMaterial(row)))
        return; // the row names no record (the list is out of step): nothing chosen
    (void)ui::SetControlText(this, back ? kBackIndexEdit : kFrontIndexEdit, QString::number(row)); // on this page
    // The controller accepted the row, so it indexes an existing record.
    const MaterialRecord& record = editor->Model().materials[std::size_t(row)];
    CClipTexture& swatch = Swatch(back);
    // The colour is set first, so a texture that fails to load still leaves the record's colour
    // showing.
    swatch.recolour(record.red, record.green, record.blue);
    QLabel* label = swatch.swatch();
    // A stored name length of 5 stops here, while 12 goes on to load the file.
    if (!label || record.textureNameLength <= kNoTextureLength)
        return;
    // The name is used as a path as it stands; a relative name resolves against the working
    // directory.
    const QPixmap picture(QString::fromStdString(record.textureName));
    if (picture.isNull()) {
        (void)ui::MessageBox(this, QStringLiteral("The texture file %1 could not be loaded; the swatch shows the colour")
                                       .arg(QString::fromStdString(record.textureName)),
            QStringLiteral("Texture Not Loaded")); // OK only
        return;
    }
    label->setPixmap(picture.scaled(kSwatchSize, kSwatchSize));
}

void CMaterialCtrl::OnClearBack()
{
    // The back edit is emptied even when there is no controller to clear the choice.
    if (CEditController* editor = Editor())
        editor->ClearBackMaterial();
    (void)ui::SetControlText(this, kBackIndexEdit, QString()); // on this page
}
