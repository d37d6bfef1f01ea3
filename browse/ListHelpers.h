#pragma once

#include <vector>

class QAbstractItemView;

namespace wavoria {

// Selection queries and row moves that every report list shares. They work
// through the view's model and its roles, whatever model (or proxy) it has.

// The selected rows in ascending order; rows is emptied first.
int GetSelectedRows(const QAbstractItemView& list, std::vector<int>& rows);
// The first selected row, or -1.
int GetFirstSelectedRow(const QAbstractItemView& list);
// Takes the drop mark off every row; other state bits stay.
void ClearDropMarks(QAbstractItemView& list);
// Moves the given rows (ascending) by offset, the other rows closing up in
// their order. A moved row takes its texts, its object and its selected and
// focused state along. Returns 0 when offset is 0.
int MoveSelectedRows(QAbstractItemView& list, int offset, const std::vector<int>& rows);

}  // namespace wavoria
