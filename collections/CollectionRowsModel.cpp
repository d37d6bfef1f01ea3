/*
 * Serves collections as list rows under one header, each item a tag_Folder pointer that CellData
 * returns as it is or as display text.
 */
#include "collections/CollectionRowsModel.h"

#include <algorithm>

namespace wavoria {

// A collection named Drums with a DisplayCount of 12 reads "Drums (12)".
std::string CollectionRowText(const tag_Folder& collection)
{
    return collection.Name + " (" + std::to_string(collection.DisplayCount) + ")";
}

CollectionRowsModel::CollectionRowsModel(QString header, QObject* parent)
    : TypedRowsModel<tag_Folder*>({std::move(header)}, parent)
{
}

tag_Folder* CollectionRowsModel::CollectionAt(int row) const
{
    // A row of -1, as RowOf gives for an absent collection, yields null.
    return row >= 0 && row < rowCount() ? ItemAt(row) : nullptr;
}

int CollectionRowsModel::RowOf(const tag_Folder* collection) const
{
    // Compares addresses, not names.
    const auto it = std::find(items_.begin(), items_.end(), collection);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

QVariant CollectionRowsModel::CellData(int row, int /*column*/, int role) const
{
    tag_Folder* collection = ItemAt(row);
    if (role == CollectionRole) return QVariant::fromValue(collection);
    if (role == Qt::DisplayRole && collection) return QString::fromStdString(CollectionRowText(*collection));
    return {};
}

}  // namespace wavoria
