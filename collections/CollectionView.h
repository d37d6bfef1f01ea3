#pragma once

#include <QColor>
#include <functional>

#include "browse/AudioRowsModel.h"
#include "browse/ReportList.h"

class QPainter;

namespace wavoria {

class WavePictures;

// The rows of the collection window: Name, Wave and Comment cells painted
// by the audio list's row painters, selected rows always in the focused
// colour, unselected ones on the collections list's background. Whatever
// Overlay paints comes after the rows (the picture of rows being dragged).
class CCollectionView : public CReportList {
    Q_OBJECT

public:
    static inline const QColor BackColor{218, 251, 254};

    // pictures (may be none) makes the Wave cells' pictures and outlives the
    // list; previewMs tells how much of a file a picture shows.
    CCollectionView(WavePictures* pictures, std::function<int()> previewMs, QWidget* parent = nullptr);

    AudioRowsModel* AudioRows() const { return rows_; }
    CAudioDataRecord* RecordAt(int row) const { return rows_->RecordAt(row); }
    // The whole row (every column) in the viewport's coordinates; empty for
    // a row the list does not have.
    QRect RowRect(int row) const;
    // The row at a point of the viewport, or -1.
    int RowAt(QPoint point) const;

    // Name 2a, Wave 200 and Comment 3a pixels, a = (client width - 200) / 5.
    void SetColumnWidths();

    std::function<void(QPainter&)> Overlay;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    AudioRowsModel* rows_;  // owned by the list (Qt parent)
};

}  // namespace wavoria
