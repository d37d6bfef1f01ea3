#pragma once

#include <QTableView>

#include "browse/ReportRowsModel.h"

namespace wavoria {

// The report list shared by the audio list, the collections list and the
// collection window: full-row, multi-row selection, fixed row height, rows
// from a ReportRowsModel of the kind of row it shows.
class CReportList : public QTableView {
    Q_OBJECT

public:
    // The list owns rows (the model becomes its child).
    CReportList(ReportRowsModel* rows, QWidget* parent = nullptr);

    ReportRowsModel* Rows() const { return rows_; }
    int RowCount() const { return rows_->rowCount(); }
    void DeleteAllRows() { rows_->Clear(); }
    // Rows are height pixels high, or higher where the font needs more.
    void SetRowHeight(int height);
    // The whole row (every column) in the viewport's coordinates; empty for
    // a row the list does not have.
    QRect RowRect(int row) const;
    // The row at a point of the viewport, or -1.
    int RowAt(QPoint point) const;

    // The lists of one window and its child windows share one cursor, as
    // list windows of one class do: it is set on every one of them.
    void SetClassCursor(const QCursor& cursor);

protected:
    // Home and End go to the first and last row, as in any list; the table
    // would go to the first and last column of the current row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    ReportRowsModel* rows_;
};

}  // namespace wavoria
