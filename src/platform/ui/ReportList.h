// A report list: a table view dressed as a plain list (no row numbers, no grid, whole rows
// selected, one fixed row height) over a table of rows whose texts are made only when the view or
// a reader asks for them. Rows that mirror data kept elsewhere come from a
// row source the owner supplies; texts written into a cell on purpose are kept and shown instead,
// and they move with their row when rows are inserted or removed above them. Showing a million
// rows costs no more than showing a hundred: nothing is made per row, neither in the model nor in
// the view, which places row r at r times the row height without laying out the rows before it.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QHeaderView>
#include <QTableView>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ui {

// The text of a cell of a row that mirrors the owner's data.
using RowSource = std::function<QString(int row, int column)>;

class ReportModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ReportModel(QObject* parent = nullptr);

    // Without the base's checks through rowCount and columnCount: the view asks once per row.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Columns: a left-aligned heading each; `index` is clamped to 0 .. count.
    int InsertColumn(int index, const QString& heading);
    QString Heading(int column) const;

    // Where rows that hold no text of their own get their texts (none: they are empty).
    void SetSource(RowSource source);

    // The text of a cell: the text written into it, else the source's (empty without a row).
    QString Text(int row, int column) const;
    // Inserts a row holding `text` in column 0 and nothing in the others (clamped to the end).
    int InsertStoredRow(int row, const QString& text);
    // Inserts `count` rows at `row` (clamped) whose texts come from the source.
    int InsertSourceRows(int row, int count);
    // Writes a cell of an existing row; false when the row does not exist or the column is negative.
    bool SetText(int row, int column, const QString& text);
    // Removes rows first .. first + count - 1; false (and nothing removed) when they are not all there.
    bool RemoveRows(int first, int count);
    // `rows` rows, every one from the source; the texts written before are dropped.
    void Reset(int rows);
    // Rows first .. first + count - 1 (those that exist) show the source again, written texts dropped.
    void Refresh(int first, int count);
    // How many rows hold texts of their own.
    int StoredRowCount() const { return int(m_stored.size()); }

private:
    struct StoredRow {
        bool whole = false; // inserted with its own texts: a column never written is empty
        std::vector<std::optional<QString>> cells;
    };
    // Rows from `from` on move by `by` (the rows below `from + by` are already gone when by < 0).
    void MoveStoredRows(int from, int by);

    int m_rows = 0;
    std::vector<QString> m_headings;
    RowSource m_source;
    std::map<int, StoredRow> m_stored; // by row; few entries in a list that mirrors a source
};

class ReportList : public QTableView {
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);

    ReportModel& Rows() { return *m_model; }
    const ReportModel& Rows() const { return *m_model; }

    // The column headings.
    QHeaderView* header() const { return horizontalHeader(); }
    // The height of every row: one line of text in the list's font.
    int RowHeight() const { return verticalHeader()->defaultSectionSize(); }

signals:
    // The selected rows changed (by the user, a program or rows going away).
    void itemSelectionChanged();

protected:
    // Up and down move by rows, Home and End go to the first and last row, and left and right
    // scroll the columns sideways: the keys of a list, not of a grid of cells.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void changeEvent(QEvent* event) override;
    // The current row is framed whole while the list has the focus.
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    // Puts the first visible row's top at the top edge when scrolled to the end.
    void KeepRowsWhole();
    // Repaints a whole row (nothing for -1).
    void UpdateRow(int row);
    // Sizes the rows to the current font and style.
    void FitRowHeight();

    ReportModel* m_model;
};

} // namespace ui
