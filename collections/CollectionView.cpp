/*
 * Lists a collection's audios in three columns and gives the row geometry that dragging needs. The
 * constructor installs the row model and the delegate that paints the cells; each resize then
 * recomputes the column widths from the viewport's width. Painting runs in two passes, the rows
 * and then Overlay, while a finished picture arrives as an event that asks for a repaint.
 */
#include "collections/CollectionView.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "browse/AudioRowDelegate.h"
#include "browse/WavePictures.h"

namespace wavoria {

CCollectionView::CCollectionView(WavePictures* pictures, std::function<int()> previewMs, QWidget* parent)
    : CReportList(new AudioRowsModel, parent)
{
    // The base list was handed an AudioRowsModel just above, so the cast restores its real type.
    rows_ = static_cast<AudioRowsModel*>(Rows());
    setObjectName(QStringLiteral("CollectionList"));
    setItemDelegate(new AudioRowDelegate(
        this, pictures, BackColor, [] { return true; }, std::move(previewMs), this));
}

QRect CCollectionView::RowRect(int row) const
{
    if (row < 0 || row >= RowCount()) return {};
    const int last = model()->columnCount() - 1;
    const int left = columnViewportPosition(0);
    const int right = columnViewportPosition(last) + columnWidth(last);
    return QRect(left, rowViewportPosition(row), right - left, rowHeight(row));
}

int CCollectionView::RowAt(QPoint point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

void CCollectionView::SetColumnWidths()
{
    // A viewport of 703 pixels gives a = 503 / 5 = 100, so widths of 200, 200 and 300 with 3
    // pixels left over. Below 200 pixels a can turn negative; the outer columns then stop at 0 and
    // Wave keeps its 200.
    const int a = (viewport()->width() - 200) / 5;
    auto width16 = [](int w) { return static_cast<int>(static_cast<std::int16_t>(w)); };
    setColumnWidth(0, std::max(0, width16(2 * a)));
    setColumnWidth(1, 200);
    setColumnWidth(2, std::max(0, width16(3 * a)));
}

void CCollectionView::paintEvent(QPaintEvent* event)
{
    CReportList::paintEvent(event);
    if (!Overlay) return;
    QPainter painter(viewport());
    Overlay(painter);
}

void CCollectionView::resizeEvent(QResizeEvent* event)
{
    CReportList::resizeEvent(event);
    SetColumnWidths();
}

bool CCollectionView::event(QEvent* event)
{
    if (event->type() == WavePictureReadyEvent::EventType) {
        // Rows that found the workers busy ask again when the list repaints;
        // pictures finishing close together share one paint.
        if (static_cast<WavePictureReadyEvent*>(event)->Row() >= 0) viewport()->update();
        return true;
    }
    return CReportList::event(event);
}

}  // namespace wavoria
