#include "app/ScanWorker.h"

#include <QCoreApplication>
#include <system_error>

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
// the GUI thread, files are only described.
class QueueingTarget : public IScanTarget {
public:
    QueueingTarget(const std::function<void(ScanReport&&)>& push,
                   const std::function<void(const std::string&)>& beforeFolder)
        : push_(push), beforeFolder_(beforeFolder)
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
        push_(std::move(r));
    }

private:
    const std::function<void(ScanReport&&)>& push_;
    const std::function<void(const std::string&)>& beforeFolder_;
};

}  // namespace

ScanWorker::~ScanWorker()
{
    Stop();
}

bool ScanWorker::Start(const std::string& path, const std::string& fileTypes, bool onePath, QObject* receiver)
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
        thread_ = std::jthread([this, path, fileTypes, onePath](std::stop_token cancel) {
            Walk(std::move(cancel), path, fileTypes, onePath);
        });
    } catch (const std::system_error&) {
        channel_.reset();
        return false;
    }
    return true;
}

void ScanWorker::Walk(std::stop_token cancel, std::string path, std::string fileTypes, bool onePath)
{
    const std::shared_ptr<Channel> channel = channel_;  // set before the thread started
    const std::function<void(ScanReport &&)> push = [&channel](ScanReport&& r) { channel->Push(std::move(r)); };
    QueueingTarget target(push, BeforeFolderReport);
    ScanContext ctx;
    ctx.Frame = &target;
    ctx.FileTypes = std::move(fileTypes);
    ctx.OnePath = onePath;
    ctx.Cancel = std::move(cancel);
    ScanFolderTree(ctx, path);
    push(ScanReport{});  // Done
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
