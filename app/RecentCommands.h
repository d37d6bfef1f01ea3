#pragma once

#include <string>
#include <vector>

#include "app/RecentPaths.h"

class QAction;
class QMenu;

namespace wavoria {

class CMainFrame;
class CommandTable;

// The "Start" menu's recent folders and collection files: the last folders
// scanned and the last collection files opened or saved, newest first, each
// an item that scans or opens it again the way "Select Folder" and "Open
// Collections" do. The lists are stored in sections of their own as soon as
// they change.
class RecentCommands {
public:
    static constexpr const char* FoldersSection = "RecentFolders";
    static constexpr const char* CollectionFilesSection = "RecentCollectionFiles";

    // Reads the stored lists.
    explicit RecentCommands(CMainFrame& frame);

    // Adds the items' handlers to the table.
    void Register(CommandTable& table);
    // Shows the lists in menu (the "Start" menu), after the item of
    // RecentMenuAfter(); kept up to date from then on.
    void AttachMenu(QMenu* menu);

    void FolderScanned(const std::string& path);
    void CollectionFileUsed(const std::string& path);
    const RecentPaths& Folders() const { return folders_; }
    const RecentPaths& CollectionFiles() const { return collectionFiles_; }

    // Scans the index-th folder (0 the newest); a folder that is gone leaves
    // the list with a message.
    void OpenFolder(std::size_t index);
    // Asks to save unsaved changes first, then opens the index-th collection
    // file; a file that is gone leaves the list with a message.
    void OpenCollectionFile(std::size_t index);
    // With the option set: opens the last collection file, then scans the
    // last folder (the scan reuses the records the collections hold).
    void ReopenLast();

private:
    void Store() const;
    void UpdateMenu();

    CMainFrame& frame_;
    RecentPaths folders_;
    RecentPaths collectionFiles_;
    QMenu* menu_ = nullptr;
    std::vector<QAction*> shown_;  // the items and separators the menu holds now
};

}  // namespace wavoria
