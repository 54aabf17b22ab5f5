// CMaterialDlg, the material editor (template 136, "Choose Object Color"): a modeless window that
// edits a private copy of the material table one material at a time, opens and saves palettes,
// picks colours from its colour area and shows the current material on a preview box. OK hands
// the list back through `onOk`; Cancel drops it.
#pragma once

#include "materials/ColourArea.h"
#include "materials/MaterialPreview.h"
#include "model/MaterialRecord.h"
#include "ui_MaterialDlg.h"

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CMaterialDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPropertyLines = 13;
    static constexpr int kTextureLine = 12;

    // `table` is the model's material table (read by Save Palette, copied into the editor's list);
    // `selectedRow` the material page's selected row (-1: none).
    CMaterialDlg(QWidget* owner, view::LoopContext& loops, const std::vector<MaterialRecord>& table, int selectedRow);
    ~CMaterialDlg() override;

    // OK: the new material table. Called before the palette is written and the editor closes.
    // Renumbering() then says where each record of the table went.
    std::function<void(std::vector<MaterialRecord>)> onOk;
    // How many faces use each record of the table (by index); Delete Material asks before it
    // takes a record that faces use. Empty: no face uses any.
    std::vector<std::uint32_t> facesUsing;
    // For each record of the table the editor opened on, its index in the editor's list, or -1
    // when it was deleted. After Open Palette the palette's records take the table's places.
    std::vector<std::int32_t> Renumbering() const;
    // Renders one frame of the main 3D view (after OK and Cancel).
    std::function<void()> renderMainView;

    // Runs the preview's frame loop until OK or Cancel (or the program's quit message, which it
    // passes on to the loop outside). Returns when the editor is done.
    void RunPreview();
    bool Finished() const { return m_finished; }
    CMaterialPreview& Preview() { return m_preview; }

    // Editor state, read by tests and the preview.
    std::vector<MaterialRecord> m_list;
    MaterialRecord m_current;
    int m_currentIndex = -1;
    std::string m_paletteName;
    int m_selectedLine = -1;
    PickedColour m_picked;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ConnectControls();
    void SetBarSilently(class QScrollBar* bar, int minimum, int maximum, int value);
    void ShowCount();
    void ShowCurrent(); // property lines and the colour bars from the current material
    void SetLine(int line, const QString& text);
    void ShowPreviewColour();
    void ShowPreviewRecord();

    void OnCurrentBar(int position);
    // A bar action that leaves the value where it is (one material, or at an end) still makes
    // that position the current material.
    void OnCurrentBarAction();
    // Enter in the current material number: that material becomes the current one.
    void OnCurrentNumber();
    void ShowCurrentNumber(); // the number edit and the page row beside it
    void OnColourBar(int which, int position);
    void OnPowerBar(int position);
    void OnOthersBar(int position);
    void OnPropertySelected(int line);
    // The palette file the user picks in the file dialog (to write when `save`), or nothing.
    std::optional<QString> AskPalettePath(bool save);
    void OnCreatePalette();
    void OnOpenPalette();
    void OnSavePalette();
    void OnAddMaterial();
    void OnSetMaterial();
    void OnDeleteMaterial();
    void OnName();
    void OnTexture();
    void OnClearTexture();
    void OnOk();
    void OnCancel();
    void Finish();
    void Pick(QPoint at, bool takeIntoMaterial);
    void DrawColourArea();
    void TellSaveFailed(const std::string& why);

    const std::vector<MaterialRecord>& m_table;
    // Parallel to m_list: the table index each record came from, -1 for a new one.
    std::vector<std::int32_t> m_origins;
    class QLabel* m_pageRow = nullptr; // which materials-page row the current material is
    Ui::MaterialDlg m_form;
    CMaterialPreview m_preview;
    QImage m_spectrum;
    bool m_finished = false;
    bool m_previewRunning = false;
};
