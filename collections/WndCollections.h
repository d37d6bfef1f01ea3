#pragma once

#include "browse/ReportList.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

// The right pane: one row per collection of the document. Rows point at
// collections the document owns; the list is rebuilt whenever they change.
class CWndCollections : public CReportList {
    Q_OBJECT

public:
    static constexpr const char* HeaderText = "List of Collections | double click to view content";

    explicit CWndCollections(QWidget* parent = nullptr);

    void ShowCollections(const CWavoriaDoc& doc);
    tag_Folder* CollectionAt(int row) const { return static_cast<tag_Folder*>(RowData(row)); }
    // The first selected collection, or none.
    tag_Folder* SelectedCollection() const;
};

}  // namespace wavoria
