#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/AudioInfo.h"
#include "core/SoundTraits.h"
#include "core/WaveBitmap.h"

namespace wavoria {

class tag_Folder;
class FolderList;

enum RecordFlag : std::uint16_t {
    FileMissing = 1,      // not found when a collection file was read
    AudioUnreadable = 4,  // the audio library could not open it for its picture
    FactsUnreadable = 8,  // nor for its format facts, read in the background
    PictureAhead = 16,    // GUI thread: its picture was read ahead and no paint has shown it yet
    TraitsAsked = 32,     // GUI thread: waits for the sound analyser, or is being analysed
    Favourite = 64,       // GUI thread: the user's favourite mark (kept in the library index)
    FeaturesDue = 128,    // GUI thread: its traits are shown, but it is to be analysed again for its likeness features
};

// Where a record's waveform picture stands. The GUI thread moves it between
// the states and reads it without a lock when it paints; a picture worker
// only moves it from Queued to Drawing when it takes the job.
enum class WavePictureState : std::uint8_t {
    None,     // no picture and no job: the next paint asks for one
    Queued,   // a job is registered; the picture is a black placeholder
    Drawing,  // a worker thread is drawing it; still the placeholder
    Ready,    // the picture holds the waveform
    Failed,   // no waveform: the picture holds a failure text, or stays
              // black when its job ended without drawing
};

// A record's back links to the folders that hold it, once per occurrence.
// Nearly every record has one, kept in place; more move to the heap. (A
// std::vector costs a heap block per record: 32 bytes of each of hundreds of
// thousands.)
class FolderLinks {
public:
    using iterator = tag_Folder**;
    using const_iterator = tag_Folder* const*;

