// A report list: a list view of our own (column headings, whole rows selected, one fixed row
// height) over a table of rows whose texts are made only when the view or a reader asks for them. Rows that mirror data kept elsewhere come from a
// row source the owner supplies; texts written into a cell on purpose are kept and shown instead,
// and they move with their row when rows are inserted or removed above them. Showing a million
// rows costs no more than showing a hundred: nothing is made per row, neither in the model nor in
// the view, which places row r at r times the row height and keeps nothing per row.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QAbstractItemView>
#include <QHeaderView>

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

class ReportList : public QAbstractItemView {
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);

    ReportModel& Rows() { return *m_model; }
    const ReportModel& Rows() const { return *m_model; }

    // The column headings: the user can widen a column or drag it to another place (not the first).
    QHeaderView* header() const { return m_header; }
    void setColumnWidth(int column, int width) { m_header->resizeSection(column, width); }
    int columnWidth(int column) const { return m_header->sectionSize(column); }
    // The height of every row: one line of text in the list's font.
    int RowHeight() const { return m_rowHeight; }
    // The row shown at the top.
    int FirstVisibleRow() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    // The selected rows changed (by the user, a program or rows going away).
    void itemSelectionChanged();

protected:
    // Up and down move by rows, page keys by a viewful, Home and End go to the first and last
    // row, and left and right scroll the columns sideways: the keys of a list.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    // The current row is framed whole while the list has the focus.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sizes the rows to the current font and style.
    void FitRowHeight();
    // The row at a height of the viewport (may be past the last row or negative).
    qint64 RowAtY(int y) const;
    // The viewport's y of a row's top, clamped far outside the viewport for rows far away.
    int RowY(int row) const;
    // How many whole rows the viewport holds (at least one).
    int WholeRowsShown() const;
    // Repaints a whole row (nothing for -1).
    void UpdateRow(int row);

    ReportModel* m_model;
    QHeaderView* m_header;
    int m_rowHeight = 1;
    bool m_inGeometries = false; // setting the viewport's margins resizes it
};

} // namespace ui
