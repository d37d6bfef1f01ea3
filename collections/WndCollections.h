#pragma once

#include "browse/ReportList.h"
#include "collections/CollectionRowsModel.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

// The right pane: one row per collection of the document.
class CWndCollections : public CReportList {
    Q_OBJECT

public:
    static constexpr const char* HeaderText = "List of Collections | double click to view content";

    explicit CWndCollections(QWidget* parent = nullptr);

    void ShowCollections(const CWavoriaDoc& doc);
    tag_Folder* CollectionAt(int row) const { return rows_->CollectionAt(row); }
    // The first selected collection, or none.
    tag_Folder* SelectedCollection() const;

private:
    CollectionRowsModel* rows_;  // owned by the list (Qt parent)
};

}  // namespace wavoria
