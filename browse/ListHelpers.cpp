#include "browse/ListHelpers.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <optional>

#include "browse/ReportList.h"

namespace wavoria {

int GetSelectedRows(const CReportList& list, std::vector<int>& rows)
{
    rows.clear();
    const QItemSelectionModel* selection = list.selectionModel();
    if (list.RowCount() <= 0 || !selection) return 0;
    for (const QModelIndex& index : selection->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return static_cast<int>(rows.size());
}

int GetFirstSelectedRow(const CReportList& list)
{
    std::vector<int> rows;
    return GetSelectedRows(list, rows) > 0 ? rows.front() : -1;
}

void ClearDropMarks(CReportList& list)
{
    ReportListModel* model = list.Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const std::uint32_t state = model->State(row);
        if (state & DropMark) model->SetState(row, state & ~DropMark);
    }
}

int MoveSelectedRows(CReportList& list, int offset, const std::vector<int>& rows)
{
    if (offset == 0) return 0;
    ReportListModel* model = list.Model();
    const int n = model->rowCount();
    QItemSelectionModel* selection = list.selectionModel();
    const int focused = list.currentIndex().isValid() ? list.currentIndex().row() : -1;

    struct Slot {
        ReportListModel::Row Row;
        bool Selected = false;
        bool Focused = false;
    };
    auto take = [&](int r) {
        // Only the first column's text travels; the painters read the rest
        // from the item data.
        const ReportListModel::Row& from = model->At(r);
        return Slot{ReportListModel::Row{{from.Texts.value(0)}, from.Data, 0},
                    selection && selection->isRowSelected(r, QModelIndex()), r == focused};
    };

    std::vector<std::optional<Slot>> placed(static_cast<std::size_t>(n));
    std::vector<bool> moved(static_cast<std::size_t>(n), false);
    for (int r : rows) {
        const int to = r + offset;
        if (r < 0 || r >= n || to < 0 || to >= n) continue;  // callers never ask for this
        placed[static_cast<std::size_t>(to)] = take(r);
        moved[static_cast<std::size_t>(r)] = true;
    }
    int next = 0;
    for (auto& slot : placed) {
        if (slot) continue;
        while (next < n && moved[static_cast<std::size_t>(next)]) ++next;
        if (next < n) slot = take(next++);
    }

    std::vector<ReportListModel::Row> newRows;
    newRows.reserve(placed.size());
    for (auto& slot : placed) newRows.push_back(slot ? slot->Row : ReportListModel::Row{});
    model->Clear();
    model->AppendRows(std::move(newRows));
    if (selection) {
        for (int r = 0; r < n; ++r) {
            const auto& slot = placed[static_cast<std::size_t>(r)];
            if (!slot) continue;
            if (slot->Focused) selection->setCurrentIndex(model->index(r, 0), QItemSelectionModel::NoUpdate);
            if (slot->Selected)
                selection->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    return 1;
}

}  // namespace wavoria
