/*
 * ReportModel is a flat table whose cells come from a RowSource callback unless a row keeps texts
 * of its own in m_stored, a map keyed by row number that every row insertion and removal shifts.
 * ReportList is an item view that draws this model itself in rows of one fixed height: its
 * vertical scroll bar counts rows, not pixels, and its horizontal header supplies column positions
 * and scrolls sideways with the rows. Every row-to-pixel conversion goes through RowAtY and RowY,
 * which divide or multiply by m_rowHeight, so FitRowHeight runs in the constructor before any
 * layout. Only the rows a paint reaches ask the model for their texts.
 */
#include "platform/ui/ReportList.h"

#include <QEvent>
#include <QMetaObject>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace ui {

ReportModel::ReportModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QModelIndex ReportModel::index(int row, int column, const QModelIndex& parent) const
{
    // Anything outside the current rows and headings, or with a parent, is an invalid index: the
    // table has one level only.
    if (parent.isValid() || row < 0 || row >= m_rows || column < 0 || column >= int(m_headings.size()))
        return {};
    return createIndex(row, column);
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
    // Text gives each cell its stored text first and the source's second.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Text(index.row(), index.column());
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_headings.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_headings[std::size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable the view's edit triggers open no editor on these cells.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int ReportModel::InsertColumn(int index, const QString& heading)
{
    // Out-of-range positions are clamped, e.g. -5 inserts in front and 99 appends, and the
    // position actually used is returned.
    index = std::clamp(index, 0, int(m_headings.size()));
    beginInsertColumns(QModelIndex(), index, index);
    m_headings.insert(m_headings.begin() + index, heading);
    endInsertColumns();
    return index;
}

QString ReportModel::Heading(int column) const
{
    return column >= 0 && column < int(m_headings.size()) ? m_headings[std::size_t(column)] : QString();
}

void ReportModel::SetSource(RowSource source)
{
    m_source = std::move(source);
    // The new source may answer every cell differently, so the whole table is announced as
    // changed; stored texts still win over it.
    if (m_rows > 0 && !m_headings.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_headings.size()) - 1));
}

QString ReportModel::Text(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0)
        return {};
    // A row made by InsertStoredRow is "whole": it shows only its own cells, e.g. "Total" in
    // column 0 and nothing from the source elsewhere; a row given texts by SetText falls back to
    // the source for any cell it lacks.
    if (const auto at = m_stored.find(row); at != m_stored.end()) {
        const StoredRow& stored = at->second;
        if (std::size_t(column) < stored.cells.size() && stored.cells[std::size_t(column)])
            return *stored.cells[std::size_t(column)];
        if (stored.whole)
            return {};
    }
    return m_source ? m_source(row, column) : QString();
}

void ReportModel::MoveStoredRows(int from, int by)
{
    // Taken out in ascending order and put back at the end: the moved rows stay above the rest.
    std::vector<decltype(m_stored)::node_type> moved;
    for (auto at = m_stored.lower_bound(from); at != m_stored.end();)
        moved.push_back(m_stored.extract(at++));
    for (auto& node : moved) {
        node.key() += by;
        m_stored.insert(m_stored.end(), std::move(node));
    }
}

int ReportModel::InsertSourceRows(int row, int count)
{
    // The position is clamped into 0..m_rows even when nothing is inserted, so callers always get
    // a usable row back.
    row = std::clamp(row, 0, m_rows);
    if (count <= 0)
        return row;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // With stored rows at 3 and 5, inserting 2 rows at 4 leaves row 3 alone and moves row 5 to 7;
    // the new rows 4 and 5 have no stored text and ask the source.
    MoveStoredRows(row, count);
    m_rows += count;
    endInsertRows();
    return row;
}

int ReportModel::InsertStoredRow(int row, const QString& text)
{
    row = std::clamp(row, 0, m_rows);
    beginInsertRows(QModelIndex(), row, row);
    MoveStoredRows(row, 1);
    // MoveStoredRows has cleared this key, so operator[] makes a fresh entry here.
    StoredRow& stored = m_stored[row];
    stored.whole = true;
    stored.cells.assign(1, text);
    ++m_rows;
    endInsertRows();
    return row;
}

