#include "app/ScanController.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <QTreeWidgetItem>
#include <sys/stat.h>

#include "app/FactReader.h"
#include "app/SnapshotWriter.h"
#include "app/SoundAnalyser.h"
#include "browse/LeftView.h"
#include "browse/WavePictures.h"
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
// How long after a change in the shown folder it is listed again: a copy of
// many files comes as one change.
constexpr int SyncDelayMs = 250;
constexpr int SettleMs = 1500;
// The window hears of files found moved at most this often.
constexpr int MovedTellMs = 250;
// What files found moved take along is written this long after the first
// of them: the answers of a renamed folder come a few at a time, and each
// transaction holds the index for the workers reading it.
constexpr int MovedWriteMs = 50;

}  // namespace

// Posted to build the next round of a library read from the index, and to
// compare the next round of a check walk's findings.
constexpr QEvent::Type BuildRoundEvent = static_cast<QEvent::Type>(QEvent::User + 0x318);
constexpr QEvent::Type CheckRoundEvent = static_cast<QEvent::Type>(QEvent::User + 0x319);

ScanController::ScanController(Window window, QObject* parent)
    : QObject(parent),
      window_(std::move(window)),
      roundBudgetMs_(DrainBudgetMs),
      releaser_([this] { return running_ || Checking(); })
{
    pollTimer_.setSingleShot(true);
    pollTimer_.setInterval(PollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &ScanController::DrainReports);
    if (window_.Index) writer_ = std::make_unique<SnapshotWriter>(*window_.Index);
    facts_ = std::make_unique<FactReader>(window_.Index);
    analyser_ = std::make_unique<SoundAnalyser>(window_.Index);
    const auto factsChanged = [this] {
        if (window_.FactsChanged) window_.FactsChanged();
    };
    connect(facts_.get(), &FactReader::FactsRead, this, factsChanged);
    connect(analyser_.get(), &SoundAnalyser::TraitsFound, this, factsChanged);
    connect(analyser_.get(), &SoundAnalyser::FileMoved, this, &ScanController::FollowMovedFile);
    movedTell_.setSingleShot(true);
    movedTell_.setInterval(MovedTellMs);
    connect(&movedTell_, &QTimer::timeout, this, &ScanController::TellMoved);
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(SyncDelayMs);
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(SettleMs);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &syncTimer_, qOverload<>(&QTimer::start));
    const auto syncShown = [this] {
        const QTreeWidgetItem* current = window_.Tree->currentItem();
        if (tag_Folder* folder = current ? CLeftView::FolderOf(current) : nullptr) SyncFolder(*folder);
    };
    connect(&syncTimer_, &QTimer::timeout, this, syncShown);
    connect(&settleTimer_, &QTimer::timeout, this, syncShown);
    connect(window_.Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QTreeWidgetItem* current = window_.Tree->currentItem();
        if (tag_Folder* folder = current ? CLeftView::FolderOf(current) : nullptr) BuildBeforeShown(*folder);
        WatchShownFolder();
    });
}

void ScanController::WatchShownFolder()
{
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    const QTreeWidgetItem* current = window_.Tree->currentItem();
    const tag_Folder* folder = current ? CLeftView::FolderOf(current) : nullptr;
    if (folder && !folder->Path.empty() && !onePath_)
        watcher_.addPath(QString::fromLocal8Bit(folder->Path.data(), static_cast<qsizetype>(folder->Path.size())));
}

ScanController::~ScanController()
{
    WriteMovedRemarks(false);  // what moved files took along is never lost
    worker_.Stop();
}

void ScanController::StopBackground()
{
    if (checking_) {
        worker_.Stop();
        pollTimer_.stop();
        checking_ = false;
    }
    pending_ = {};
    check_.reset();
    checkHandles_.clear();
    walked_ = {};
}

bool ScanController::ReadingFacts() const
{
    return facts_->Busy();
}

void ScanController::ReadMissingFacts()
{
    // Folder by folder as the reader asks. Only a check's end drops folders
    // from the middle of folders_, and a check hands its folders to the
    // reader itself; a folder added meanwhile comes at the end.
    auto lists = [this, at = std::size_t{0}]() mutable -> const std::vector<RecordPtr>* {
        return at < folders_.size() ? &folders_[at++]->Records : nullptr;
    };
    facts_->ReadFrom(lists);
    analyser_->AnalyseFrom(lists);
}

