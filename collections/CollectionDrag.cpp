// The collection window's placement between runs and the dragging of rows:
// moving its own rows, and audios from the audio list dropped onto it.
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <cstring>

#include "browse/FileDrag.h"
#include "browse/ListHelpers.h"
#include "browse/RowPainters.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"

namespace wavoria {

namespace {

// The options' settings file; collections/ does not reach up to the app's store.
QSettings PlacementSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("V.E.L.D."), QStringLiteral("Wavoria"));
}

// The leading decimal number of text, 0 when there is none. Independent of
// the user's locale, as the stored texts are.
double LeadingNumber(const std::string& text)
{
    // Parsing needs no copy of the text: p moves forward inside it and end marks where it stops.
    // Blanks and a single plus sign are stepped over by hand because std::from_chars accepts
    // neither, while it takes a minus sign itself. Trailing text is ignored, so " +2.5abc" gives
    // 2.5.
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    if (p < end && *p == '+') ++p;
    double v = 0;
    const auto result = std::from_chars(p, end, v);
    // Text without a number and a number too large for a double both end as 0, which RestoredEdge
    // takes as no stored place.
    return result.ec == std::errc() ? v : 0.0;
}

}  // namespace

// Turns a stored ratio back into a pixel position, the inverse of SavedRatio: on a screen 1920
// wide, "4.000000" gives 1920 / 4 = 480. A ratio of 0 leaves edge at 0, which centres the window:
// with an extent of 800 the result is 960 - 400 = 560.
int CDlgCollection::RestoredEdge(const std::string& ratio, int screenSize, int extent)
{
    const double v = LeadingNumber(ratio);
    int edge = 0;
    if (v != 0) {
        const double q = screenSize / v;
        // Casting a double outside the range of int is undefined, so the quotient is checked
        // first; one that fails leaves edge at 0 and the window is centred.
        if (std::isfinite(q) && q > -2147483649.0 && q < 2147483648.0) edge = static_cast<int>(q);
    }
    // This test must come before the centring one. A position past the screen is first pulled back
    // flush with the far edge, and if the window is as large as the screen or larger, that gives
    // zero or less and the next line centres it.
    if (edge >= screenSize) edge = screenSize - extent;
    if (edge <= 0) edge = screenSize / 2 - extent / 2;
    return edge;
}

std::string CDlgCollection::SavedRatio(int screenSize, int edge)
{
    // An edge at or left of (or above) the origin has no usable ratio; it is stored as "0", so the
    // next start centres the window along that axis.
    if (edge <= 0) return "0";
    char buf[64];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(screenSize) / edge, std::chars_format::fixed, 6);
    return std::string(buf, result.ptr);
}

void CDlgCollection::RestorePlacement()
{
    if (!window_) return;
    QSettings settings = PlacementSettings();
    settings.beginGroup(QString::fromLatin1(PlacementSection));
    const std::string y = settings.value(QStringLiteral("res2y"), QStringLiteral("0")).toString().toStdString();
    const std::string x = settings.value(QStringLiteral("res2x"), QStringLiteral("0")).toString().toStdString();
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QSize size = screen->geometry().size();
    const QRect frame = window_->frameGeometry();
    window_->move(RestoredEdge(x, size.width(), frame.width()), RestoredEdge(y, size.height(), frame.height()));
}

void CDlgCollection::SavePlacement()
{
    if (!window_ || !window_->screen()) return;
    const QSize size = window_->screen()->geometry().size();
    // A minimized window has no meaningful frame position, so zeros are saved and it comes back
    // centred.
    const QPoint edge = window_->isMinimized() ? QPoint(0, 0) : window_->frameGeometry().topLeft();
    QSettings settings = PlacementSettings();
    settings.beginGroup(QString::fromLatin1(PlacementSection));
    settings.setValue(QStringLiteral("res2y"), QString::fromStdString(SavedRatio(size.height(), edge.y())));
    settings.setValue(QStringLiteral("res2x"), QString::fromStdString(SavedRatio(size.width(), edge.x())));
    settings.endGroup();
    settings.sync();
}

// Window coordinates are what the mouse handlers and dragRect_ use, viewport coordinates what the
// list's rows use; this and WindowToList convert between them. Without a list or window the point
// comes back unchanged.
QPoint CDlgCollection::ListToWindow(QPoint p) const
{
    return list_ && window_ ? list_->viewport()->mapTo(window_.data(), p) : p;
}

