#include "collections/WndCollections.h"

#include <QHeaderView>

#include "browse/ListHelpers.h"

namespace wavoria {

CWndCollections::CWndCollections(QWidget* parent)
    : CReportList(new CollectionRowsModel(QString::fromLatin1(HeaderText)), parent)
{
    rows_ = static_cast<CollectionRowsModel*>(Rows());
    setObjectName(QStringLiteral("CollectionsList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setStretchLastSection(true);
}

void CWndCollections::ShowCollections(const CWavoriaDoc& doc)
{
    std::vector<tag_Folder*> collections;
    collections.reserve(doc.Collections.size());
    for (const auto& c : doc.Collections) collections.push_back(c.get());
    rows_->SetItems(std::move(collections));
}

tag_Folder* CWndCollections::SelectedCollection() const
{
    return CollectionAt(GetFirstSelectedRow(*this));
}

}  // namespace wavoria