bool ReportModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows || column < 0)
        return false;
    // A row without stored texts gets a non-whole entry here; cells padded in by resize stay empty
    // optionals and so still come from the source.
    StoredRow& stored = m_stored[row];
    if (stored.cells.size() <= std::size_t(column))
        stored.cells.resize(std::size_t(column) + 1);
    stored.cells[std::size_t(column)] = text;
    // Cells past the last heading are kept but have no model index to announce.
    if (column < int(m_headings.size())) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, { Qt::DisplayRole });
    }
    return true;
}

bool ReportModel::RemoveRows(int first, int count)
{
    // The test is written as first > m_rows - count so that first + count is never formed when it
    // could exceed m_rows; e.g. with 10 rows, first 8 and count 3 are refused.
    if (first < 0 || count <= 0 || first > m_rows - count)
        return false;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    m_stored.erase(m_stored.lower_bound(first), m_stored.lower_bound(first + count));
    // The erase left keys first..first+count-1 free, so shifting the later rows down by count
    // meets no stored row below first.
    MoveStoredRows(first + count, -count);
    m_rows -= count;
    endRemoveRows();
    return true;
}

void ReportModel::Reset(int rows)
{
    beginResetModel();
    // A negative count gives an empty table; all stored texts go, so every cell then comes from
    // the source.
    m_rows = std::max(0, rows);
    m_stored.clear();
    endResetModel();
}

void ReportModel::Refresh(int first, int count)
{
    const int begin = std::max(0, first);
    // The span is clipped to the rows: first -2 with count 5 refreshes rows 0 to 2.
    const int end = std::min(m_rows, first + std::max(0, count));
    if (begin >= end)
        return;
    // Stored texts in the span are dropped, whole rows included, so these rows read from the
    // source again.
    m_stored.erase(m_stored.lower_bound(begin), m_stored.lower_bound(end));
    if (!m_headings.empty())
        emit dataChanged(index(begin, 0), index(end - 1, int(m_headings.size()) - 1), { Qt::DisplayRole });
}

namespace {

// Cells are drawn without a focus frame of their own: the list frames the whole current row.
class RowFocusDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        // With the cell's focus flag cleared, paintEvent's single frame across the current row is
        // the only focus mark.
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

// Rows further than this from the viewport are placed this far away: off screen all the same.
constexpr qint64 kFarAway = qint64(1) << 30;

} // namespace

ReportList::ReportList(QWidget* parent)
    : QAbstractItemView(parent)
    , m_model(new ReportModel(this))
    , m_header(new QHeaderView(Qt::Horizontal, this))
{
    // The model is owned by the list and not replaced later; every method reads m_model directly.
    setModel(m_model);
    setItemDelegate(new RowFocusDelegate(this));
    // Whole rows are chosen, one at a time unless the owner says otherwise, and Tab leaves the list.
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);

    // A report list's headings are labels: they neither sort nor stretch.
    m_header->setModel(m_model);
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    // Columns can be dragged into another order, except the first; drawing and hit testing follow
    // the header's visual order.
    m_header->setSectionsMovable(true);
    m_header->setFirstSectionMovable(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Columns or rows came, went or changed size: the scroll ranges and the picture follow.
    const auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, relayout);
    connect(m_header, &QHeaderView::sectionMoved, this, relayout);
    connect(m_header, &QHeaderView::sectionCountChanged, this, relayout);
    // A change of header geometry alters margins and ranges only, so it needs no repaint of its
    // own.
    connect(m_header, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
    // After the base view has moved the current row for rows coming or going.
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(m_model, signal, this, relayout);
    connect(m_model, &QAbstractItemModel::modelReset, this, relayout);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportList::itemSelectionChanged);
    // m_rowHeight must be set before any layout, since WholeRowsShown and RowAtY divide by it.
    FitRowHeight();
}

