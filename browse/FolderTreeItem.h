#pragma once

#include <QTreeWidgetItem>

#include "core/AudioRecords.h"

namespace wavoria {

// One scanned folder in the folder tree. The folder is owned by the frame's
// folder list; the items leave the tree before the folders are released, and
// out of the tree nothing reads their folder (a rescan deletes them later, in
// slices, before the folders are freed).
// The label is read from the folder: its name while the scan runs, then
// "name (count)" once the counts are shown.
class FolderTreeItem : public QTreeWidgetItem {
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;

    explicit FolderTreeItem(tag_Folder* folder) : QTreeWidgetItem(ItemType), folder_(folder) {}

    tag_Folder* Folder() const { return folder_; }
    // From now on the label carries the folder's count.
    void ShowCount();

    QVariant data(int column, int role) const override;

private:
    tag_Folder* folder_;
    bool showCount_ = false;
};

}  // namespace wavoria
