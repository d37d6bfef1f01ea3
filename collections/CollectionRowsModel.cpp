#include "collections/CollectionRowsModel.h"

namespace wavoria {

CollectionRowsModel::CollectionRowsModel(QString header, QObject* parent)
    : TypedRowsModel<tag_Folder*>({std::move(header)}, parent)
{
}

tag_Folder* CollectionRowsModel::CollectionAt(int row) const
{
    return row >= 0 && row < rowCount() ? ItemAt(row) : nullptr;
}

QVariant CollectionRowsModel::CellData(int row, int /*column*/, int role) const
{
    tag_Folder* collection = ItemAt(row);
    if (role == CollectionRole) return QVariant::fromValue(collection);
    if (role == Qt::DisplayRole && collection) return QString::fromStdString(collection->Name);
    return {};
}

}  // namespace wavoria
