#include "collections/WndCollections.h"

#include "browse/ListHelpers.h"

#include <QHeaderView>

namespace wavoria {

CWndCollections::CWndCollections(QWidget* parent) : CReportList({QString::fromLatin1(HeaderText)}, parent)
{
    setObjectName(QStringLiteral("CollectionsList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setStretchLastSection(true);
}

void CWndCollections::ShowCollections(const CWavoriaDoc& doc)
{
    std::vector<ReportListModel::Row> rows;
    for (const auto& c : doc.Collections)
        rows.push_back(ReportListModel::Row{{QString::fromStdString(c->Name)}, c.get(), 0});
    DeleteAllRows();
    Model()->AppendRows(std::move(rows));
}

tag_Folder* CWndCollections::SelectedCollection() const
{
    const int row = GetFirstSelectedRow(*this);
    return row >= 0 ? CollectionAt(row) : nullptr;
}

}  // namespace wavoria
