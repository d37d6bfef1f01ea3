/*
 * Keeps one mark per row, its state bits and given place, in step with the items a derived class
 * stores, and announces each change to the views. Items and marks must have the same length and
 * order whenever a change is announced as done, so both are altered between the matching begin and
 * end calls. Moving by hand renumbers the given places, while Reorder carries them along with
 * their rows.
 */
#include "browse/ReportRowsModel.h"

namespace wavoria {

ReportRowsModel::ReportRowsModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers))
{
}

int ReportRowsModel::rowCount(const QModelIndex& parent) const
{
    // The rows form a flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : ItemCount();
}

int ReportRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ReportRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role == RowStateRole) return QVariant::fromValue<quint32>(State(index.row()));
    // Screen readers get the displayed text, so CellData need not know the accessible role.
    if (role == Qt::AccessibleTextRole) role = Qt::DisplayRole;
    return CellData(index.row(), index.column(), role);
}

bool ReportRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The state bits are the only thing written through the model, and they belong to the row, so
    // the column of the index does not matter.
    if (role != RowStateRole || !index.isValid() || index.row() >= rowCount()) return false;
    SetState(index.row(), value.value<quint32>());
    return true;
}

QVariant ReportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
    return {};
}

bool ReportRowsModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                               const QModelIndex& destinationParent, int destinationChild)
{
    const int n = rowCount();
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 || sourceRow + count > n ||
        destinationChild < 0 || destinationChild > n)
        return false;
    // Qt names the row the block goes before, counted before the move; a
    // block moved onto itself is no move.
    if (destinationChild >= sourceRow && destinationChild <= sourceRow + count) return false;
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent, destinationChild))
        return false;
    // Taking the block out shifts the rows behind it, so a move down lands count places earlier.
    // Moving row 1 of A B C D E before row 4 gives to = 3 and the order A C D B E; a move up needs
    // no correction.
    const int to = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    MoveItems(sourceRow, count, to);
    MoveRange(marks_, sourceRow, count, to);
    // The order as it now stands is the one the user wants; the views hear
    // of the move once that holds.
    for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i].Given = static_cast<std::uint32_t>(i);
    nextGiven_ = static_cast<std::uint32_t>(marks_.size());
    RowsMovedByHand();
    endMoveRows();
    return true;
}

bool ReportRowsModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row + count > rowCount()) return false;
    beginRemoveRows(parent, row, row + count - 1);
    EraseItems(row, count);
    // The remaining given places keep their gaps. Removing the middle of 0, 1, 2 leaves 0 and 2,
    // and the next appended row gets 3, so comparing places still gives the right order.
    marks_.erase(marks_.begin() + row, marks_.begin() + row + count);
    endRemoveRows();
    return true;
}

std::uint32_t ReportRowsModel::State(int row) const
{
    return (row >= 0 && row < rowCount()) ? marks_[static_cast<std::size_t>(row)].State : 0;
}

std::uint32_t ReportRowsModel::GivenPlace(int row) const
{
    return (row >= 0 && row < rowCount()) ? marks_[static_cast<std::size_t>(row)].Given : 0;
}

void ReportRowsModel::SetState(int row, std::uint32_t state)
{
    if (row < 0 || row >= rowCount()) return;
    marks_[static_cast<std::size_t>(row)].State = state;
    // The state applies to the whole row, so every column is reported as changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {RowStateRole});
}

void ReportRowsModel::Clear()
{
    beginResetModel();
    ClearItems();
    marks_.clear();
    nextGiven_ = 0;
    endResetModel();
}

void ReportRowsModel::Reorder(const std::vector<int>& order)
{
    // An order of the wrong length is refused before any signal goes out. That its entries form a
    // permutation is not checked; the caller must see to it.
    if (order.size() != marks_.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(order.size());
    // This inverts order, which tells where each row comes from, into where each old row goes.
    // Order 2, 0, 1 gives newRow 1, 2, 0: old row 2 is now row 0.
    for (std::size_t i = 0; i < order.size(); ++i) newRow[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    // The list is taken after layoutAboutToBeChanged, because selection models may create
    // persistent indexes in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.push_back(index(newRow[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    ReorderItems(order);
    Permute(marks_, order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Called once the items are stored but before the insertion is announced as finished. The new
// marks have no state bits and take places after all given so far, wherever from lies.
void ReportRowsModel::StatesInserted(int from, int count)
{
    std::vector<RowMarks> added(static_cast<std::size_t>(count));
    for (RowMarks& m : added) m.Given = nextGiven_++;
    marks_.insert(marks_.begin() + from, added.begin(), added.end());
}

// For a full replacement of the items: old state bits are dropped and the places start again at 0.
void ReportRowsModel::ResetStates(int count)
{
    marks_.assign(static_cast<std::size_t>(count), RowMarks{});
    for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i].Given = static_cast<std::uint32_t>(i);
    nextGiven_ = static_cast<std::uint32_t>(count);
}

}  // namespace wavoria
