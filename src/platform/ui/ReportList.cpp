#include "platform/ui/ReportList.h"

#include <QHeaderView>
#include <QItemSelectionModel>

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

ReportList::ReportList(QWidget* parent)
    : QTreeView(parent)
    , m_model(new ReportModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // A report list's headings are labels: they neither sort nor stretch.
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportList::itemSelectionChanged);
}

} // namespace ui
