/*
 * Keeps the state of one drag of audios. Start() takes the selected rows of the source list,
 * Records() looks their records up whenever asked, and End() goes back to the normal cursor.
 */
#include "browse/AudioDrag.h"

#include "browse/AudioRowsModel.h"
#include "browse/ListHelpers.h"
#include "browse/ReportList.h"
#include "resources/Cursors.h"

namespace wavoria {

AudioDrag::AudioDrag(CReportList& source)
    : source_(source), normal_(source.viewport()->cursor()), drag_(LoadCursor(344)), drop_(LoadCursor(345))
{
}

void AudioDrag::Start()
{
    if (active_) return;
    GetSelectedRows(source_, rows_);
    active_ = true;
}

std::vector<CAudioDataRecord*> AudioDrag::Records() const
{
    std::vector<CAudioDataRecord*> records;
    // Rows are looked up in the model at the time of the call, so they must not move while the
    // drag runs; a row without a record is left out.
    for (int row : rows_)
        if (CAudioDataRecord* record = RecordOf(source_.model()->index(row, 0))) records.push_back(record);
    return records;
}

const QCursor& AudioDrag::CursorOf(Cursor cursor) const
{
    switch (cursor) {
        case Cursor::Drag:
            return drag_;
        case Cursor::Drop:
            return drop_;
        case Cursor::Normal:
            break;
    }
    return normal_;
}

void AudioDrag::ShowCursor(Cursor cursor, CReportList* also)
{
    source_.SetClassCursor(CursorOf(cursor));
    if (also) also->SetClassCursor(CursorOf(cursor));
    shown_ = cursor;
}

void AudioDrag::End(CReportList* also)
{
    // rows_ stays filled, so Rows() still answers after the end.
    active_ = false;
    pressedRow_ = -1;
    ShowCursor(Cursor::Normal, also);
}

}  // namespace wavoria
