#include "browse/ListHelpers.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>

#include "browse/ReportRowsModel.h"

namespace wavoria {

int GetSelectedRows(const QAbstractItemView& list, std::vector<int>& rows)
{
    rows.clear();
    const QItemSelectionModel* selection = list.selectionModel();
    if (!list.model() || list.model()->rowCount() <= 0 || !selection) return 0;
    for (const QModelIndex& index : selection->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return static_cast<int>(rows.size());
}

int GetFirstSelectedRow(const QAbstractItemView& list)
{
    std::vector<int> rows;
    return GetSelectedRows(list, rows) > 0 ? rows.front() : -1;
}

void ClearDropMarks(QAbstractItemView& list)
{
    QAbstractItemModel* model = list.model();
    if (!model) return;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const auto state = index.data(RowStateRole).value<quint32>();
        if (state & DropMark) model->setData(index, QVariant::fromValue<quint32>(state & ~DropMark), RowStateRole);
    }
}

int MoveSelectedRows(QAbstractItemView& list, int offset, const std::vector<int>& rows)
{
    if (offset == 0) return 0;
    QAbstractItemModel* model = list.model();
    if (!model) return 1;
    const int n = model->rowCount();
    // One row at a time, the row nearest the target side first: a row taken
    // then never crosses a row already placed, so each lands at row + offset
    // and the others close up in their order. The view's selection and
    // current row follow the moved rows.
    auto moveOne = [&](int r) {
        const int to = r + offset;
        if (r < 0 || r >= n || to < 0 || to >= n) return;  // callers never ask for this
        model->moveRows(QModelIndex(), r, 1, QModelIndex(), offset > 0 ? to + 1 : to);
    };
    if (offset > 0)
        std::for_each(rows.rbegin(), rows.rend(), moveOne);
    else
        std::for_each(rows.begin(), rows.end(), moveOne);
    return 1;
}

}  // namespace wavoria
