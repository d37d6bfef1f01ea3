#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace wavoria {

// Row state bit that marks the row under a drag as the drop position.
constexpr std::uint32_t DropMark = 0x80;

// Roles every report list's model answers, so that views, delegates and the
// list helpers reach rows through the model (and through any proxy put in
// between) instead of casting it.
enum ReportRole : int {
    RowStateRole = Qt::UserRole + 1,  // quint32: the row's state bits (DropMark)
    RecordRole,                       // CAudioDataRecord* of an audio row
    CollectionRole,                   // tag_Folder* of a collection row
};

// The rows of a report list: header texts, and per row its state bits and
// its place in the order the rows were given in. What a row shows comes
// from the object behind it (CellData), never from a stored copy. Rows move
// with moveRows or Reorder, so views keep selection and current row on the
// rows that moved.
class ReportRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ReportRowsModel(QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    std::uint32_t State(int row) const;
    void SetState(int row, std::uint32_t state);
    void Clear();

    // The row's place in the order the rows were given in (SetItems, then
    // appended rows after them); a move by hand makes the order as it then
    // stands the given one.
    std::uint32_t GivenPlace(int row) const;

protected:
    // The row's text (Qt::DisplayRole, also read by screen readers) or
    // another role's value for one cell; row is valid.
    virtual QVariant CellData(int row, int column, int role) const = 0;
    // The rows' storage follows the model's own bookkeeping.
    virtual int ItemCount() const = 0;
    virtual void MoveItems(int from, int count, int to) = 0;  // to: the first moved row's new place
    virtual void EraseItems(int from, int count) = 0;
    virtual void ClearItems() = 0;

    // Puts row order[i] at row i, for every row (order is a permutation of
    // the rows), as one layout change.
    void Reorder(const std::vector<int>& order);
    virtual void ReorderItems(const std::vector<int>& order) = 0;
    // A row was moved by hand (moveRows).
    virtual void RowsMovedByHand() {}

    // For the typed models: state bits kept beside their items.
    void StatesInserted(int from, int count);
    void ResetStates(int count);

private:
    struct RowMarks {
        std::uint32_t State = 0;
        std::uint32_t Given = 0;
    };
    QStringList headers_;
    std::vector<RowMarks> marks_;
    std::uint32_t nextGiven_ = 0;
};

// Reorders v in place so that element i is the old element order[i] (order
// is a permutation of v's places): each cycle of the permutation is followed
// once, so no second array as large as v is needed.
template <class T>
void Permute(std::vector<T>& v, const std::vector<int>& order)
{
    std::vector<bool> placed(v.size());
    for (std::size_t start = 0; start < v.size(); ++start) {
        if (placed[start]) continue;
        T held = std::move(v[start]);
        std::size_t at = start;
        for (;;) {
            placed[at] = true;
            const auto from = static_cast<std::size_t>(order[at]);
            if (from == start) break;
            v[at] = std::move(v[from]);
            at = from;
        }
        v[at] = std::move(held);
    }
}

// Moves [from, from + count) so that its first element lands at to, the
// others keeping their order. to is a place in the result.
template <class T>
void MoveRange(std::vector<T>& v, int from, int count, int to)
{
    auto first = v.begin() + from;
    auto last = first + count;
    if (to < from)
        std::rotate(v.begin() + to, first, last);
    else if (to > from)
        std::rotate(first, last, last + (to - from));
}

// A report list whose rows are items of type Item (a record, a collection).
template <class Item>
class TypedRowsModel : public ReportRowsModel {
public:
    using ReportRowsModel::ReportRowsModel;

    const Item& ItemAt(int row) const { return items_[static_cast<std::size_t>(row)]; }

    int AppendItem(Item item)
    {
        const int row = ItemCount();
        beginInsertRows(QModelIndex(), row, row);
        items_.push_back(std::move(item));
        StatesInserted(row, 1);
        endInsertRows();
        return row;
    }

    // Replaces every row with one reset instead of one insertion each.
    void SetItems(std::vector<Item> items)
    {
        beginResetModel();
        items_ = std::move(items);
        ResetStates(ItemCount());
        endResetModel();
    }

protected:
    int ItemCount() const override { return static_cast<int>(items_.size()); }
    void MoveItems(int from, int count, int to) override { MoveRange(items_, from, count, to); }
    void EraseItems(int from, int count) override
    {
        items_.erase(items_.begin() + from, items_.begin() + from + count);
    }
    void ClearItems() override { items_.clear(); }
    void ReorderItems(const std::vector<int>& order) override { Permute(items_, order); }

    std::vector<Item> items_;
};

}  // namespace wavoria
