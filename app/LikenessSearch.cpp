/*
 * Answers questions about duplicate and similar sounds on a worker thread and shows the results on
 * the GUI thread. A command checks the index and the root, then queues a job; Run takes the jobs
 * in order, and what a job returns waits in answers_ until TakeAnswers calls it on the GUI thread.
 * One mutex covers both queues and the stale_ and warming_ flags, and it is not held while Run
 * calls a job or TakeAnswers calls the answers. The features read last stay in memory between
 * searches, and FeaturesOf reads them again when the root or the library has changed.
 */
#include "app/LikenessSearch.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "analysis/SoundAnalysis.h"
#include "browse/AudioSearch.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

// Of each group's files, those byte for byte the same as another of the
// group. Only files whose size another of the group shares are read.
std::vector<std::vector<char>> SameBytes(const std::vector<std::vector<LibraryIndex::SameSoundFile>>& groups,
                                         std::stop_token stop)
{
    // One flag per file, in step with groups: same[g][i] belongs to groups[g][i]. A stop leaves
    // the remaining inner lists empty; it comes with the end of the search, when the answer that
    // would index them no longer runs.
    std::vector<std::vector<char>> same(groups.size());
    for (std::size_t g = 0; g < groups.size() && !stop.stop_requested(); ++g) {
        const auto& files = groups[g];
        same[g].assign(files.size(), 0);
        std::vector<std::uint64_t> hashes(files.size(), 0);
        for (std::size_t i = 0; i < files.size(); ++i)
            for (std::size_t j = i + 1; j < files.size(); ++j) {
                if (files[i].Size != files[j].Size) continue;
                // A 0 stands for "not hashed yet", so a file is read when it first meets a partner
                // of its size, and a 0 does not count as a match. With sizes 10, 10 and 20 the
                // first two files are read and the third is not.
                if (hashes[i] == 0) hashes[i] = FileBytesHash(files[i].Path);
                if (hashes[j] == 0) hashes[j] = FileBytesHash(files[j].Path);
                if (hashes[i] != 0 && hashes[i] == hashes[j]) same[g][i] = same[g][j] = 1;
            }
    }
    return same;
}

}  // namespace

LikenessSearch::LikenessSearch(LibraryIndex* index, QObject* parent)
    : QObject(parent), index_(index), answered_([this] { TakeAnswers(); }, this)
{
    // Started in the body, once the members the thread uses are built. Without an index there is
    // no thread to empty jobs_, so the commands must return before they reach Ask.
    if (index_) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void LikenessSearch::Say(const QString& text) const
{
    if (sources_.SetStatusText) sources_.SetStatusText(text);
}

void LikenessSearch::Ask(Job job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void LikenessSearch::Run(std::stop_token stop)
{
    // Set before the first job and read by jobs on this same thread, so it needs no lock.
    stop_ = stop;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The wait gives false only when a stop is asked and the queue is empty. Jobs still
            // queued at a stop are run before the thread ends, and the destructor waits for them,
            // so a long job has to look at stop_ itself.
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::function<void()> onGui = job();
        if (!onGui) continue;
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            // An answer already waiting means that a wake is on its way, and TakeAnswers empties
            // the whole queue at once. So only an answer that enters an empty queue posts.
            first = answers_.empty();
            answers_.push_back(std::move(onGui));
        }
        if (first) answered_.Post();  // answers that come close together share one wake
    }
}

void LikenessSearch::TakeAnswers()
{
    std::deque<std::function<void()>> answers;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the answers run without the lock: one that led back to Ask or
        // LibraryChanged would otherwise wait for a mutex its own thread holds.
        answers.swap(answers_);
    }
    for (auto& answer : answers) answer();
}

const LibraryIndex::LibraryFeatures& LikenessSearch::FeaturesOf(const std::string& root)
{
    bool read = false;
    {
        std::lock_guard lock(mutex_);
        read = stale_ || !featuresRead_ || root != featuresRoot_;
        stale_ = false;  // a change while they are read makes them stale again
    }
    if (read) {
        // Read without the lock, since features_ is used on the search's thread alone and
        // LibraryChanged must not block the GUI meanwhile. A failed read leaves featuresRead_
        // false, so the next call tries again.
        featuresRead_ = index_->LoadLibraryFeatures(root, features_);
        featuresRoot_ = root;
    }
    return features_;
}

void LikenessSearch::LibraryChanged()
{
    std::lock_guard lock(mutex_);
    stale_ = true;
}

void LikenessSearch::Warm()
{
    const std::string root = sources_.Root ? sources_.Root() : std::string();
    if (!index_ || root.empty()) return;
    {
        std::lock_guard lock(mutex_);
        // One job is enough however often this is called: warming_ stays set until the read is
        // over, and calls made in between queue nothing.
        if (warming_ || !stale_) return;
        warming_ = true;
    }
    Ask([this, root]() -> std::function<void()> {
        FeaturesOf(root);
        std::lock_guard lock(mutex_);
        warming_ = false;
        // An empty answer: Run posts nothing to the GUI thread for it.
        return {};
    });
}

std::vector<std::pair<std::uint32_t, std::size_t>> LikenessSearch::NearestOf(const std::vector<std::uint8_t>& values,
                                                                           const std::uint8_t* query, std::size_t k)
{
    const std::size_t count = values.size() / SoundFeatures::Size;
    std::vector<std::pair<std::uint32_t, std::size_t>> all(count);
    for (std::size_t i = 0; i < count; ++i)
        all[i] = {FeatureDistance(values.data() + i * SoundFeatures::Size, query), i};
    k = std::min(k, count);
    // Pairs compare by distance first and index second, which gives ties the order of the entries.
    // Distances 5, 3, 5 with k = 2 give (3, 1), (5, 0); a k above the count was cut to it, so all
    // entries come back sorted.
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k), all.end());
    all.resize(k);
    return all;
}

