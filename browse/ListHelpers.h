#pragma once

#include <vector>

namespace wavoria {

class CReportList;

// Selection queries and row moves that every report list shares.

// The selected rows in ascending order; rows is emptied first.
int GetSelectedRows(const CReportList& list, std::vector<int>& rows);
// The first selected row, or -1.
int GetFirstSelectedRow(const CReportList& list);
// Takes the drop mark off every row; other state bits stay.
void ClearDropMarks(CReportList& list);
// Moves the given rows (ascending) by offset, the other rows closing up in
// their order. A moved row takes its first-column text, its item data and
// its selected and focused state along. Returns 0 when offset is 0.
int MoveSelectedRows(CReportList& list, int offset, const std::vector<int>& rows);

}  // namespace wavoria
