#pragma once

#include <QColor>
#include <QRect>
#include <cstddef>
#include <string>

class QPainter;
class QWidget;

namespace wavoria {

class CAudioDataRecord;
class WavePictures;

// The row painters shared by the audio list and the collection window.
// Rectangles are the cells' (or the row's) as the view hands them over; font
// and text colour are the painter's current ones.

// The colour of selected rows: 7, 129, 238 while the list has the focus,
// else 170, 187, 238.
QColor SelectionColor(bool focus);

// The Wave cell: the record's picture stretched into the cell less its last
// column and row, or "calculating audiodata" while there is none or it is
// still being drawn; a record without a picture gets a picture job from
// pictures (notify and row are told when it is done; previewMs is how much
// of the file). Without pictures nothing is asked for. Reads the record's
// picture state without taking the pool's lock.
void PaintWaveCell(CAudioDataRecord& record, WavePictures* pictures, QWidget* notify, int row, QPainter& p,
                   bool selected, QColor back, bool focus, int previewMs, const QRect& r);

// The Comment cell: tinted with the record's colour (mixed with the
// selection colour when selected) and holding the comment's lines up to the
// first empty one, not clipped to the cell.
void PaintCommentCell(const CAudioDataRecord& record, QPainter& p, bool selected, QColor back, bool focus,
                      const QRect& r);

// The line of text that starts at pos, up to the next "\r\n"; pos moves past
// the break, and becomes -1 when the text is used up.
std::string SplitCommentLine(const std::string& text, std::ptrdiff_t& pos);

// The Name cell, given the whole row: the row's base colour and the name
// as the model gives it (with a mark before it in a found result),
// vertically centred.
void PaintNameCell(const QString& name, QPainter& p, bool selected, QColor back, bool focus, const QRect& rowRect);

// The favourite mark: a gold star at the right end of the Name cell, on the
// row's base colour (over the end of a name too long for the cell).
void PaintFavouriteMark(QPainter& p, bool selected, QColor back, bool focus, const QRect& cell);

// A cell of the file's facts (length, format, size, ...): the row's base
// colour and the text, vertically centred, cut short with an ellipsis where
// the cell is too narrow.
void PaintFactCell(const QString& text, Qt::Alignment align, QPainter& p, bool selected, QColor back, bool focus,
                   const QRect& r);

// The drop mark: three lines of colour 0, 187, 170 across the row at its
// top, top + 1 and top + 2.
void DrawDropLine(QPainter& p, const QRect& rowRect);

}  // namespace wavoria
