/*
 * Sets up a table that behaves as a full-row list over a ReportRowsModel, and answers geometry
 * queries in viewport coordinates, so that callers can match points and paint areas to rows at any
 * scroll position.
 */
#include "browse/ReportList.h"

#include <QHeaderView>
#include <algorithm>

namespace wavoria {

CReportList::CReportList(ReportRowsModel* rows, QWidget* parent) : QTableView(parent), rows_(rows)
{
    rows_->setParent(this);
    setModel(rows_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

void CReportList::SetRowHeight(int height)
{
    // The header does not go below its minimum section size, so that is lowered first. A height of
    // 10 with a font 16 high then gives rows of 16.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(std::max(height, fontMetrics().height()));
}

QRect CReportList::RowRect(int row) const
{
    if (row < 0 || row >= RowCount()) return {};
    // Every shown column, whichever are hidden.
    const int left = -horizontalOffset();
    // Scrolled 40 pixels to the right with 300 pixels of columns, the rectangle starts at -40 and
    // is still 300 wide.
    return QRect(left, rowViewportPosition(row), horizontalHeader()->length(), rowHeight(row));
}

int CReportList::RowAt(QPoint point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

QModelIndex CReportList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MoveHome || action == MoveEnd) && model()->rowCount() > 0) {
        // Without a current cell the column is -1, which is raised to 0 to get a valid index.
        const int column = std::max(0, currentIndex().column());
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CReportList::SetClassCursor(const QCursor& cursor)
{
    // The outermost widget, through owned windows too (a dialog's parent is
    // the window that owns it).
    QWidget* top = this;
    while (top->parentWidget()) top = top->parentWidget();
    if (auto* list = qobject_cast<CReportList*>(top)) list->viewport()->setCursor(cursor);
    // findChildren searches all levels below top but leaves out top itself, hence the separate
    // test before it.
    for (CReportList* list : top->findChildren<CReportList*>()) list->viewport()->setCursor(cursor);
}

}  // namespace wavoria
