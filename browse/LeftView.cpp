#include "browse/LeftView.h"

#include <QHeaderView>

#include "extras/PathText.h"
#include "browse/WavoriaView.h"
#include "resources/Pictures.h"

namespace wavoria {

namespace {
constexpr int FolderRole = Qt::UserRole;
}  // namespace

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
    auto* item = new QTreeWidgetItem();
    item->setText(0, PathText(folder->Name));
    item->setData(0, FolderRole, QVariant::fromValue(reinterpret_cast<quintptr>(folder)));
    SetItemImage(item, false);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

tag_Folder* CLeftView::FolderOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<tag_Folder*>(item->data(0, FolderRole).value<quintptr>()) : nullptr;
}

void CLeftView::UpdateFolderLabel(QTreeWidgetItem* item)
{
    const tag_Folder* folder = FolderOf(item);
    if (!folder) return;
    item->setText(0, PathText(folder->Name) + QStringLiteral(" (%1)").arg(folder->DisplayCount));
}

void CLeftView::UpdateFolderLabels(QTreeWidgetItem* item)
{
    // Siblings in a loop, children by recursion: parents before children.
    while (item) {
        UpdateFolderLabel(item);
        if (item->childCount() > 0) UpdateFolderLabels(item->child(0));
        QTreeWidgetItem* parent = item->parent();
        const int next = (parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item)) + 1;
        item = parent ? (next < parent->childCount() ? parent->child(next) : nullptr)
                      : (next < topLevelItemCount() ? topLevelItem(next) : nullptr);
    }
}

void CLeftView::mousePressEvent(QMouseEvent* event)
{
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
    if (!folder || !audioList_) return;
    audioList_->DeleteAllRows();
    audioList_->AddRecordRows(*folder);
    audioList_->viewport()->repaint();
}

void CLeftView::SetItemImage(QTreeWidgetItem* item, bool open)
{
    item->setIcon(0, LoadIcon(open ? kIconFolderOpen : kIconFolderClosed));
}

}  // namespace wavoria