void ReportList::FitRowHeight()
{
    // The height the item delegate gives a one-line text in this font and style.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    // At least 1 so that no division by the row height can be by zero.
    m_rowHeight = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    updateGeometries();
    viewport()->update();
}

void ReportList::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    // A new font or style changes the height the delegate needs, and so every row position and the
    // scroll range.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitRowHeight();
}

int ReportList::FirstVisibleRow() const
{
    // The vertical scroll bar's value is the index of the top row, because updateGeometries sets
    // its range and steps in rows.
    return verticalScrollBar()->value();
}

int ReportList::WholeRowsShown() const
{
    // A viewport of 100 pixels with rows of 22 shows 4 whole rows; never less than 1, so paging
    // and the scroll range always move by a row.
    return std::max(1, viewport()->height() / m_rowHeight);
}

qint64 ReportList::RowAtY(int y) const
{
    // Rounds down for points above the viewport: with rows of 20 pixels, y -1 and y -20 give -1
    // and y -21 gives -2, where plain division would give 0.
    const int rows = y >= 0 ? y / m_rowHeight : -((m_rowHeight - 1 - y) / m_rowHeight);
    return qint64(FirstVisibleRow()) + rows;
}

int ReportList::RowY(int row) const
{
    // Computed in 64 bits and clamped so that a row far from the top cannot overflow int.
    const qint64 y = (qint64(row) - FirstVisibleRow()) * m_rowHeight;
    return int(std::clamp(y, -kFarAway, kFarAway));
}

QRect ReportList::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model || isIndexHidden(index))
        return {};
    // The x position and width come from the header, so moved and horizontally scrolled columns
    // are placed where it shows them.
    return { m_header->sectionViewportPosition(index.column()), RowY(index.row()), m_header->sectionSize(index.column()),
        m_rowHeight };
}

QModelIndex ReportList::indexAt(const QPoint& point) const
{
    const qint64 row = RowAtY(point.y());
    // Points above the first row or below the last give an invalid index; the header maps x to a
    // column taking its offset, order and hidden columns into account.
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const int column = m_header->logicalIndexAt(point.x());
    return column < 0 ? QModelIndex() : m_model->index(int(row), column);
}

void ReportList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // Down: whole rows, the row at the top, the bottom or the middle, or just into view.
    const int row = index.row();
    const int whole = WholeRowsShown();
    QScrollBar* rows = verticalScrollBar();
    const int first = rows->value();
    // With rows 10 to 14 shown (5 whole), EnsureVisible on row 17 sets 13 so rows 13 to 17 show,
    // on row 12 changes nothing, and PositionAtCenter on 17 sets 15; the scroll bar clamps values
    // past its range.
    if (hint == PositionAtTop || (hint == EnsureVisible && row < first))
        rows->setValue(row);
    else if (hint == PositionAtBottom || (hint == EnsureVisible && row >= first + whole))
        rows->setValue(row - whole + 1);
    else if (hint == PositionAtCenter)
        rows->setValue(row - (whole - 1) / 2);

    // Across: the row's column comes into view, its start first when it is wider than the view.
    const int column = index.column();
    if (m_header->isSectionHidden(column))
        return;
    QScrollBar* across = horizontalScrollBar();
    const int width = viewport()->width();
    const int position = m_header->sectionPosition(column);
    const int size = m_header->sectionSize(column);
    const int offset = m_header->offset();
    // With a view 300 wide, a column at 400 of width 100 and offset 0 ends past the right edge, so
    // the offset becomes 200 and it ends flush with the view.
    if (hint == PositionAtCenter)
        across->setValue(position - (width - size) / 2);
    else if (position - offset < 0 || size > width)
        across->setValue(position);
    else if (position - offset + size > width)
        across->setValue(position - width + size);
}