    FolderLinks() = default;
    ~FolderLinks()
    {
        if (capacity_ > 1) delete[] many_;
    }
    FolderLinks(const FolderLinks&) = delete;
    FolderLinks& operator=(const FolderLinks&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    iterator begin() { return capacity_ > 1 ? many_ : &one_; }
    iterator end() { return begin() + size_; }
    const_iterator begin() const { return capacity_ > 1 ? many_ : &one_; }
    const_iterator end() const { return begin() + size_; }
    tag_Folder* operator[](std::size_t at) const { return begin()[at]; }
    tag_Folder* front() const { return *begin(); }
    friend bool operator==(const FolderLinks& links, const std::vector<tag_Folder*>& folders)
    {
        return std::equal(links.begin(), links.end(), folders.begin(), folders.end());
    }

    void push_back(tag_Folder* folder)
    {
        if (size_ == capacity_) Grow();
        begin()[size_++] = folder;
    }
    iterator erase(iterator first, iterator last);
    iterator erase(iterator at) { return erase(at, at + 1); }
    // Removes every link pred holds true for, keeping the order of the rest.
    template <class Pred>
    void EraseIf(Pred pred)
    {
        iterator out = begin();
        for (iterator it = begin(); it != end(); ++it)
            if (!pred(*it)) *out++ = *it;
        erase(out, end());
    }

private:
    void Grow();

    union {
        tag_Folder* one_ = nullptr;  // while capacity_ is 1
        tag_Folder** many_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
};

// One audio file. Never copied: one record per path, shared by the scanned
// folder and the collections that hold it.
//
// Ownership: each entry of a folder's Records is a strong reference, and
// Containers is the weak back link. A record is "destroyed" (logically gone,
// IsAlive() false) the moment its last container lets it go; its memory goes
// with the last shared_ptr. Model operations run on the GUI thread only. A
// background worker keeps the record's memory valid by holding its own
// shared_ptr (from shared_from_this() on the GUI thread, possibly aliasing
// one member) and touches nothing but Path (fixed at creation), Flags
// (atomic) and PictureState (atomic); results such as Info and the picture
// are handed back to the GUI thread, which stores them only if the record is
// still alive, and the worker's shared_ptr is let go on the GUI thread too.
class CAudioDataRecord : public std::enable_shared_from_this<CAudioDataRecord> {
    struct Key {};  // only CreateRecord makes records

public:
    CAudioDataRecord(Key, std::string path, std::string name);
    CAudioDataRecord(const CAudioDataRecord&) = delete;
    CAudioDataRecord& operator=(const CAudioDataRecord&) = delete;

    // A date that was never read.
    static constexpr std::int64_t NoDate = INT64_MIN;

    // The small members sit together so that the padding between members
    // stays at a few bytes: a scan holds hundreds of thousands of records.
    const std::string Path;  // full path; the record's identity, compared byte for byte
    const std::string Name;  // the part of Path after its last separator
    AudioInfo Info;
    std::int64_t ModifiedSec = NoDate;  // seconds since the epoch; shown with DateText
    std::int64_t CreatedSec = NoDate;
    std::int64_t Size = -1;  // bytes, as the walk saw them; -1 while unknown
    std::unique_ptr<WaveBitmap> WavePicture;                             // none until a picture job is registered
    std::atomic<WavePictureState> PictureState{WavePictureState::None};  // what WavePicture holds
    std::atomic<std::uint16_t> Flags{0};                                 // RecordFlag bits
    SoundTraits Traits;                                                  // GUI thread: what the analysers found
    std::int32_t Color = -1;                                             // 0x00BBGGRR, or -1 for none
    std::uint32_t TagSet = 0;                                            // its tags, a set of the document's TagBook
    FolderLinks Containers;                                              // once per occurrence in a folder's Records
    std::string Comment;                                                 // may hold "\r\n" line breaks

    // Held by a folder that is not released (see FolderList::DestroyAll).
    bool IsAlive() const;
    bool HasFlag(RecordFlag f) const { return (Flags.load(std::memory_order_relaxed) & f) != 0; }
    void SetFlag(RecordFlag f) { Flags.fetch_or(static_cast<std::uint16_t>(f), std::memory_order_relaxed); }
    void ClearFlag(RecordFlag f) { Flags.fetch_and(static_cast<std::uint16_t>(~f), std::memory_order_relaxed); }
    // The file changed: what could not be read of it may be read now.
    void ClearUnreadable()
    {
        Flags.fetch_and(static_cast<std::uint16_t>(~(AudioUnreadable | FactsUnreadable)), std::memory_order_relaxed);
    }

private:
    friend CAudioDataRecord* CreateRecord(std::string path, std::string name, tag_Folder& folder);
};

using RecordPtr = std::shared_ptr<CAudioDataRecord>;

// A named, ordered list of records: a scanned folder (with its Path) or a
// collection (empty Path). Owned by the FolderList that holds it, or by
// whoever made it; destroying it clears it first.
class tag_Folder {
public:
    tag_Folder() = default;
    explicit tag_Folder(std::string name, std::string path = {});
    ~tag_Folder();
    tag_Folder(const tag_Folder&) = delete;
    tag_Folder& operator=(const tag_Folder&) = delete;

    std::string Path;
    std::string Name;
    std::vector<RecordPtr> Records;  // display order; a record may occur twice
    std::int32_t DisplayCount = 0;   // kept by attach/detach, not derived from Records
    std::int32_t IsShown = 0;

    FolderList* List() const { return list_; }
    // Handed over to be freed: it holds its records no more, even while they
    // still name it among their Containers.
    bool Released() const { return released_; }

private:
    friend class FolderList;
    FolderList* list_ = nullptr;  // the list that owns this folder and indexes its paths
    bool released_ = false;
};

inline bool CAudioDataRecord::IsAlive() const
{
    for (const tag_Folder* f : Containers)
        if (!f->Released()) return true;
    return false;
}

class ReleasedFolders;

// An owning, ordered list of folders (the scanned folders, the collections)
// with an index by path, so that a lookup per scanned or loaded file does not
// walk every record.
class FolderList {
public:
    FolderList() = default;
    ~FolderList();
    FolderList(const FolderList&) = delete;
    FolderList& operator=(const FolderList&) = delete;

    tag_Folder* Append(std::unique_ptr<tag_Folder> folder);
    // Clears and frees the folder; false if it is not in this list.
    bool Destroy(tag_Folder* folder);
    // Destroys every folder, front to back. With dispose given, the folders
    // are released instead: emptied for the model at once (a record that no
    // other folder holds is no longer alive, and nothing finds it by path),
    // but handed to dispose as one bundle, with their index and records, to
    // be freed later (freeing a large scan takes long). The records' back
    // links to released folders go as the bundle frees them, so this costs
    // no step per record; only the records that the folders of sharing also
    // hold (the collections) lose those links here, so that everything that
    // counts a record's holders sees the truth at once.
    void DestroyAll(const std::function<void(std::unique_ptr<ReleasedFolders>)>& dispose = {},
                    const FolderList* sharing = nullptr);

    std::size_t size() const { return folders_.size(); }
    bool empty() const { return folders_.empty(); }
    tag_Folder* operator[](std::size_t i) const { return folders_[i].get(); }
    tag_Folder* front() const { return folders_.front().get(); }
    tag_Folder* back() const { return folders_.back().get(); }
    auto begin() const { return folders_.begin(); }
    auto end() const { return folders_.end(); }
    bool Contains(const tag_Folder* folder) const { return folder && folder->list_ == this; }

    // First record with this path in list order, then record order.
    CAudioDataRecord* FindByPath(std::string_view path) const;

private:
    friend CAudioDataRecord* AttachRecord(tag_Folder& folder, CAudioDataRecord& record);
    friend void DetachRecord(CAudioDataRecord& record, tag_Folder& folder);
    friend void DetachRecords(tag_Folder& folder, const std::vector<CAudioDataRecord*>& records);
    friend void ClearFolder(tag_Folder& folder, std::vector<RecordPtr>* released);
    friend class ReleasedFolders;

    void Linked(CAudioDataRecord& record);
    void Unlinked(CAudioDataRecord& record);

    // One shard of the path index: an open-addressing table whose slots
    // hold a record, its link count and the low half of its path's hash;
    // the key is the record's own Path. 16 bytes a slot, filled to at most
    // three quarters, where a node of a standard hash map took some 70
    // bytes a record with its bucket. A path may have several entries (of
    // different records).
    class PathIndex {
    public:
        struct Entry {
            CAudioDataRecord* Record = nullptr;  // none: the slot is free
            std::uint32_t Hash = 0;
            std::int32_t Links = 0;  // occurrences of Record in this list's folders
        };
        // A new entry for record, with one link; no search for another.
        void Insert(std::uint64_t hash, CAudioDataRecord& record);
        // The entry of record, or none.
        Entry* Find(std::uint64_t hash, const CAudioDataRecord& record);
        void Erase(Entry& entry);
        // The first record found with path, and whether there are more.
        CAudioDataRecord* FindPath(std::uint64_t hash, std::string_view path, bool& more) const;
        void clear()
        {
            std::vector<Entry>().swap(slots_);
            size_ = 0;
        }
        void swap(PathIndex& other) noexcept
        {
            slots_.swap(other.slots_);
            std::swap(size_, other.size_);
        }

    private:
        std::size_t Home(std::uint32_t hash) const { return hash & (slots_.size() - 1); }
        void Grow();

        std::vector<Entry> slots_;  // a power of two of them, or none
        std::size_t size_ = 0;
    };
    // The index is split by hash into shards that grow on their own: a
    // growing scan rehashes one small shard at a time, never the whole
    // index in one go.
    static constexpr int IndexShardBits = 6;
    static constexpr std::size_t IndexShards = std::size_t{1} << IndexShardBits;
    using ShardedIndex = std::array<PathIndex, IndexShards>;
    static std::uint64_t HashOf(std::string_view path);
    PathIndex& ShardOf(std::uint64_t hash);
    const PathIndex& ShardOf(std::uint64_t hash) const;

    std::vector<std::unique_ptr<tag_Folder>> folders_;
    // Entries point at records linked to this list's folders; an entry goes
    // with the record's last link, before the record can.
    ShardedIndex index_;
};

// What FolderList::DestroyAll handed over: released folders with their
// records, and their index. Freed by its destructor, or a slice at a time so
// that a large scan never holds one thread for long.
class ReleasedFolders {
public:
    ReleasedFolders() = default;
    ~ReleasedFolders();
    ReleasedFolders(const ReleasedFolders&) = delete;
    ReleasedFolders& operator=(const ReleasedFolders&) = delete;

    // Frees about count records (or an index shard, or count folders);
    // returns whether anything is left.
    bool FreeSome(std::size_t count);
    bool Empty() const;

private:
    friend class FolderList;
    // Lets go of the last folder's last count records; frees the folder
    // once it holds none.
    void FreeRecords(std::size_t count);

    FolderList::ShardedIndex index_;
    std::size_t indexLeft_ = 0;                         // shards not yet freed, from the back
    std::vector<std::unique_ptr<tag_Folder>> folders_;  // released, freed from the back
};

// The model operations; all on the GUI thread.
CAudioDataRecord* AttachRecord(tag_Folder& folder, CAudioDataRecord& record);
CAudioDataRecord* CreateRecord(std::string path, std::string name, tag_Folder& folder);
void DetachRecord(CAudioDataRecord& record, tag_Folder& folder);
// DetachRecord for each of records, in one pass over the folder: what many
// calls would do (each takes the record's first occurrence), without a search
// per record.
void DetachRecords(tag_Folder& folder, const std::vector<CAudioDataRecord*>& records);
void ClearFolder(tag_Folder& folder, std::vector<RecordPtr>* released = nullptr);
CAudioDataRecord* FindRecordByPath(const FolderList& folders, std::string_view path);

}  // namespace wavoria
