#include "collections/WndCollections.h"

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
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first) first = i.row();
    return first >= 0 ? CollectionAt(first) : nullptr;
}

}  // namespace wavoria