QPoint CDlgCollection::WindowToList(QPoint p) const
{
    return list_ && window_ ? list_->viewport()->mapFrom(window_.data(), p) : p;
}

// Covers the whole list widget, header included, in window coordinates. It reads list_ and window_
// unchecked, so callers test both first.
QRect CDlgCollection::ListRect() const
{
    return QRect(list_->mapTo(window_.data(), QPoint(0, 0)), list_->size());
}

QRect CDlgCollection::HeaderRect() const
{
    const QHeaderView* header = list_->horizontalHeader();
    // An empty rectangle contains no point, so with the header hidden the whole list can start a
    // drag.
    if (!header->isVisible()) return {};
    return QRect(header->mapTo(window_.data(), QPoint(0, 0)), header->size());
}

// Only arms a row drag: the rows are collected at the first move with the button held, so a plain
// click moves nothing.
void CDlgCollection::OnLButtonDown(QPoint point)
{
    dragPicture_ = {};
    pressed_ = false;
    if (!list_ || !window_) return;
    if (ListRect().contains(point) && !HeaderRect().contains(point)) {
        pressed_ = true;
        pressPoint_ = point;
    }
}

void CDlgCollection::OnMouseMove(Qt::MouseButtons buttons, QPoint point)
{
    if (!(buttons & Qt::LeftButton) || !list_ || !window_) return;
    CWavoriaView* audio = services_.AudioList;
    if (audio && audio->Drag().Active()) {
        // Audios dragged over the window: releasing here adds them.
        window_->activateWindow();
        list_->setFocus(Qt::MouseFocusReason);
        audio->Drag().ShowCursor(AudioDrag::Cursor::Drop, list_);
        return;
    }
    if (!pressed_) return;
    // An empty draggedRows_ means the drag has not begun. The selection is taken once, here, and
    // both it and the picture then stay fixed until release or DragOut.
    if (draggedRows_.empty()) {
        GetSelectedRows(*list_, draggedRows_);
        if (draggedRows_.empty()) return;
        BuildDragPicture();
    }
    if (OutsideOwnWindows(window_->mapToGlobal(point))) {
        DragOut();
        return;
    }
    // The shift is measured from the press point, not from the previous move, so clamping never
    // accumulates. With ten rows 20 pixels high from y = 0, dragging row 8 (160 to 179) down by 50
    // is cut to 199 - 179 = 20.
    int dy = point.y() - pressPoint_.y();
    const QRect first = list_->RowRect(0);
    const QRect last = list_->RowRect(list_->RowCount() - 1);
    QRect dragged = list_->RowRect(draggedRows_.front()).united(list_->RowRect(draggedRows_.back()));
    // The picture stays within the span of the rows.
    if (dragged.bottom() + dy > last.bottom()) dy = last.bottom() - dragged.bottom();
    if (dragged.top() + dy < first.top()) dy = first.top() - dragged.top();
    dragged.translate(0, dy);

    // The old mark goes before the new one is set, so a single row carries it. The mark is ORed in
    // to keep the row's other state bits.
    ClearDropMarks(*list_);
    const int marked = list_->RowAt(dragged.topLeft());
    if (marked != -1) {
        const QModelIndex index = list_->model()->index(marked, 0);
        const auto state = index.data(RowStateRole).value<quint32>();
        list_->model()->setData(index, QVariant::fromValue<quint32>(state | DropMark), RowStateRole);
    }
    // Both the old and new places are repainted, otherwise the picture would leave a trail. On the
    // first move the old rectangle is null and adds nothing.
    const QRect old = dragRect_;
    dragRect_ = QRect(ListToWindow(dragged.topLeft()), dragged.size());
    // The picture is drawn 30 pixels to the right of dragRect_.
    const QRect changed = old.united(dragRect_).adjusted(0, 0, 30, 0);
    list_->viewport()->repaint(QRect(WindowToList(changed.topLeft()), changed.size()));
}

