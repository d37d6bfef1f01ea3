#pragma once

#include "browse/ReportList.h"
#include "core/AudioRecords.h"

namespace wavoria {

// The middle pane: one row per audio record of the folder chosen in the tree.
// Rows point at records held by the frame's folders; the frame empties the
// list before it releases them.
class CWavoriaView : public CReportList {
    Q_OBJECT

public:
    explicit CWavoriaView(QWidget* parent = nullptr);

    void AddRecordRow(CAudioDataRecord* record);
    // Rows for every record of the folder, with one model reset.
    void AddRecordRows(const tag_Folder& folder);
    // Deletes the first row showing the record; false when none does.
    bool RemoveRecordRow(const CAudioDataRecord* record);
    CAudioDataRecord* RecordAt(int row) const { return static_cast<CAudioDataRecord*>(RowData(row)); }

    // Name 2a, Wave 200 and Comment 3a pixels, a = (client width - 200) / 5.
    void SetColumnWidths();

protected:
    // The columns follow the list's own width, which the splitter settles
    // only after the frame's resize.
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace wavoria
