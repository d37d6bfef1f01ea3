#pragma once

#include <QEvent>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/FolderScan.h"
#include "core/LibrarySnapshot.h"

class QObject;

namespace wavoria {

// One thing the walk found, handed to the GUI thread in walk order.
struct ScanReport {
    enum class Kind { Folder, File, Done };
    Kind What = Kind::Done;
    // Folder: made on the walk thread but not yet in any list; the GUI
    // thread adopts it. Its address is the walk's handle for it.
    std::unique_ptr<tag_Folder> NewFolder;
    tag_Folder* Parent = nullptr;  // Folder: the parent's handle, none for the chosen folder
    tag_Folder* Folder = nullptr;  // File: the folder it belongs to
    std::string Path;
    std::string Name;
    bool HasDates = false;
    FileDates Dates;
    // Done: everything the walk found, as plain values, when it was asked
    // to note it.
    std::unique_ptr<LibrarySnapshot> Found;
};

// Posted to the receiver when reports start to wait while it is idle (see
// ScanWorker::IdleUntilReports); never again until it goes idle.
constexpr QEvent::Type ScanReportsEvent = static_cast<QEvent::Type>(QEvent::User + 0x313);

// Runs the folder walk on its own thread. The walk changes nothing shared:
// it queues what it finds, and the GUI thread takes the queue and makes the
// folders, items and records. Each walk has a cancel flag of its own, owned
// here. Owned by the main frame; the destructor cancels the walk and waits
// for the thread.
class ScanWorker {
public:
    ScanWorker() = default;
    ~ScanWorker();
    ScanWorker(const ScanWorker&) = delete;
    ScanWorker& operator=(const ScanWorker&) = delete;

    // Starts walking path with a cancel flag of its own; receiver (a
    // GUI-thread object) gets a ScanReportsEvent when reports wait. With
    // note, the walk thread also notes what it finds as plain values and
    // hands them over with the Done report (the growing list costs that
    // thread, not the GUI's). False if no thread could start.
    bool Start(const std::string& path, const std::string& fileTypes, bool onePath, QObject* receiver,
               bool note = false);

    // Moves up to max waiting reports into out; returns whether more wait.
    // Taking does not re-arm the wake-up: the receiver polls at its own pace
    // until it calls IdleUntilReports.
    bool TakeReports(std::deque<ScanReport>& out, std::size_t max);
    // The receiver has nothing to do: if the queue is empty, the next report
    // posts a ScanReportsEvent and true is returned; false if reports wait
    // (take them). True with no walk started.
    bool IdleUntilReports();

    // Waits for a thread that has sent its Done report.
    void Join();
    // Asks the running walk to stop before it enters another folder; it
    // still reports Done. Nothing happens when no walk runs. Call from the
    // GUI thread.
    void Cancel();
    // Whether the running (or the last) walk was asked to stop.
    bool CancelRequested() const;
    // Cancels the walk, stops waking the receiver, drops what waits and
    // waits for the thread.
    void Stop();

    // Test seams: called on the walk thread before each folder is reported;
    // make the next Start fail as if no thread could be made.
    std::function<void(const std::string& path)> BeforeFolderReport;
    bool FailNextStart = false;

private:
    struct Channel;
    void Walk(std::stop_token cancel, std::string path, std::string fileTypes, bool onePath, bool note);

    std::shared_ptr<Channel> channel_;
    std::jthread thread_;  // its stop source is the walk's cancel flag
};

}  // namespace wavoria
