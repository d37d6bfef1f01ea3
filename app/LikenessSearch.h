#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browse/AudioListServices.h"
#include "browse/ThreadWake.h"
#include "index/LibraryIndex.h"

namespace wavoria {

class AudioSearch;

// "Find duplicates" and "Find similar": the library's files of the same
// sound (their samples' hash), and the sounds nearest to one (their
// likeness features, SoundFeatures), both from what the index keeps. The
// index's look-ups, the hashing of files and the scan of a whole library's
// features run on a thread of the search's own; the GUI thread only makes
// rows of the paths that come back and shows them in the main list.
//
// Ownership: the thread is the search's, joined by its destructor; it
// touches the index (which outlives the search) and its own members, never
// a record or a widget. What it answers waits in answers_ and runs on the
// GUI thread (ThreadWake), which drops what is still on its way when the
// search goes.
class LikenessSearch final : public QObject, public ILikenessSearch {
public:
    // The sounds "Find similar" lists under the chosen one, at most.
    static constexpr std::size_t NearestShown = 100;

    struct Sources {
        std::function<std::string()> Root;  // the library shown; empty for none
        const FolderList* Library = nullptr;  // its folders; outlives the search
        AudioSearch* Search = nullptr;        // shows the results in the main list; outlives the search
        std::function<void(const QString&)> SetStatusText;
    };

    // Without an index there is nothing to search: each command says so.
    explicit LikenessSearch(LibraryIndex* index, QObject* parent = nullptr);
    ~LikenessSearch() override = default;  // the thread is stopped and joined first

    void SetSources(Sources sources) { sources_ = std::move(sources); }

    // The library's duplicates in the main list, the largest groups first,
    // each file marked with its group and whether it is byte for byte the
    // same as another of it.
    void FindDuplicates();
    void FindSimilar(CAudioDataRecord& record) override;
    bool Back() override;
    // The library or its analyses changed: its features are read again
    // before the next "Find similar".
    void LibraryChanged();
    // Reads them now, in the background, when they are not up to date: for
    // quiet moments (the analysis done), so that the next search finds them
    // ready. Reading holds the index for a while (40 ms at 300,000 files).
    void Warm();

    // The k entries of values (count of them, SoundFeatures::Size bytes
    // each) nearest to query, nearest first, with their distances
    // (FeatureDistance); ties in the order of the entries.
    static std::vector<std::pair<std::uint32_t, std::size_t>> NearestOf(const std::vector<std::uint8_t>& values,
                                                                      const std::uint8_t* query, std::size_t k);

private:
    // A job runs on the thread; what it returns, if anything, runs next on
    // the GUI thread.
    using Job = std::function<std::function<void()>()>;
    void Ask(Job job);
    void Run(std::stop_token stop);
    void TakeAnswers();
    // On the thread: the features of the library at root, read again when
    // the library changed since.
    const LibraryIndex::LibraryFeatures& FeaturesOf(const std::string& root);
    void Say(const QString& text) const;

    LibraryIndex* index_;
    Sources sources_;
    // The GUI thread's: the row of the last "Find similar" and its number.
    std::weak_ptr<CAudioDataRecord> chosen_;
    std::uint64_t similarAsked_ = 0;

    // The thread's own: the features last read and of which library.
    LibraryIndex::LibraryFeatures features_;
    std::string featuresRoot_;
    bool featuresRead_ = false;
    std::stop_token stop_;  // the thread's, for a job that takes long

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;                       // guarded by mutex_
    std::deque<std::function<void()>> answers_;  // guarded by mutex_
    bool stale_ = true;                          // guarded by mutex_: the library changed since features_ were read
    bool warming_ = false;                       // guarded by mutex_: a Warm job waits or runs
    ThreadWake answered_;
    std::jthread thread_;  // last: stopped and joined first
};

}  // namespace wavoria