void CDlgCollection::OnLButtonUp(QPoint point)
{
    (void)point;  // the drop place is where the picture stands
    CWavoriaView* audio = services_.AudioList;
    if (audio && audio->Drag().Active()) {
        // Added as a drop on the collections list adds them; the rows follow.
        if (shown_ && services_.Audios.Document)
            services_.Audios.Document->AddToCollection(*shown_, audio->Drag().Records(),
                                                       CWavoriaDoc::Members::StayInPlace);
        // The audio drag is ended even when there was no collection to add to.
        audio->Drag().End(list_);
    } else if (!draggedRows_.empty() && list_) {
        const int target = list_->RowAt(WindowToList(dragRect_.topLeft()));
        if (target != -1) {
            // The offset counts from the first dragged row and is one less when moving down: row 2
            // dropped on row 6 gives 4 - 1 = 3, on row 3 gives 0, while row 6 dropped on row 2
            // keeps -4.
            int offset = target - draggedRows_.front();
            if (offset > 0) --offset;
            MoveSelectedRows(*list_, offset, draggedRows_);
        }
        ClearDropMarks(*list_);
        draggedRows_.clear();
        dragRect_ = {};
        list_->viewport()->repaint();
    }
    pressed_ = false;
    dragRect_ = {};
    dragPicture_ = {};
}

void CDlgCollection::DragOut()
{
    // The paths are collected before draggedRows_ is cleared. All drag state is then reset before
    // DragFilesOut, since OnLButtonUp cannot be relied on to do it afterwards.
    std::vector<std::string> paths;
    for (int row : draggedRows_)
        if (const CAudioDataRecord* record = list_->RecordAt(row)) paths.push_back(record->Path);
    // The rows stay where they are; the standard drag takes the button's release.
    ClearDropMarks(*list_);
    draggedRows_.clear();
    pressed_ = false;
    dragRect_ = {};
    dragPicture_ = {};
    list_->viewport()->repaint();
    DragFilesOut(list_->viewport(), paths);
}

// Paints one row as the list shows it, moved by shift from viewport to picture coordinates. The
// name is given the whole row's rectangle, so it goes first and the Wave and Comment cells are
// painted over it.
void CDlgCollection::PaintDraggedRow(QPainter& p, int row, QPoint shift)
{
    CAudioDataRecord* record = list_->RecordAt(row);
    if (!record) return;
    const bool selected = list_->selectionModel()->isRowSelected(row, QModelIndex());
    const QColor back = list_->BackColor();
    auto cell = [&](int column) { return list_->visualRect(list_->model()->index(row, column)).translated(shift); };
    p.save();
    PaintNameCell(list_->model()->index(row, AudioRowsModel::NameColumn).data().toString(), p, selected, back, true,
                  list_->RowRect(row).translated(shift));
    PaintWaveCell(*record, services_.Pictures, list_, row, p, selected, back, true, Settings().AudioMs,
                  cell(AudioRowsModel::WaveColumn));
    PaintCommentCell(*record, p, selected, back, true, cell(AudioRowsModel::CommentColumn));
    p.restore();
}

void CDlgCollection::BuildDragPicture()
{
    dragPicture_ = {};
    if (!list_ || draggedRows_.empty()) return;
    const QRect span = list_->RowRect(draggedRows_.front()).united(list_->RowRect(draggedRows_.back()));
    if (span.isEmpty()) return;
    // Black shows nothing under the OR: rows in between that are not
    // dragged stay black.
    dragPicture_ = QImage(span.size(), QImage::Format_RGB32);
    dragPicture_.fill(Qt::black);
    QPainter p(&dragPicture_);
    p.setFont(list_->font());
    p.setPen(list_->palette().color(QPalette::Text));
    // Shifting by the span's negated corner puts the first dragged row at the picture's origin.
    for (int row : draggedRows_) PaintDraggedRow(p, row, -span.topLeft());
}

void CDlgCollection::DrawDragPicture(QPainter& painter)
{
    if (dragRect_.isEmpty() || !list_) return;
    const QRect r = QRect(WindowToList(dragRect_.topLeft()), dragRect_.size()).translated(30, 0);
    painter.save();
    painter.setPen(QPen(QColor(34, 34, 34), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the given rectangle's width and height, so the
    // rectangle is shrunk to keep the frame inside the area OnMouseMove repaints.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (!dragPicture_.isNull()) {
        // ORing the colour bits lets the list show through: black source pixels leave what is
        // below unchanged, white ones turn it white.
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        painter.drawImage(r, dragPicture_);
    }
    painter.restore();
}

}  // namespace wavoria
