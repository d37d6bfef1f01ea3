/*
 * Paints one cell at a time for a view of audio records. For each cell, paint fetches the record
 * through the index, takes selection from the view and focus from a callback, and picks a row
 * painter by column. Name and fact texts come from the model's display role, while the wave and
 * comment painters read the record itself. RowRect supplies the extent of the whole row where a
 * single cell is not enough.
 */
#include "browse/AudioRowDelegate.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>

#include "browse/AudioRowsModel.h"
#include "browse/RowPainters.h"

namespace wavoria {

AudioRowDelegate::AudioRowDelegate(QAbstractItemView* view, WavePictures* pictures, QColor back,
                                   std::function<bool()> hasFocus, std::function<int()> previewMs, QObject* parent)
    : QStyledItemDelegate(parent),
      view_(view),
      pictures_(pictures),
      back_(back),
      hasFocus_(std::move(hasFocus)),
      previewMs_(std::move(previewMs))
{
}

QRect AudioRowDelegate::RowRect(const QModelIndex& index, const QRect& cell) const
{
    // Columns without a valid rectangle add nothing. Vertical position and height come from the
    // cell, so only the width grows: cells at x 0 to 199 and 200 to 299 give a row 300 wide.
    const QAbstractItemModel* model = index.model();
    QRect row = cell;
    for (int column = 0; column < model->columnCount(index.parent()); ++column) {
        const QRect r = view_->visualRect(model->index(index.row(), column, index.parent()));
        if (r.isValid()) row = row.united(QRect(r.x(), cell.y(), r.width(), cell.height()));
    }
    return row;
}

void AudioRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    CAudioDataRecord* record = RecordOf(index);
    const QItemSelectionModel* selection = view_->selectionModel();
    // Asks about the row, not the cell, so all its cells agree on the colour.
    const bool selected = selection && selection->isRowSelected(row, index.parent());
    // Calling an empty std::function would throw, hence the test here and for previewMs_ below.
    const bool focus = hasFocus_ ? hasFocus_() : false;
    const QRect cell = option.rect;
    const QRect rowRect = RowRect(index, cell);

    painter->save();
    // A row without a record still gets its background, but no text.
    if (!record) {
        painter->fillRect(cell, selected ? SelectionColor(focus) : back_);
    } else if (index.column() == 0) {
        PaintNameCell(index.data(Qt::DisplayRole).toString(), *painter, selected, back_, focus, rowRect);
        if (record->HasFlag(Favourite)) PaintFavouriteMark(*painter, selected, back_, focus, cell);
    } else if (index.column() == 1) {
        PaintWaveCell(*record, pictures_, view_, row, *painter, selected, back_, focus, previewMs_ ? previewMs_() : 0,
                      cell);
    } else if (index.column() == 2) {
        PaintCommentCell(*record, *painter, selected, back_, focus, cell);
    } else {
        // Numbers line up on the right; names of formats and dates read from the left.
        const int column = index.column();
        const bool number = column == AudioRowsModel::LengthColumn || column == AudioRowsModel::RateColumn ||
                            column == AudioRowsModel::BitsColumn || column == AudioRowsModel::SizeColumn ||
                            column == AudioRowsModel::TempoColumn || column == AudioRowsModel::LoudnessColumn ||
                            column == AudioRowsModel::PeakColumn;
        PaintFactCell(index.data(Qt::DisplayRole).toString(), number ? Qt::AlignRight : Qt::AlignLeft, *painter,
                      selected, back_, focus, cell);
    }
    painter->restore();

    // Each cell draws its own stretch of the drop line, so it survives
    // whichever cells are repainted.
    if (index.data(RowStateRole).value<quint32>() & DropMark) {
        // The row is wider than the cell, so the line is clipped; intersecting keeps a clip
        // already set on the painter.
        painter->save();
        painter->setClipRect(cell, Qt::IntersectClip);
        DrawDropLine(*painter, rowRect);
        painter->restore();
    }
}

}  // namespace wavoria
