/*
 * Builds the folder tree and couples it to the audio list. Items start with a bare name and a
 * closed picture; the label updates add the counts later, and expanding or collapsing swaps the
 * picture through signals. Selecting an item reads its folder and has the audio list show it.
 * Mouse presses and double clicks are dropped while the scan callback returns true.
 */
#include "browse/LeftView.h"

#include <QHeaderView>

#include "browse/FolderTreeItem.h"
#include "browse/WavoriaView.h"
#include "resources/Pictures.h"

namespace wavoria {

CLeftView::CLeftView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("FolderTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);  // no expand buttons; items open with a double click or the keyboard
    setIconSize(QSize(32, 32));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(true);

    connect(this, &QTreeWidget::itemSelectionChanged, this, &CLeftView::OnSelectionChanged);
    connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) { SetItemImage(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { SetItemImage(item, false); });
}

QTreeWidgetItem* CLeftView::InsertFolderItem(QTreeWidgetItem* parent, tag_Folder* folder)
{
    auto* item = new FolderTreeItem(folder);
    SetItemImage(item, false);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

tag_Folder* CLeftView::FolderOf(const QTreeWidgetItem* item)
{
    // The type tag set in FolderTreeItem's constructor is what makes the cast valid; a null item
    // or one of another type gives null.
    return item && item->type() == FolderTreeItem::ItemType ? static_cast<const FolderTreeItem*>(item)->Folder()
                                                            : nullptr;
}

void CLeftView::UpdateFolderLabel(QTreeWidgetItem* item)
{
    if (item && item->type() == FolderTreeItem::ItemType) static_cast<FolderTreeItem*>(item)->ShowCount();
}

void CLeftView::UpdateFolderLabels(QTreeWidgetItem* item)
{
    if (!item) return;
    // The item's position is looked up once; its following siblings are
    // taken by index, so a folder holding many subfolders is counted in
    // linear time. Parents before children.
    QTreeWidgetItem* parent = item->parent();
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int i = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item); i >= 0 && i < count; ++i) {
        QTreeWidgetItem* sibling = parent ? parent->child(i) : topLevelItem(i);
        UpdateFolderLabel(sibling);
        // Starting at the first child covers all the children, since the call walks on through the
        // siblings. Recursion goes as deep as the tree, however many folders lie side by side.
        if (sibling->childCount() > 0) UpdateFolderLabels(sibling->child(0));
    }
}

void CLeftView::mousePressEvent(QMouseEvent* event)
{
    // Returning before the base class sees the press keeps it from changing the selection. An
    // unset callback counts as no scan.
    if (scanRunning_ && scanRunning_()) return;  // the tree is being filled
    QTreeWidget::mousePressEvent(event);
}

void CLeftView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (scanRunning_ && scanRunning_()) return;
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CLeftView::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const tag_Folder* folder = selected.isEmpty() ? nullptr : FolderOf(selected.front());
    // With nothing selected, or before SetAudioList was called, the audio list keeps what it
    // shows.
    if (!folder || !audioList_) return;
    audioList_->ShowFolder(*folder);
    audioList_->viewport()->repaint();
}

void CLeftView::SetItemImage(QTreeWidgetItem* item, bool open)
{
    item->setIcon(0, LoadIcon(open ? kIconFolderOpen : kIconFolderClosed));
}

}  // namespace wavoria
