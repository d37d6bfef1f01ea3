#pragma once

#include <QCursor>
#include <vector>

#include "core/AudioRecords.h"

namespace wavoria {

class CReportList;

// The drag of audios from the audio list towards the collections: the one
// place its state lives. The audio list presses, starts and ends it; the
// collections list and the collection window, over which the audios are
// dropped, read it, show their cursor through it and end it when they take
// the drop. Owned by the audio list it drags from; GUI thread only.
class AudioDrag {
public:
    enum class Cursor { Normal, Drag, Drop };

    explicit AudioDrag(CReportList& source);

    // A left press on a row of the source, or -1: a move with the button
    // held starts the drag only after a press on a row.
    void Press(int row) { pressedRow_ = row; }
    int PressedRow() const { return pressedRow_; }
    // Starts the drag of the source's selected rows, unless it runs already.
    void Start();
    bool Active() const { return active_; }
    // The dragged rows of the source, ascending, and their records.
    const std::vector<int>& Rows() const { return rows_; }
    std::vector<CAudioDataRecord*> Records() const;

    // Every list of the source's window shows the cursor, and so does every
    // list of also's window (a collection window over which it hovers).
    void ShowCursor(Cursor cursor, CReportList* also = nullptr);
    Cursor Shown() const { return shown_; }
    const QCursor& CursorOf(Cursor cursor) const;

    // The drag is over (dropped, or handed to another program): no press,
    // the normal cursor again (over also too).
    void End(CReportList* also = nullptr);

private:
    CReportList& source_;
    std::vector<int> rows_;
    bool active_ = false;
    int pressedRow_ = -1;
    Cursor shown_ = Cursor::Normal;
    QCursor normal_;
    QCursor drag_;
    QCursor drop_;
};

}  // namespace wavoria
