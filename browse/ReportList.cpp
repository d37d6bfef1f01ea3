#include "browse/ReportList.h"

#include <algorithm>

#include <QHeaderView>

namespace wavoria {

ReportListModel::ReportListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers))
{
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const Row& r = At(index.row());
        return index.column() < r.Texts.size() ? r.Texts[index.column()] : QString();
    }
    return {};
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
    return {};
}

int ReportListModel::AppendRow(QStringList texts, void* data)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back(Row{std::move(texts), data, 0});
    endInsertRows();
    return row;
}

void ReportListModel::AppendRows(std::vector<Row> rows)
{
    if (rows.empty()) return;
    beginResetModel();
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endResetModel();
}

bool ReportListModel::RemoveRowAt(int row)
{
    if (row < 0 || row >= rowCount()) return false;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    return true;
}

void ReportListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void* ReportListModel::RowData(int row) const
{
    return (row >= 0 && row < rowCount()) ? At(row).Data : nullptr;
}

std::uint32_t ReportListModel::State(int row) const
{
    return (row >= 0 && row < rowCount()) ? At(row).State : 0;
}

void ReportListModel::SetState(int row, std::uint32_t state)
{
    if (row < 0 || row >= rowCount()) return;
    rows_[static_cast<std::size_t>(row)].State = state;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ReportListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QStringList& texts = rows_[static_cast<std::size_t>(row)].Texts;
    while (texts.size() <= column) texts.append(QString());
    texts[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

CReportList::CReportList(QStringList headers, QWidget* parent)
    : QTableView(parent), model_(new ReportListModel(std::move(headers), this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    Lists().push_back(this);
}

CReportList::~CReportList()
{
    std::erase(Lists(), this);
}

std::vector<CReportList*>& CReportList::Lists()
{
    static std::vector<CReportList*> lists;
    return lists;
}

void CReportList::SetClassCursor(const QCursor& cursor)
{
    for (CReportList* list : Lists()) list->viewport()->setCursor(cursor);
}

void CReportList::SetRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(std::max(height, fontMetrics().height()));
}

}  // namespace wavoria
