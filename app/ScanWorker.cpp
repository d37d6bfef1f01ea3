#include "app/ScanWorker.h"

#include <QCoreApplication>
#include <system_error>
#include <unordered_map>

namespace wavoria {

// Shared by the walk thread and the GUI thread. receiver is cleared under
// the lock before the GUI side goes away, so the walk never posts to a
// destroyed object.
struct ScanWorker::Channel {
    std::mutex Lock;
    std::deque<ScanReport> Reports;
    QObject* Receiver = nullptr;
    // The receiver will look at the queue without being told: a wake-up is
    // posted, or it polls. Set on posting, cleared only by IdleUntilReports,
    // so a walk that is faster than the receiver posts once per idle spell,
    // not once per emptied queue.
    bool WakePosted = false;

    void Push(ScanReport&& report)
    {
        std::lock_guard guard(Lock);
        if (!Receiver) return;  // nobody listens any more
        Reports.push_back(std::move(report));
        if (!WakePosted) {
            WakePosted = true;
            QCoreApplication::postEvent(Receiver, new QEvent(ScanReportsEvent));
        }
    }
};

namespace {

// Answers the walk on its own thread: folders are made here but adopted by
// the GUI thread, files are only described. With a snapshot, what is found
// is noted there too.
class QueueingTarget : public IScanTarget {
public:
    QueueingTarget(const std::function<void(ScanReport&&)>& push,
                   const std::function<void(const std::string&)>& beforeFolder, LibrarySnapshot* found)
        : push_(push), beforeFolder_(beforeFolder), found_(found)
    {
    }

    void OnScanFolder(ScanItemInfo& reply, const ScanItemInfo& request) override
    {
        if (beforeFolder_) beforeFolder_(*request.Path);
        ScanReport r;
        r.What = ScanReport::Kind::Folder;
        r.NewFolder = std::make_unique<tag_Folder>(*request.Name, *request.Path);
        r.Parent = static_cast<tag_Folder*>(request.ParentItem);
        r.Path = *request.Path;
        r.Name = *request.Name;
        reply.Folder = r.NewFolder.get();
        reply.Item = reply.Folder;
        if (found_) {
            const auto parent = places_.find(r.Parent);
            places_.emplace(reply.Folder, static_cast<std::int32_t>(found_->Folders.size()));
            found_->Folders.push_back({r.Path, r.Name, parent != places_.end() ? parent->second : -1});
        }
        push_(std::move(r));
    }

    void OnScanFile(ScanItemInfo& /*reply*/, const ScanItemInfo& request) override
    {
        ScanReport r;
        r.What = ScanReport::Kind::File;
        r.Folder = request.Folder;
        r.Path = *request.Path;
        r.Name = *request.Name;
        if (request.Dates) {
            r.HasDates = true;
            r.Dates = *request.Dates;
        }
        if (found_) {
            if (const auto folder = places_.find(r.Folder); folder != places_.end()) {
                LibrarySnapshot::File& file = found_->Files.emplace_back();
                file.Folder = folder->second;
                file.Name = r.Name;
                if (request.Dates) {
                    file.Size = request.Dates->Size;
                    file.ModifiedSec = request.Dates->ModifiedSec;
                    file.CreatedSec = request.Dates->CreatedSec;
                }
            }
        }
        push_(std::move(r));
    }

private:
    const std::function<void(ScanReport&&)>& push_;
    const std::function<void(const std::string&)>& beforeFolder_;
    LibrarySnapshot* found_;
    std::unordered_map<const tag_Folder*, std::int32_t> places_;  // each folder's place in found_->Folders
};

}  // namespace

ScanWorker::~ScanWorker()
{
    Stop();
}

bool ScanWorker::Start(const std::string& path, const std::string& fileTypes, bool onePath, QObject* receiver,
                       bool note)
{
    Stop();  // a finished walk leaves its channel; a running one is cancelled
    if (FailNextStart) {
        FailNextStart = false;
        return false;
    }
    channel_ = std::make_shared<Channel>();
    channel_->Receiver = receiver;
    try {
        // A new thread comes with a new stop source: cancelling the old walk
        // does not reach this one.
        thread_ = std::jthread([this, path, fileTypes, onePath, note](std::stop_token cancel) {
            Walk(std::move(cancel), path, fileTypes, onePath, note);
        });
    } catch (const std::system_error&) {
        channel_.reset();
        return false;
    }
    return true;
}

void ScanWorker::Walk(std::stop_token cancel, std::string path, std::string fileTypes, bool onePath, bool note)
{
    const std::shared_ptr<Channel> channel = channel_;  // set before the thread started
    const std::function<void(ScanReport &&)> push = [&channel](ScanReport&& r) { channel->Push(std::move(r)); };
    auto found = note ? std::make_unique<LibrarySnapshot>() : nullptr;
    QueueingTarget target(push, BeforeFolderReport, found.get());
    ScanContext ctx;
    ctx.Frame = &target;
    ctx.FileTypes = std::move(fileTypes);
    ctx.OnePath = onePath;
    ctx.Cancel = std::move(cancel);
    ScanFolderTree(ctx, path);
    ScanReport done;
    done.Found = std::move(found);
    push(std::move(done));
}

bool ScanWorker::TakeReports(std::deque<ScanReport>& out, std::size_t max)
{
    if (!channel_) return false;
    std::lock_guard guard(channel_->Lock);
    auto& q = channel_->Reports;
    while (!q.empty() && out.size() < max) {
        out.push_back(std::move(q.front()));
        q.pop_front();
    }
    return !q.empty();
}

bool ScanWorker::IdleUntilReports()
{
    if (!channel_) return true;
    std::lock_guard guard(channel_->Lock);
    if (!channel_->Reports.empty()) return false;
    channel_->WakePosted = false;
    return true;
}

void ScanWorker::Join()
{
    if (thread_.joinable()) thread_.join();
}

void ScanWorker::Cancel()
{
    if (thread_.joinable()) thread_.request_stop();
}

bool ScanWorker::CancelRequested() const
{
    return thread_.get_stop_token().stop_requested();
}

void ScanWorker::Stop()
{
    if (!channel_) return;
    Cancel();
    {
        std::lock_guard guard(channel_->Lock);
        channel_->Receiver = nullptr;
        channel_->Reports.clear();
    }
    Join();
    channel_.reset();
}

}  // namespace wavoria
