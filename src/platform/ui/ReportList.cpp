#include "platform/ui/ReportList.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <iterator>

namespace ui {

ReportModel::ReportModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QModelIndex ReportModel::index(int row, int column, const QModelIndex& parent) const
{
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
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int ReportModel::InsertColumn(int index, const QString& heading)
{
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
    if (m_rows > 0 && !m_headings.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_headings.size()) - 1));
}

QString ReportModel::Text(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0)
        return {};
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
    row = std::clamp(row, 0, m_rows);
    if (count <= 0)
        return row;
    beginInsertRows(QModelIndex(), row, row + count - 1);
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
    StoredRow& stored = m_stored[row];
    if (stored.cells.size() <= std::size_t(column))
        stored.cells.resize(std::size_t(column) + 1);
    stored.cells[std::size_t(column)] = text;
    if (column < int(m_headings.size())) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, { Qt::DisplayRole });
    }
    return true;
}

bool ReportModel::RemoveRows(int first, int count)
{
    if (first < 0 || count <= 0 || first > m_rows - count)
        return false;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    m_stored.erase(m_stored.lower_bound(first), m_stored.lower_bound(first + count));
    MoveStoredRows(first + count, -count);
    m_rows -= count;
    endRemoveRows();
    return true;
}

void ReportModel::Reset(int rows)
{
    beginResetModel();
    m_rows = std::max(0, rows);
    m_stored.clear();
    endResetModel();
}

void ReportModel::Refresh(int first, int count)
{
    const int begin = std::max(0, first);
    const int end = std::min(m_rows, first + std::max(0, count));
    if (begin >= end)
        return;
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
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

} // namespace

ReportList::ReportList(QWidget* parent)
    : QTableView(parent)
    , m_model(new ReportModel(this))
{
    setModel(m_model);
    setItemDelegate(new RowFocusDelegate(this));
    // A list, not a grid of cells: whole rows are chosen, one at a time unless the owner says
    // otherwise, Tab leaves the list, and texts stay on one line.
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setEditTriggers(DoubleClicked | EditKeyPressed);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);

    // Rows have no numbers and all one height, so the view finds a row's place by multiplying.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    FitRowHeight();

    // A report list's headings are labels: they neither sort nor stretch; the user can widen a
    // column or drag it to another place (not the first).
    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionsMovable(true);
    columns->setFirstSectionMovable(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportList::itemSelectionChanged);
}

void ReportList::FitRowHeight()
{
    // The height the item delegate gives a one-line text in this font and style.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

void ReportList::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitRowHeight();
}

void ReportList::KeepRowsWhole()
{
    // Scrolled to the end, the table lines the last row up with the bottom edge and cuts the first
    // row at the top; a list keeps whole rows from the top down, as everywhere above the end.
    const QScrollBar* bar = verticalScrollBar();
    QHeaderView* rows = verticalHeader();
    if (verticalScrollMode() != ScrollPerItem || bar->value() <= 0 || bar->value() != bar->maximum()
        || bar->value() >= rows->count())
        return;
    const int offset = rows->sectionPosition(rows->logicalIndex(bar->value()));
    if (rows->offset() == offset)
        return;
    rows->setOffset(offset);
    viewport()->update();
}

void ReportList::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    KeepRowsWhole();
}

void ReportList::updateGeometries()
{
    QTableView::updateGeometries();
    KeepRowsWhole();
}

void ReportList::UpdateRow(int row)
{
    if (row >= 0)
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void ReportList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    UpdateRow(previous.row());
    UpdateRow(current.row());
}

void ReportList::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    UpdateRow(currentIndex().row());
}

void ReportList::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    UpdateRow(currentIndex().row());
}

void ReportList::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    // The focus frame spans the row from the first column to the end of the last.
    const QHeaderView* columns = horizontalHeader();
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.state |= QStyle::State_KeyboardFocusChange;
    const bool selected = selectionModel()->isRowSelected(current.row());
    frame.backgroundColor = palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled,
        selected ? QPalette::Highlight : QPalette::Window);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int left = option.showDecorationSelected ? 0 : columns->sectionPosition(columns->logicalIndex(0));
    frame.rect = QRect(left - columns->offset(), rowViewportPosition(current.row()), columns->length() - left,
        rowHeight(current.row()));
    frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), frame.rect);
    if (!frame.rect.intersects(event->rect()))
        return;
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

QModelIndex ReportList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    switch (cursorAction) {
    case MoveHome:
        return m_model->index(0, column);
    case MoveEnd:
        return m_model->index(m_model->rowCount() - 1, column);
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

} // namespace ui