void LikenessSearch::FindDuplicates()
{
    const std::string root = sources_.Root ? sources_.Root() : std::string();
    if (!index_) return Say(QStringLiteral("Finding duplicates needs the library index"));
    if (root.empty()) return Say(QStringLiteral("Select a folder first: duplicates are looked for in its library"));
    Say(QStringLiteral("Looking for duplicates..."));
    // The root is asked for here, on the GUI thread, and copied into the job, because sources_ is
    // not guarded by the mutex.
    Ask([this, root]() -> std::function<void()> {
        std::vector<std::vector<LibraryIndex::SameSoundFile>> groups;
        const bool known = index_->LoadSameSounds(root, groups);
        std::vector<std::vector<char>> same = SameBytes(groups, stop_);
        return [this, known, groups = std::move(groups), same = std::move(same)] {
            if (!known) return Say(QStringLiteral("The library index could not tell the duplicates"));
            std::vector<RecordPtr> rows;
            std::unordered_map<const CAudioDataRecord*, AudioRowsModel::Mark> marks;
            int shownGroups = 0, sameBytes = 0;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                std::vector<std::pair<CAudioDataRecord*, bool>> found;
                for (std::size_t i = 0; i < groups[g].size(); ++i)
                    if (CAudioDataRecord* r = sources_.Library ? FindRecordByPath(*sources_.Library, groups[g][i].Path)
                                                               : nullptr)
                        found.emplace_back(r, same[g][i] != 0);
                if (found.size() < 2) continue;  // the others are not shown (yet)
                // Numbers run over the groups shown, not over those of the index: if three groups
                // have 3, 1 and 2 files in the library, the first gets number 1 and the third
                // number 2.
                ++shownGroups;
                for (const auto& [record, bytes] : found) {
                    rows.push_back(record->shared_from_this());
                    marks.emplace(record, AudioRowsModel::Mark{shownGroups, bytes});
                    sameBytes += bytes ? 1 : 0;
                }
            }
            if (rows.empty()) return Say(QStringLiteral("No two files of the library hold the same sound"));
            const QString groupsText = shownGroups == 1 ? QStringLiteral("%1 files of the same sound").arg(rows.size())
                                                        : QStringLiteral("%1 files in %2 groups of the same sound")
                                                              .arg(rows.size())
                                                              .arg(shownGroups);
            const QString text =
                groupsText + QStringLiteral(", %1 of them byte for byte the same as another").arg(sameBytes);
            if (sources_.Search) sources_.Search->ShowResult(std::move(rows), std::move(marks), text);
        };
    });
}

void LikenessSearch::FindSimilar(CAudioDataRecord& record)
{
    const std::string root = sources_.Root ? sources_.Root() : std::string();
    if (!index_) return Say(QStringLiteral("Finding similar sounds needs the library index"));
    if (root.empty()) return Say(QStringLiteral("Select a folder first: similar sounds are looked for in its library"));
    // Only the newest question is answered on screen.
    const std::uint64_t asked = ++similarAsked_;
    // Held weakly, since the record may go before the answer comes; the answer then shows nothing.
    chosen_ = record.shared_from_this();
    Ask([this, root, path = record.Path, asked]() -> std::function<void()> {
        SoundFeatures query;
        std::vector<std::string> paths;
        if (index_->LoadFeatures(path, query)) {
            const LibraryIndex::LibraryFeatures& features = FeaturesOf(root);
            // One more than shown: the chosen file is among its own nearest.
            std::vector<std::int64_t> rows;
            // Entry i of Values is the sound of Rows[i], so the index that NearestOf gives leads
            // to the row in the library index.
            for (const auto& [distance, i] : NearestOf(features.Values, query.Values.data(), NearestShown + 1))
                rows.push_back(features.Rows[i]);
            paths = index_->PathsOfRows(rows);
        }
        return [this, asked, known = query.Known, paths = std::move(paths)] {
            const RecordPtr chosen = chosen_.lock();
            // If a second question is asked before the first is answered, the first answer carries
            // 1 while similarAsked_ is 2, and it is dropped.
            if (asked != similarAsked_ || !chosen) return;
            const QString name = PathText(chosen->Name);
            if (!known)
                return Say(QStringLiteral("Nothing is known yet to compare %1 by: its analysis has not come to it, "
                                          "or it holds no sound")
                               .arg(name));
            std::vector<RecordPtr> rows{chosen};
            for (const std::string& path : paths) {
                // The chosen record already stands in rows, so this test lets NearestShown others
                // in beside it: 101 rows at most. The file itself is skipped by its path.
                if (rows.size() > NearestShown || path.empty() || path == chosen->Path) continue;
                if (CAudioDataRecord* r = sources_.Library ? FindRecordByPath(*sources_.Library, path) : nullptr)
                    rows.push_back(r->shared_from_this());
            }
            if (sources_.Search) sources_.Search->ShowResult(std::move(rows), {}, QStringLiteral("sounds like ") + name);
        };
    });
}

bool LikenessSearch::Back()
{
    return sources_.Search && sources_.Search->Back();
}

}  // namespace wavoria
