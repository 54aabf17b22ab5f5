// The "Materials" page (template 134): the material table, one row per record in the list (1018),
// and the choice of the front and back materials that face building applies. The choices show in
// the main window's front and back swatches (1020, 1021).
#pragma once

#include "panels/PanelPage.h"
#include "ui_MaterialCtrl.h"

#include <memory>

class CClipTexture;
struct ModelChange;

class CMaterialCtrl : public CTemplatePage<Ui::MaterialCtrl> {
    Q_OBJECT

public:
    explicit CMaterialCtrl(QWidget* host);
    ~CMaterialCtrl() override;

    // Lists the model's material table again.
    void RefreshRows();

private:
    void OnModelChanged(const ModelChange& change);
    void OnChoose(bool back);
    void OnClearBack();
    // The index edits and swatches as the model's front and back choices are (after a new model,
    // an undo or a redo): a side never chosen shows an empty edit and an empty swatch, as at start.
    void ShowChoices();
    // One swatch object per side, made on first use and recoloured on each choice.
    CClipTexture& Swatch(bool back);

    std::unique_ptr<CClipTexture> m_frontSwatch;
    std::unique_ptr<CClipTexture> m_backSwatch;
};
