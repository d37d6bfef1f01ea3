#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace wavoria {

class WavePictures;

// Paints the rows of a list of audio records (RecordRole: the row's record)
// with the row painters: column 0 is the Name cell over
// the whole row, column 1 the Wave cell, column 2 the Comment cell. Rows with
// the drop mark get the drop line. Picture-ready events go to the view.
class AudioRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // pictures: makes the records' pictures (none: nothing is asked for);
    // back: background of unselected rows; hasFocus: whether the list shows
    // the focused selection colour; previewMs: how much of a file a picture
    // shows. The view's model answers RecordRole and RowStateRole.
    AudioRowDelegate(QAbstractItemView* view, WavePictures* pictures, QColor back, std::function<bool()> hasFocus,
                     std::function<int()> previewMs, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QRect RowRect(const QModelIndex& index, const QRect& cell) const;

    QAbstractItemView* view_;
    WavePictures* pictures_;
    QColor back_;
    std::function<bool()> hasFocus_;
    std::function<int()> previewMs_;
};

}  // namespace wavoria
