#include "app/ScanController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "browse/LeftView.h"
#include "browse/WavoriaView.h"
#include "extras/DlgSplash.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

// Reports taken per round, and how long one round of report handling may
// keep the GUI thread before paint and key events get their turn.
constexpr std::size_t ReportsPerTake = 256;
constexpr qint64 DrainBudgetMs = 8;
// How long reports may gather while the walk is slower than the GUI thread.
constexpr int PollIntervalMs = 4;

}  // namespace

ScanController::ScanController(Window window, QObject* parent)
    : QObject(parent), window_(std::move(window)), releaser_([this] { return running_; })
{
    pollTimer_.setSingleShot(true);
    pollTimer_.setInterval(PollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &ScanController::DrainReports);
}

ScanController::~ScanController()
{
    worker_.Stop();
}

void ScanController::Start(std::string path, const Options& options)
{
    if (running_) return;
    window_.Tree->clear();
    items_.clear();
    window_.AudioList->DeleteAllRows();
    ClearFolders();
    window_.SetStatusText(QStringLiteral("Scanning..."));
    window_.Frame->setEnabled(false);
    CDlgSplash& splash = *window_.Splash;
    if (!splash.HasWindow()) splash.Create(window_.Frame);
    if (splash.HasWindow()) splash.Show();
    splash.SetTopLine(QStringLiteral("Scanning - press ESC to cancel"));
    running_ = true;
    if (window_.Index) remarks_ = window_.Index->LoadRemarks();
    window_.StateChanged();
    if (!worker_.Start(path, options.FileTypes, options.Audio1Path != 0, this)) EndWithoutWorker();
}

void ScanController::ClearFolders()
{
    folders_.DestroyAll([this](std::unique_ptr<ReleasedFolders> garbage) { releaser_.Release(std::move(garbage)); },
                        window_.Collections);
}

void ScanController::RefreshFolderCounts()
{
    if (running_) {
        window_.Boxes->Show("ScanThread not finished", MessageButtons::Ok);
        return;
    }
    window_.Tree->UpdateFolderLabels(window_.Tree->topLevelItem(0));
}

bool ScanController::event(QEvent* event)
{
    if (event->type() == ScanReportsEvent) {
        DrainReports();
        return true;
    }
    return QObject::event(event);
}

void ScanController::EndWithoutWorker()
{
    // No thread will report Done: give the window back as a finished scan would.
    running_ = false;
    window_.SetStatusText(QStringLiteral("Ready"));
    window_.Frame->setEnabled(true);
    window_.Splash->DestroyWindow();
    window_.StateChanged();
}

void ScanController::DrainReports()
{
    QElapsedTimer clock;
    clock.start();
    std::deque<ScanReport> batch;
    QString folderLine, fileLine;  // the last folder and file handled: the progress lines
    bool done = false, tookAny = false;
    for (;;) {
        batch.clear();
        const bool more = worker_.TakeReports(batch, ReportsPerTake);
        tookAny = tookAny || !batch.empty();
        const ScanReport* lastFolder = nullptr;
        const ScanReport* lastFile = nullptr;
        for (ScanReport& r : batch) {
            if (r.What == ScanReport::Kind::Folder) {
                HandleFolder(r);
                lastFolder = &r;
            } else if (r.What == ScanReport::Kind::File) {
                HandleFile(r);
                lastFile = &r;
            } else {
                done = true;
                break;
            }
        }
        // Converted once per round, not once per report.
        if (lastFolder) folderLine = PathText(lastFolder->Path);
        if (lastFile) fileLine = PathText(lastFile->Name);
        if (done) break;
        if (!more) {
            // The walk is slower than this thread. Having found something,
            // look again after a while rather than be woken by the next
            // report: one event-loop pass per batch, not per report.
            if (tookAny) {
                pollTimer_.start();
                break;
            }
            if (worker_.IdleUntilReports()) break;  // the next report wakes us
            continue;                               // reports came meanwhile
        }
        if (clock.elapsed() >= DrainBudgetMs) {
            // Paint, input and timers get their turn before the rest.
            QCoreApplication::postEvent(this, new QEvent(ScanReportsEvent));
            break;
        }
    }
    if (!folderLine.isEmpty()) window_.Splash->SetMiddleLine(folderLine);
    if (!fileLine.isEmpty()) window_.Splash->SetBottomLine(fileLine);
    if (done) HandleDone();
}

void ScanController::HandleFolder(ScanReport& report)
{
    tag_Folder* folder = folders_.Append(std::move(report.NewFolder));
    QTreeWidgetItem* parent = report.Parent ? items_.value(report.Parent, nullptr) : nullptr;
    items_.insert(folder, window_.Tree->InsertFolderItem(parent, folder));
}

void ScanController::HandleFile(ScanReport& report)
{
    if (!report.Folder) return;
    CAudioDataRecord* record = FindRecordByPath(*window_.Collections, report.Path);
    if (record) {
        AttachRecord(*report.Folder, *record);  // one record, with its comment and colour, in both
    } else {
        // The name is copied, not moved: the progress window shows it after the round.
        record = CreateRecord(std::move(report.Path), report.Name, *report.Folder);
        if (const auto found = remarks_.find(record->Path); found != remarks_.end()) {
            record->Comment = found->second.Comment;
            record->Color = found->second.Color;
        }
    }
    if (report.HasDates) SetRecordDates(report.Dates, *record);
}

void ScanController::HandleDone()
{
    remarks_.clear();
    pollTimer_.stop();
    worker_.Join();
    running_ = false;
    CDlgSplash& splash = *window_.Splash;
    window_.SetStatusText(QStringLiteral("Scan - Thread ready, browse folders"));
    splash.SetMiddleLine(QStringLiteral("Scan - Thread ready, browse folders"));
    RefreshFolderCounts();
    window_.SetStatusText(QStringLiteral("browse folders ready"));
    splash.SetMiddleLine(QStringLiteral("browse folders ready"));
    splash.SetMiddleLine(QStringLiteral("List Update"));
    if (QTreeWidgetItem* first = window_.Tree->topLevelItem(0)) {
        window_.Tree->setCurrentItem(first);
        // The root has no expand button, and most libraries hold only folders
        // at their root: open it, so that its folders show.
        first->setExpanded(true);
    }
    window_.Frame->setEnabled(true);
    splash.DestroyWindow();
    items_.clear();
    window_.StateChanged();
}

}  // namespace wavoria