void ScanController::ClearAll()
{
    StopBackground();
    facts_->Cancel();
    analyser_->Cancel();
    // Deleting a large tree's items takes tens of milliseconds: they leave
    // the tree now and are deleted in slices with the folders they show.
    while (window_.Tree->topLevelItemCount() > 0)
        releaser_.Release(std::unique_ptr<QTreeWidgetItem>(window_.Tree->takeTopLevelItem(0)));
    items_.clear();
    window_.AudioList->DeleteAllRows();
    ClearFolders();
}

void ScanController::Start(std::string path, const Options& options)
{
    if (running_) return;
    ClearAll();
    root_ = path;
    fileTypes_ = options.FileTypes;
    onePath_ = options.Audio1Path != 0;
    window_.SetStatusText(QStringLiteral("Scanning..."));
    window_.Frame->setEnabled(false);
    CDlgSplash& splash = *window_.Splash;
    if (!splash.HasWindow()) splash.Create(window_.Frame);
    if (splash.HasWindow()) splash.Show();
    splash.SetTopLine(QStringLiteral("Scanning - press ESC to cancel"));
    running_ = true;
    if (window_.Index) remarks_ = window_.Index->LoadRemarks();
    window_.StateChanged();
    if (!worker_.Start(path, options.FileTypes, onePath_, this, NotesWalks())) EndWithoutWorker();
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
    if (event->type() == BuildRoundEvent) {
        if (Building()) {
            if (BuildRound())
                Built();
            else
                QCoreApplication::postEvent(this, new QEvent(BuildRoundEvent));
        }
        return true;
    }
    if (event->type() == CheckRoundEvent) {
        if (check_) {
            if (CheckRound())
                CheckEnd();
            else
                QCoreApplication::postEvent(this, new QEvent(CheckRoundEvent));
        }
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
        if (!batch.empty()) releaser_.FreeAhead();  // the old records' blocks first, for the new ones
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
                if (r.Found) walked_ = std::move(*r.Found);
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
    if (!checking_ && !folderLine.isEmpty()) window_.Splash->SetMiddleLine(folderLine);
    if (!checking_ && !fileLine.isEmpty()) window_.Splash->SetBottomLine(fileLine);
    if (done) {
        if (checking_ && Building())
            walkEnded_ = true;  // compared once the records are made
        else if (checking_)
            CheckDone();
        else
            HandleDone();
    }
}

void ScanController::HandleFolder(ScanReport& report)
{
    if (checking_) {
        // Only kept: the folder object stays the walk's handle until the end.
        checkHandles_.push_back(std::move(report.NewFolder));
        return;
    }
    tag_Folder* folder = folders_.Append(std::move(report.NewFolder));
    QTreeWidgetItem* parent = report.Parent ? items_.value(report.Parent, nullptr) : nullptr;
    items_.insert(folder, window_.Tree->InsertFolderItem(parent, folder));
}

void ScanController::HandleFile(ScanReport& report)
{
    if (!report.Folder) return;
    if (checking_) return;
    AddRecord(*report.Folder, std::move(report.Path), report.Name, report.HasDates ? &report.Dates : nullptr);
}

CAudioDataRecord* ScanController::AddRecord(tag_Folder& folder, std::string path, const std::string& name,
                                            const FileDates* dates)
{
    CAudioDataRecord* record = FindRecordByPath(*window_.Collections, path);
    if (record) {
        AttachRecord(folder, *record);  // one record, with its comment and colour, in both
    } else {
        record = CreateRecord(std::move(path), name, folder);
        if (const auto found = remarks_.find(record->Path); found != remarks_.end()) {
            record->Comment = found->second.Comment;
            record->Color = found->second.Color;
            if (found->second.Favourite) record->SetFlag(Favourite);
            if (window_.Tags && !found->second.Tags.empty())
                record->TagSet = window_.Tags->SetOfNames(found->second.Tags);
        }
    }
    if (dates) SetRecordDates(*dates, *record);
    return record;
}

void ScanController::FollowMovedFile(const RecordPtr& record, const std::string& from, const FileRemark& remark,
                                     const FileAnalysis& analysis)
{
    if (!analysis.Path.empty()) {
        movedWrites_.Analyses.push_back(analysis);
        ScheduleMovedWrite();
    }
    if (!record->IsAlive()) return;
    // What the record carries of its own stays; the rest comes with it. The
    // file it came from keeps its remarks in the index, in case it is only
    // out of reach (a drive not mounted).
    // Many files move at once (a folder renamed): what they take along is
    // written in one transaction for all that come in one event-loop pass.
    bool changed = false;
    if ((record->Comment.empty() && !remark.Comment.empty()) || (record->Color == -1 && remark.Color != -1)) {
        if (record->Comment.empty()) record->Comment = remark.Comment;
        if (record->Color == -1) record->Color = remark.Color;
        movedWrites_.Remarks.emplace_back(record->Path, FileRemark{record->Comment, record->Color});
        changed = true;
    }
    if (remark.Favourite && !record->HasFlag(Favourite)) {
        record->SetFlag(Favourite);
        movedWrites_.Favourites.push_back(record->Path);
        changed = true;
    }
    if (window_.Tags && record->TagSet == TagBook::NoTags && !remark.Tags.empty()) {
        record->TagSet = window_.Tags->SetOfNames(remark.Tags);
        movedWrites_.Tags.emplace_back(record->Path, window_.Tags->Names(record->TagSet));
        changed = true;
    }
    if (!changed) return;
    moved_.emplace_back(from, record->Path);
    movedTellDue_ = true;
    if (window_.Collections && window_.Collections->FindByPath(from)) ++movedInCollectionsSeen_;
    ScheduleMovedWrite();
}

void ScanController::ScheduleMovedWrite()
{
    if (movedWriteDue_) return;
    movedWriteDue_ = true;
    QTimer::singleShot(MovedWriteMs, this, [this] { WriteMovedRemarks(true); });
}

void ScanController::WriteMovedRemarks(bool tell)
{
    if (!movedWriteDue_) return;
    movedWriteDue_ = false;
    // On the writer's thread: a library being written holds the index for
    // a while, and the GUI thread must not wait for it.
    auto write = [writes = std::exchange(movedWrites_, {})](LibraryIndex& index) {
        if (!writes.Remarks.empty()) index.SetRemarks(writes.Remarks);
        if (!writes.Favourites.empty()) index.SetFavourites(writes.Favourites, true);
        if (!writes.Tags.empty()) index.SetTags(writes.Tags);
        if (!writes.Analyses.empty()) index.StoreAnalysis(writes.Analyses);
    };
    if (writer_)
        writer_->Keep(std::move(write));
    else if (window_.Index)
        write(*window_.Index);
    if (tell) TellMoved();
}

void ScanController::TellMoved()
{
    if (!movedTellDue_ || movedTell_.isActive()) return;
    movedTellDue_ = false;
    movedTell_.start();
    QString text = moved_.size() == 1 ? QStringLiteral("1 moved file found: its comment, colour, mark and tags follow it")
                                      : QStringLiteral("%1 moved files found: their comments, colours, marks and tags "
                                                       "follow them")
                                            .arg(moved_.size());
    // Counted as they came: counting them all again for each batch would
    // grow with their square.
    if (movedInCollectionsSeen_ > 0)
        text += QStringLiteral(" (Collection > Relink moved files updates the collections)");
    window_.SetStatusText(text);
    if (window_.FactsChanged) window_.FactsChanged();
}

std::size_t ScanController::MovedInCollections() const
{
    std::size_t count = 0;
    for (const auto& [from, to] : moved_)
        if (window_.Collections && window_.Collections->FindByPath(from)) ++count;
    return count;
}

bool ScanController::NotesWalks() const
{
    // A walk of everything into one folder keeps no tree the index could
    // give back.
    return writer_ && !onePath_;
}

void ScanController::WaitUntilRemembered()
{
    if (writer_) writer_->WaitIdle();
}

void ScanController::Remember(LibrarySnapshot library)
{
    if (writer_ && !library.Folders.empty()) writer_->Write(root_, std::move(library));
}

void ScanController::HandleDone()
{
    remarks_.clear();
    // A walk that was stopped saw only part of the library.
    if (worker_.CancelRequested())
        walked_ = {};
    Remember(std::move(walked_));
    walked_ = {};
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
    ReadMissingFacts();
    window_.StateChanged();
}

namespace {

// A file's path in its folder, as the walk makes it.
std::string PathIn(const tag_Folder& folder, const std::string& name)
{
    std::string path = folder.Path;
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool ScanController::Reopen(const std::string& path, const Options& options)
{
    if (running_ || !window_.Index || options.Audio1Path != 0) return false;
    std::optional<LibraryIndex::StoredFolders> stored = window_.Index->LoadFolders(path);
    if (!stored) return false;
    ClearAll();
    root_ = path;
    fileTypes_ = options.FileTypes;
    onePath_ = false;
    remarks_ = window_.Index->LoadRemarks();
    const std::vector<LibrarySnapshot::Folder>& kept = stored->Library.Folders;
    pending_.Folders.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const LibrarySnapshot::Folder& f = kept[i];
        tag_Folder* parent = f.Parent >= 0 ? pending_.Folders[static_cast<std::size_t>(f.Parent)] : nullptr;
        tag_Folder* folder = folders_.Append(std::make_unique<tag_Folder>(f.Name, f.Path));
        folder->DisplayCount = stored->FileCounts[i];
        items_.insert(folder, window_.Tree->InsertFolderItem(parent ? items_.value(parent, nullptr) : nullptr, folder));
        pending_.Folders.push_back(folder);
    }
    pending_.Keys = std::move(stored->Keys);
    pending_.Built.assign(pending_.Folders.size(), 0);
    pending_.Next = 0;
    BuildFolder(0);  // the root, shown first
    RefreshFolderCounts();
    if (QTreeWidgetItem* first = window_.Tree->topLevelItem(0)) {
        window_.Tree->setCurrentItem(first);
        first->setExpanded(true);
    }
    window_.SetStatusText(QStringLiteral("Reading the library from the index..."));
    // The check walk starts at once, beside the records being made: it
    // needs them only once it has ended (CheckDone waits for Built).
    walkEnded_ = false;
    if (IsFolder(root_)) {
        checking_ = true;
        walked_ = {};
        if (!worker_.Start(root_, fileTypes_, false, this, true)) checking_ = false;
    }
    window_.StateChanged();
    if (BuildRound())
        Built();
    else
        QCoreApplication::postEvent(this, new QEvent(BuildRoundEvent));
    return true;
}

void ScanController::BuildFolder(std::size_t at)
{
    if (at >= pending_.Folders.size() || pending_.Built[at]) return;
    pending_.Built[at] = 1;
    tag_Folder& folder = *pending_.Folders[at];
    std::vector<LibrarySnapshot::File> files;
    // A folder the index cannot give is left to the check walk.
    window_.Index->LoadFolderFiles(pending_.Keys[at], static_cast<std::int32_t>(at), files);
    const int counted = folder.DisplayCount;
    folder.DisplayCount = 0;  // from here on the records count
    folder.Records.reserve(files.size());
    for (LibrarySnapshot::File& f : files) {
        const FileDates dates{f.CreatedSec, f.ModifiedSec, f.Size};
        CAudioDataRecord* record = AddRecord(folder, PathIn(folder, f.Name), f.Name, &dates);
        if (record->Info.Format == 0) record->Info = f.Info;
        if (!record->Traits.Known) record->Traits = f.Traits;
        if (f.FeaturesDue) record->SetFlag(FeaturesDue);
    }
    if (folder.DisplayCount != counted)
        if (QTreeWidgetItem* item = items_.value(&folder, nullptr)) window_.Tree->UpdateFolderLabel(item);
}

void ScanController::BuildBeforeShown(tag_Folder& folder)
{
    if (!Building()) return;
    const auto at = std::find(pending_.Folders.begin(), pending_.Folders.end(), &folder);
    if (at == pending_.Folders.end() || pending_.Built[static_cast<std::size_t>(at - pending_.Folders.begin())]) return;
    BuildFolder(static_cast<std::size_t>(at - pending_.Folders.begin()));
    ShowAgainIfShown(folder);
}

bool ScanController::BuildRound()
{
    QElapsedTimer clock;
    clock.start();
    while (pending_.Next < pending_.Folders.size()) {
        BuildFolder(pending_.Next++);
        if (clock.elapsed() >= roundBudgetMs_) return false;
    }
    return true;
}

void ScanController::Built()
{
    pending_ = {};
    // Facts the index lacks are read once the check walk is done, which then
    // has both cores of a small machine to itself.
    if (!IsFolder(root_)) {
        ReadMissingFacts();
        // A drive not mounted, a share away: everything stays as the index
        // kept it, and nothing is dropped from the index.
        remarks_.clear();
        const std::string text = "The library " + root_ +
                                 " cannot be reached (a drive not mounted?). Wavoria shows it as its index kept it, "
                                 "offline, and checks it again when it is opened once it can be reached.";
        window_.SetStatusText(QStringLiteral("Offline: ") + PathText(root_));
        window_.Boxes->Show(text, MessageButtons::Ok);
        window_.StateChanged();
        return;
    }
    if (!checking_) {  // the walk could not start
        remarks_.clear();
        window_.SetStatusText(QStringLiteral("Ready"));
        ReadMissingFacts();
        window_.StateChanged();
        return;
    }
    window_.SetStatusText(QStringLiteral("Checking the library for changes..."));
    window_.StateChanged();
    if (walkEnded_) {
        walkEnded_ = false;
        CheckDone();
    }
}

void ScanController::CheckDone()
{
    pollTimer_.stop();
    worker_.Join();
    auto check = std::make_unique<Check>();
    check->Walked = std::move(walked_);
    walked_ = {};
    // A root that went away while it was walked tells nothing of its files.
    if (check->Walked.Folders.empty() || !IsFolder(root_)) {
        checking_ = false;
        checkHandles_.clear();
        remarks_.clear();
        ReadMissingFacts();
        window_.SetStatusText(QStringLiteral("Offline: ") + PathText(root_));
        window_.StateChanged();
        return;
    }

    const std::vector<LibrarySnapshot::Folder>& walked = check->Walked.Folders;
    std::unordered_map<std::string_view, tag_Folder*> live;
    live.reserve(folders_.size());
    for (const auto& f : folders_) live.emplace(f->Path, f.get());
    check->Live.assign(walked.size(), nullptr);
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const LibrarySnapshot::Folder& f = walked[i];
        if (const auto found = live.find(f.Path); found != live.end()) {
            check->Live[i] = found->second;
            continue;
        }
        tag_Folder* parent = f.Parent >= 0 ? check->Live[static_cast<std::size_t>(f.Parent)] : nullptr;
        if (!parent) continue;  // a new root: not the library shown
        tag_Folder* folder = folders_.Append(std::make_unique<tag_Folder>(f.Name, f.Path));
        items_.insert(folder, window_.Tree->InsertFolderItem(items_.value(parent, nullptr), folder));
        check->Live[i] = folder;
        ++check->NewFolders;
    }

    FilesByFolder grouped = GroupByFolder(check->Walked);
    check->FileStart = std::move(grouped.Start);
    check->Order = std::move(grouped.Order);
    check_ = std::move(check);
    QCoreApplication::postEvent(this, new QEvent(CheckRoundEvent));
}

bool ScanController::CheckRound()
{
    QElapsedTimer clock;
    clock.start();
    Check& check = *check_;
    std::vector<const LibrarySnapshot::File*> files;
    while (check.Next < check.Live.size()) {
        const std::size_t i = check.Next++;
        if (!check.Live[i]) continue;
        files.clear();
        for (std::uint32_t k = check.FileStart[i]; k < check.FileStart[i + 1]; ++k)
            files.push_back(&check.Walked.Files[check.Order[k]]);
        const Changes c = SyncFiles(*check.Live[i], files);
        check.Total.Added += c.Added;
        check.Total.Changed += c.Changed;
        check.Total.Dropped += c.Dropped;
        if (c.Added || c.Changed || c.Dropped) ShowAgainIfShown(*check.Live[i]);
        // Facts the index lacks are read now, the walk being done: a round
        // at a time, as a million records take tens of milliseconds to go
        // through.
        facts_->Read(check.Live[i]->Records);
        analyser_->Analyse(check.Live[i]->Records);
        if (clock.elapsed() >= roundBudgetMs_) return false;
    }
    return true;
}

void ScanController::CheckEnd()
{
    std::unique_ptr<Check> check = std::move(check_);
    checking_ = false;
    Changes& total = check->Total;
    const tag_Folder* shown = nullptr;
    if (const QTreeWidgetItem* current = window_.Tree->currentItem()) shown = CLeftView::FolderOf(current);

    // Folders the walk did not meet are gone, with their records.
    std::unordered_set<const tag_Folder*> kept(check->Live.begin(), check->Live.end());
    std::vector<tag_Folder*> gone;
    for (const auto& f : folders_)
        if (!kept.count(f.get())) gone.push_back(f.get());
    std::unordered_set<const tag_Folder*> goneSet(gone.begin(), gone.end());
    // An item goes with its parent's: only the topmost gone items are
    // deleted, and which those are is known before any goes (a deleted
    // parent takes its children's items along).
    std::vector<QTreeWidgetItem*> topmost;
    for (tag_Folder* folder : gone) {
        QTreeWidgetItem* item = items_.take(folder);
        const tag_Folder* parentFolder = item && item->parent() ? CLeftView::FolderOf(item->parent()) : nullptr;
        if (folder == shown) window_.AudioList->DeleteAllRows();
        if (item && !goneSet.count(parentFolder)) topmost.push_back(item);
    }
    for (QTreeWidgetItem* item : topmost) delete item;
    for (tag_Folder* folder : gone) {
        total.Dropped += static_cast<int>(folder->Records.size());
        folders_.Destroy(folder);
    }
    checkHandles_.clear();
    remarks_.clear();
    const bool changed = total.Added || total.Changed || total.Dropped || check->NewFolders || !gone.empty();
    if (changed) {
        window_.Tree->UpdateFolderLabels(window_.Tree->topLevelItem(0));
        window_.LibraryChanged();
        window_.SetStatusText(QStringLiteral("Library checked: %1 new, %2 changed, %3 gone")
                                  .arg(total.Added)
                                  .arg(total.Changed)
                                  .arg(total.Dropped));
    } else {
        window_.SetStatusText(QStringLiteral("Library checked: nothing changed"));
    }
    Remember(std::move(check->Walked));
    window_.StateChanged();
}

ScanController::Changes ScanController::SyncFiles(tag_Folder& folder,
                                                  const std::vector<const LibrarySnapshot::File*>& files)
{
    Changes c;
    // Each file the walk found, and whether a record has it already. Names
    // are looked at in place: a check of a large library compares hundreds
    // of thousands of them on the GUI thread.
    struct Found {
        const LibrarySnapshot::File* File;
        bool Had = false;
    };
    std::unordered_map<std::string_view, Found> found;
    for (const LibrarySnapshot::File* f : files) found.emplace(f->Name, Found{f});
    std::vector<CAudioDataRecord*> gone;
    for (const RecordPtr& r : folder.Records) {
        const auto it = found.find(r->Name);
        if (it == found.end()) {
            gone.push_back(r.get());
            continue;
        }
        it->second.Had = true;
        const LibrarySnapshot::File& f = *it->second.File;
        if (r->ModifiedSec != f.ModifiedSec || r->Size != f.Size) {
            // Read again: its facts and picture are of the file as it was.
            SetRecordDates(FileDates{f.CreatedSec, f.ModifiedSec, f.Size}, *r);
            r->Info = {};
            r->Traits = {};
            r->ClearUnreadable();
            DiscardWavePicture(*r);
            ++c.Changed;
        }
    }
    for (const LibrarySnapshot::File* f : files) {
        Found& entry = found.at(f->Name);
        if (entry.Had) continue;
        const FileDates dates{f->CreatedSec, f->ModifiedSec, f->Size};
        AddRecord(folder, PathIn(folder, f->Name), f->Name, &dates);
        entry.Had = true;
        ++c.Added;
    }
    for (CAudioDataRecord* r : gone) window_.AudioList->RemoveRecordRow(r);
    DetachRecords(folder, gone);
    c.Dropped = static_cast<int>(gone.size());
    return c;
}

void ScanController::ShowAgainIfShown(const tag_Folder& folder)
{
    const QTreeWidgetItem* current = window_.Tree->currentItem();
    if (current && CLeftView::FolderOf(current) == &folder) {
        window_.AudioList->ShowFolder(folder);
        window_.AudioList->viewport()->update();
    }
}

void ScanController::SyncFolder(tag_Folder& folder)
{
    if (running_ || !folders_.Contains(&folder) || onePath_) return;
    BuildBeforeShown(folder);
    std::vector<LibrarySnapshot::File> listed;
    for (ListedFile& f : ListAudioFiles(folder.Path, fileTypes_))
        listed.push_back({0, std::move(f.Name), f.Dates.Size, f.Dates.ModifiedSec, f.Dates.CreatedSec, {}, {}});
    std::vector<const LibrarySnapshot::File*> files;
    for (const auto& f : listed) files.push_back(&f);
    if (window_.Index) remarks_ = window_.Index->LoadRemarks();
    const Changes c = SyncFiles(folder, files);
    if (!checking_) remarks_.clear();
    if (!c.Added && !c.Changed && !c.Dropped) return;
    if (c.Added || c.Changed) settleTimer_.start();
    if (QTreeWidgetItem* item = items_.value(&folder, nullptr)) window_.Tree->UpdateFolderLabel(item);
    window_.LibraryChanged();
    facts_->Read(folder.Records);
    analyser_->Analyse(folder.Records);
    ShowAgainIfShown(folder);
}

}  // namespace wavoria