QModelIndex ReportList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    // An empty table gives no move; with no current cell, any key lands on the first cell.
    const int rows = m_model->rowCount();
    if (rows == 0 || m_model->columnCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m_model->index(0, 0);
    const int row = current.row();
    const int page = WholeRowsShown();
    int target = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        target = row - page;
        break;
    case MovePageDown:
        target = row + page;
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = rows - 1;
        break;
    // Left and Right scroll sideways by the scroll bar's single step (half the view width) and
    // keep the current cell, since whole rows are the unit of choice.
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    }
    // Clamping makes Page Down near the end land on the last row and Page Up near the top on row
    // 0; the column stays as it was.
    return m_model->index(std::clamp(target, 0, rows - 1), current.column());
}

int ReportList::horizontalOffset() const
{
    return m_header->offset();
}

int ReportList::verticalOffset() const
{
    // The row offset in pixels, capped at int's maximum for very long lists.
    return int(std::min<qint64>(qint64(FirstVisibleRow()) * m_rowHeight, std::numeric_limits<int>::max()));
}

bool ReportList::isIndexHidden(const QModelIndex& index) const
{
    return m_header->isSectionHidden(index.column());
}

void ReportList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // The rows the rectangle crosses, each whole; a rectangle below or above every row chooses
    // nothing (and a click there lets go of the current row as well).
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    const QRect area = rect.normalized();
    // With rows of 20 pixels and row 10 at the top, a rectangle from y 25 to 70 reaches rows 11 to
    // 13.
    const qint64 top = std::max<qint64>(0, RowAtY(area.top()));
    const qint64 bottom = std::min<qint64>(rows - 1, RowAtY(area.bottom()));
    // Also reached for a rectangle wholly below the last row or above the first, where top ends up
    // past bottom.
    if (columns == 0 || top > bottom) {
        if (command & QItemSelectionModel::Clear)
            selectionModel()->clear();
        return;
    }
    // Each row is selected across every column, hidden ones included, matching SelectRows.
    selectionModel()->select(
        QItemSelection(m_model->index(int(top), 0), m_model->index(int(bottom), columns - 1)), command);
}

QRegion ReportList::visualRegionForSelection(const QItemSelection& selection) const
{
    const int first = FirstVisibleRow();
    // One past the whole rows shown, so a partly shown bottom row is included in the region.
    const int last = first + WholeRowsShown();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (!range.isValid() || top > bottom)
            continue;
        int left = std::numeric_limits<int>::max();
        int right = std::numeric_limits<int>::min();
        // Hidden columns add nothing, so the region spans from the leftmost to the rightmost shown
        // column of the range.
        for (int column = range.left(); column <= range.right(); ++column) {
            if (m_header->isSectionHidden(column))
                continue;
            const int x = m_header->sectionViewportPosition(column);
            left = std::min(left, x);
            right = std::max(right, x + m_header->sectionSize(column));
        }
        if (left < right)
            region += QRect(left, RowY(top), right - left, (bottom - top + 1) * m_rowHeight);
    }
    return region;
}

void ReportList::updateGeometries()
{
    // setViewportMargins and the header calls below can lead back here through the header's
    // geometriesChanged connection; the flag turns that nested call into a no-op.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    // The headings sit above the rows and scroll sideways with them.
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    // The header's updateGeometries is not public, so it is reached by name through the
    // meta-object system.
    QMetaObject::invokeMethod(m_header, "updateGeometries");

    // Down by whole rows, the last row ending at or above the bottom edge; across by pixels.
    const int whole = WholeRowsShown();
    QScrollBar* rows = verticalScrollBar();
    rows->setSingleStep(1);
    rows->setPageStep(whole);
    // With 100 rows and 8 whole rows shown the range is 0 to 92, so at the end row 99 sits on the
    // bottom line.
    rows->setRange(0, std::max(0, m_model->rowCount() - whole));
    QScrollBar* across = horizontalScrollBar();
    const int width = viewport()->width();
    across->setSingleStep(std::max(1, width / 2));
    across->setPageStep(width);
    across->setRange(0, std::max(0, m_header->length() - width));
    // The header's offset always follows the horizontal scroll bar, so headings and cells stay
    // aligned.
    m_header->setOffset(across->value());
    m_inGeometries = false;
    // Called after the flag is cleared so the base class can lay out its own parts.
    QAbstractItemView::updateGeometries();
}

