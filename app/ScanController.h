#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <unordered_map>

#include "app/RecordReleaser.h"
#include "app/ScanWorker.h"
#include "core/AudioRecords.h"
#include "core/MessageBoxes.h"
#include "core/Options.h"
#include "index/LibraryIndex.h"

class QTreeWidgetItem;

namespace wavoria {

class CDlgSplash;
class LibraryIndex;
class CLeftView;
class CWavoriaView;

// The folder scan of the main window: starts the walk, takes its reports on
// the GUI thread and turns them into folders, tree items and records, and
// gives the window back when the walk is done. Owns the folders of the last
// scan (the first is the chosen folder).
//
// Everything here runs on the GUI thread; the walk thread only fills the
// worker's queue. The panes, the progress window and the message boxes are
// the frame's and outlive this object.
class ScanController : public QObject {
    Q_OBJECT

public:
    // What the scan asks of the window it runs in.
    struct Window {
        QWidget* Frame = nullptr;  // disabled while a scan runs; the progress window's owner
        CLeftView* Tree = nullptr;
        CWavoriaView* AudioList = nullptr;
        CDlgSplash* Splash = nullptr;
        IMessageBoxes* Boxes = nullptr;
        const FolderList* Collections = nullptr;  // records found there are reused
        LibraryIndex* Index = nullptr;            // gives new records their comments and colours
        std::function<void(const QString&)> SetStatusText;
        std::function<void()> StateChanged;  // a scan started or ended
    };

    explicit ScanController(Window window, QObject* parent = nullptr);
    ~ScanController() override;

    // Empties the tree, the list and the folders, and walks path. One scan
    // at a time: a call while one runs does nothing. By value: callers pass
    // paths of the folders it clears.
    void Start(std::string path, const Options& options);
    bool Running() const { return running_; }

    const FolderList& Folders() const { return folders_; }
    FolderList& Folders() { return folders_; }
    // Lets go of every scanned folder; the memory is freed a slice at a time
    // in later event-loop passes.
    void ClearFolders();
    // "name (count)" on every tree item; refused while a scan runs.
    void RefreshFolderCounts();
    ScanWorker& Worker() { return worker_; }
    // Whether folders of an earlier scan still wait to be freed.
    bool Releasing() const { return releaser_.Pending(); }
    // Stops a running walk and drops what it left.
    void Stop()
    {
        worker_.Stop();
        pollTimer_.stop();
    }

protected:
    bool event(QEvent* event) override;

private:
    void DrainReports();
    void HandleFolder(ScanReport& report);
    void HandleFile(ScanReport& report);
    void HandleDone();
    void EndWithoutWorker();

    Window window_;
    bool running_ = false;
    FolderList folders_;
    // The comments and colours the index keeps, read when a scan starts.
    std::unordered_map<std::string, FileRemark> remarks_;
    RecordReleaser releaser_;
    QTimer pollTimer_;  // looks at the queue again while the walk is slower than this thread
    QHash<const tag_Folder*, QTreeWidgetItem*> items_;  // tree item of each folder of the running scan
    ScanWorker worker_;  // declared last: destroyed first, so the walk stops before the rest goes
};

}  // namespace wavoria
