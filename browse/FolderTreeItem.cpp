/*
 * Builds a folder's tree label from the folder whenever a view asks, so no text is stored in the
 * item.
 */
#include "browse/FolderTreeItem.h"

#include "extras/PathText.h"

namespace wavoria {

void FolderTreeItem::ShowCount()
{
    showCount_ = true;
    // Nothing else tells the view to ask for the label again.
    emitDataChanged();
}

QVariant FolderTreeItem::data(int column, int role) const
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        const QString name = PathText(folder_->Name);
        // With the count on, "Drums" holding a DisplayCount of 12 reads "Drums (12)"; zero still
        // shows as "(0)".
        return showCount_ ? name + QStringLiteral(" (%1)").arg(folder_->DisplayCount) : name;
    }
    return QTreeWidgetItem::data(column, role);
}

}  // namespace wavoria