void ReportList::scrollContentsBy(int dx, int dy)
{
    // dy arrives as a change of scroll bar value, i.e. in rows, and is turned into pixels here.
    m_header->setOffset(horizontalScrollBar()->value());
    // dy counts rows; a jump further than the view is one repaint.
    const qint64 pixels = qint64(dy) * m_rowHeight;
    if (std::abs(pixels) >= viewport()->height()) {
        QAbstractItemView::scrollContentsBy(dx, 0);
        viewport()->update();
        return;
    }
    QAbstractItemView::scrollContentsBy(dx, int(pixels));
}

void ReportList::UpdateRow(int row)
{
    // Repaints the row across the whole viewport width, which the focus frame needs; an invalid
    // index's row of -1 is ignored.
    if (row >= 0)
        viewport()->update(QRect(0, RowY(row), viewport()->width(), m_rowHeight));
}

void ReportList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The focus frame moves with the current row, so the old row and the new one are both
    // repainted.
    UpdateRow(previous.row());
    UpdateRow(current.row());
}

void ReportList::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    // The frame is drawn only while the list has focus, so gaining or losing focus repaints the
    // current row.
    UpdateRow(currentIndex().row());
}

void ReportList::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    UpdateRow(currentIndex().row());
}

void ReportList::paintEvent(QPaintEvent* event)
{
    const int rows = m_model->rowCount();
    const QRect area = event->rect();
    // Only rows the paint rectangle touches, clipped to the table, are drawn; with no rows the
    // loop does not run.
    const qint64 top = std::max<qint64>(0, RowAtY(area.top()));
    const qint64 bottom = std::min<qint64>(rows - 1, RowAtY(area.bottom()));
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool alternate = alternatingRowColors();
    // Only the rows and columns the paint reaches are asked for their texts.
    for (qint64 row = top; row <= bottom; ++row) {
        const int y = RowY(int(row));
        // The shading follows the row's index in the table, not its place on screen, so it stays
        // with the row while scrolling.
        if (alternate && (row & 1))
            option.features |= QStyleOptionViewItem::Alternate;
        else
            option.features &= ~QStyleOptionViewItem::Alternate;
        // Columns are walked in visual order and mapped to the model's logical column for the
        // index.
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column))
                continue;
            const int x = m_header->sectionViewportPosition(column);
            const int width = m_header->sectionSize(column);
            // Columns wholly outside the paint rectangle are not asked for their text.
            if (x + width <= area.left() || x > area.right())
                continue;
            const QModelIndex index = m_model->index(int(row), column);
            QStyleOptionViewItem cell(option);
            cell.rect = QRect(x, y, width, m_rowHeight);
            if (selectionModel()->isSelected(index))
                cell.state |= QStyle::State_Selected;
            // When the list itself is disabled its state is left as it is; otherwise each item's
            // flag picks the colour group.
            if (enabled) {
                const bool itemEnabled = m_model->flags(index) & Qt::ItemIsEnabled;
                if (!itemEnabled)
                    cell.state &= ~QStyle::State_Enabled;
                cell.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
            }
            // The row background is drawn before the delegate paints the cell on it.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }

    // The focus frame spans the current row from the first column to the end of the last.
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.state |= QStyle::State_KeyboardFocusChange;
    // The frame's background follows the row's selection, so the style can pick a frame colour
    // that shows on it.
    const bool selected = selectionModel()->isRowSelected(current.row());
    frame.backgroundColor = palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled,
        selected ? QPalette::Highlight : QPalette::Window);
    // When the selection covers the decoration the frame starts at 0; otherwise at the first
    // visual column's position.
    const int left = option.showDecorationSelected ? 0 : m_header->sectionPosition(m_header->logicalIndex(0));
    // The frame runs to the end of the last column and moves with the horizontal offset;
    // visualRect mirrors it for right-to-left layouts.
    frame.rect = QRect(left - m_header->offset(), RowY(current.row()), m_header->length() - left, m_rowHeight);
    frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), frame.rect);
    if (frame.rect.intersects(area))
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

} // namespace ui
