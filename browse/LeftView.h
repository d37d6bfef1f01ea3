#pragma once

#include <QTreeWidget>
#include <functional>

#include "core/AudioRecords.h"

namespace wavoria {

class CWavoriaView;

// The left pane: one FolderTreeItem per scanned folder.
class CLeftView : public QTreeWidget {
    Q_OBJECT

public:
    explicit CLeftView(QWidget* parent = nullptr);

    // Where a selection lists its folder's audios, and whether a scan runs.
    void SetAudioList(CWavoriaView* list) { audioList_ = list; }
    void SetScanRunning(std::function<bool()> isRunning) { scanRunning_ = std::move(isRunning); }

    // A new item after the parent's children (top level without a parent).
    QTreeWidgetItem* InsertFolderItem(QTreeWidgetItem* parent, tag_Folder* folder);
    // The folder behind a tree item, or none.
    static tag_Folder* FolderOf(const QTreeWidgetItem* item);

    // "name (count)" for the item, and for it, its following siblings and
    // all their descendants.
    void UpdateFolderLabel(QTreeWidgetItem* item);
    void UpdateFolderLabels(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnSelectionChanged();
    static void SetItemImage(QTreeWidgetItem* item, bool open);

    CWavoriaView* audioList_ = nullptr;
    std::function<bool()> scanRunning_;
};

}  // namespace wavoria
