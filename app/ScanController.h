#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/RecordReleaser.h"
#include "app/ScanWorker.h"
#include "app/SoundAnalyser.h"
#include "core/AudioRecords.h"
#include "core/FolderScan.h"
#include "core/LibrarySnapshot.h"
#include "core/MessageBoxes.h"
#include "core/Options.h"
#include "index/LibraryIndex.h"

class QTreeWidgetItem;

namespace wavoria {

class CDlgSplash;
class LibraryIndex;
class TagBook;
class CLeftView;
class CWavoriaView;

// The folder scan of the main window: starts the walk, takes its reports on
// the GUI thread and turns them into folders, tree items and records, and
// gives the window back when the walk is done. Owns the folders of the last
// scan (the first is the chosen folder).
//
// With a library index, a library seen before is reopened from it (Reopen):
// the tree with its counts and the root's rows show at once, the other
// folders' records are built in later event-loop rounds while the window
// stays usable, and a check walk then runs in the background and brings in
// what changed on disk. Each walk's findings go to the index, written by a
// thread of the controller's own (SnapshotWriter).
//
// Everything here runs on the GUI thread; the walk thread only fills the
// worker's queue. The panes, the progress window, the message boxes and the
// index are the frame's (the index the application's) and outlive this
// object.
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
        LibraryIndex* Index = nullptr;            // gives new records their comments, colours, marks and tags
        TagBook* Tags = nullptr;                  // the document's: the sets new records' tags are made in
        std::function<void(const QString&)> SetStatusText;
        std::function<void()> StateChanged;    // a scan started or ended
        std::function<void()> LibraryChanged;  // a check or a watched folder changed the folders or their audios
        std::function<void()> FactsChanged;    // format facts or traits of some records came in
    };

    explicit ScanController(Window window, QObject* parent = nullptr);
    ~ScanController() override;

    // Empties the tree, the list and the folders, and walks path. One scan
    // at a time: a call while one runs does nothing; a check walk or a
    // reopening under way is given up. By value: callers pass paths of the
    // folders it clears.
    void Start(std::string path, const Options& options);
    bool Running() const { return running_; }
    // Shows the library at path as the index kept it, then checks it in the
    // background; a library whose folder is missing (a drive not mounted)
    // stays shown as the index kept it, offline. False, with nothing done,
    // when the index does not know the library.
    bool Reopen(const std::string& path, const Options& options);
    // A reopening or its check walk is under way.
    bool Checking() const { return checking_ || Building(); }
    // A reopening still builds the records the index kept.
    bool Building() const { return !pending_.Folders.empty(); }
    // The format facts of some records are still being read.
    bool ReadingFacts() const;
    // Waits until what the walks found is written to the index.
    void WaitUntilRemembered();
    // Brings the folder's files in line with what is on disk now: new ones
    // added, gone ones dropped, changed ones read again. Its subfolders are
    // left to the next walk.
    void SyncFolder(tag_Folder& folder);

    const FolderList& Folders() const { return folders_; }
    // The library shown: the folder last scanned or reopened; empty for none.
    const std::string& Root() const { return root_; }
    FolderList& Folders() { return folders_; }
    // Lets go of every scanned folder; the memory is freed a slice at a time
    // in later event-loop passes.
    void ClearFolders();
    // "name (count)" on every tree item; refused while a scan runs.
    void RefreshFolderCounts();
    ScanWorker& Worker() { return worker_; }
    // Learns the sounds' traits in the background after each scan.
    SoundAnalyser& Analyser() { return *analyser_; }
    // Files found moved or renamed since the start (what the analyser told):
    // the old path and the new, oldest first.
    const std::vector<std::pair<std::string, std::string>>& MovedFiles() const { return moved_; }
    // How many of them a collection still names by the old path.
    std::size_t MovedInCollections() const;
    // Whether folders of an earlier scan still wait to be freed.
    bool Releasing() const { return releaser_.Pending(); }
    // Test seam: how long a round of building or comparing may keep the GUI
    // thread; 0 makes each round do one folder.
    void SetRoundBudgetForTesting(qint64 ms) { roundBudgetMs_ = ms; }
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
    void StopBackground();
    // Empties the tree, the list and the folders for a new library.
    void ClearAll();
    // Builds the records of pending_'s folders, a round at a time; true
    // when all are in.
    bool BuildRound();
    // Makes the records of pending_.Folders[at] from the index, unless they
    // are made already.
    void BuildFolder(std::size_t at);
    // A folder still waiting for its records is built before it is shown.
    void BuildBeforeShown(tag_Folder& folder);
    void Built();
    // A check walk ended: its findings are compared with the folders shown,
    // a slice at a time (CheckRound), and then remembered (CheckEnd).
    void CheckDone();
    bool CheckRound();
    void CheckEnd();
    // Whether the walks note what they find for the index.
    bool NotesWalks() const;
    CAudioDataRecord* AddRecord(tag_Folder& folder, std::string path, const std::string& name, const FileDates* dates);
    // Brings one folder's records in line with files (its files as a walk
    // found them); returns how many were added, changed and dropped.
    struct Changes {
        int Added = 0, Changed = 0, Dropped = 0;
    };
    Changes SyncFiles(tag_Folder& folder, const std::vector<const LibrarySnapshot::File*>& files);
    void ShowAgainIfShown(const tag_Folder& folder);
    // The record's file came from `from`: its remarks follow it (those the
    // record lacks), and the status bar says so.
    void FollowMovedFile(const RecordPtr& record, const std::string& from, const FileRemark& remark,
                         const FileAnalysis& analysis);
    // Writes what moved files took along into the index, and with tell
    // tells the window (TellMoved).
    void WriteMovedRemarks(bool tell);
    // Says in the status bar how many files moved, and has the lists show
    // what came with them, when files were found moved since the last time:
    // at once, or when MovedTellMs have passed since the last time (a
    // renamed folder brings thousands, a batch at a time).
    void TellMoved();
    // Has WriteMovedRemarks run MovedWriteMs from now, unless it is due already.
    void ScheduleMovedWrite();
    void Remember(LibrarySnapshot library);
    // Watches the folder chosen in the tree; a change there syncs it soon.
    void WatchShownFolder();
    // Hands the records without format facts to the fact reader.
    void ReadMissingFacts();

    Window window_;
    bool running_ = false;
    FolderList folders_;
    // The comments and colours the index keeps, read when a scan starts.
    std::unordered_map<std::string, FileRemark> remarks_;
    std::string root_;  // the library shown
    std::string fileTypes_;
    bool onePath_ = false;
    bool checking_ = false;  // the worker runs a check walk
    // What the last walk found, as plain values noted by the walk thread,
    // for the index and the check; handed over with the walk's Done report.
    LibrarySnapshot walked_;
    // A library read from the index, being built. Its folders and tree
    // items are made at once, each showing the count the index kept; their
    // records a folder at a time, the shown one first. The folders are
    // folders_'s.
    struct Pending {
        std::vector<tag_Folder*> Folders;  // in walk order
        std::vector<std::int64_t> Keys;    // each one's key in the index
        std::vector<char> Built;           // its records are made
        std::size_t Next = 0;              // where the next round goes on
    };
    Pending pending_;
    bool walkEnded_ = false;  // the check walk ended before the records it is compared with were made
    qint64 roundBudgetMs_;
    // The folders a check walk reported: its handles, never shown.
    std::vector<std::unique_ptr<tag_Folder>> checkHandles_;
    // What an ended check walk found, being compared with the folders shown.
    struct Check {
        LibrarySnapshot Walked;
        std::vector<tag_Folder*> Live;  // the folder shown for each walked one; null for none
        // The walked files of folder i are Walked.Files[Order[k]] for k in
        // [FileStart[i], FileStart[i + 1]).
        std::vector<std::uint32_t> FileStart, Order;
        std::size_t Next = 0;  // the walked folder the next round compares
        Changes Total;
        int NewFolders = 0;
    };
    std::unique_ptr<Check> check_;
    std::unique_ptr<class SnapshotWriter> writer_;
    std::unique_ptr<class FactReader> facts_;
    std::unique_ptr<SoundAnalyser> analyser_;
    std::vector<std::pair<std::string, std::string>> moved_;
    // What moved files took along, waiting for the index (FollowMovedFile).
    struct MovedWrites {
        std::vector<std::pair<std::string, FileRemark>> Remarks;
        std::vector<std::string> Favourites;
        std::vector<std::pair<std::string, std::vector<std::string>>> Tags;
        std::vector<FileAnalysis> Analyses;  // kept after the rest (SoundAnalyser::FileMoved)
    };
    MovedWrites movedWrites_;
    bool movedWriteDue_ = false;
    QTimer movedTell_;          // runs for MovedTellMs after the window was told
    bool movedTellDue_ = false;  // files were found moved since
    std::size_t movedInCollectionsSeen_ = 0;  // moved files a collection named by the old path when they came
    QFileSystemWatcher watcher_;
    QTimer syncTimer_;  // gathers the changes of a moment into one sync
    // Looks at the shown folder again a while after a sync that found new
    // or changed files: a file being copied in is met when it is created,
    // and the watcher says nothing while it is written.
    QTimer settleTimer_;
    RecordReleaser releaser_;
    QTimer pollTimer_;  // looks at the queue again while the walk is slower than this thread
    QHash<const tag_Folder*, QTreeWidgetItem*> items_;  // tree item of each folder shown
    ScanWorker worker_;  // declared last: destroyed first, so the walk stops before the rest goes
};

}  // namespace wavoria
