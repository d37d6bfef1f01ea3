#include "core/AudioRecords.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace wavoria {

CAudioDataRecord::CAudioDataRecord(Key, std::string path, std::string name)
    : Path(std::move(path)), Name(std::move(name))
{
}

tag_Folder::tag_Folder(std::string name, std::string path) : Path(std::move(path)), Name(std::move(name)) {}

tag_Folder::~tag_Folder()
{
    ClearFolder(*this);
}

FolderLinks::iterator FolderLinks::erase(iterator first, iterator last)
{
    const iterator rest = std::move(last, end(), first);
    size_ = static_cast<std::uint32_t>(rest - begin());
    return first;
}

void FolderLinks::Grow()
{
    const std::uint32_t capacity = capacity_ * 2;
    auto* many = new tag_Folder*[capacity];
    std::copy(begin(), end(), many);
    if (capacity_ > 1) delete[] many_;
    many_ = many;
    capacity_ = capacity;
}

namespace {

// Removes the first occurrence of folder from the record's back links.
void UnlinkContainer(CAudioDataRecord& record, const tag_Folder& folder)
{
    auto& c = record.Containers;
    auto it = std::find(c.begin(), c.end(), &folder);
    if (it != c.end()) c.erase(it);
}

// Removes the first count occurrences of folder from the record's back links
// in one pass: a record held many times by one folder loses them all without
// moving the rest of its links once per occurrence.
void UnlinkContainer(CAudioDataRecord& record, const tag_Folder& folder, std::size_t count)
{
    auto& c = record.Containers;
    auto out = c.begin();
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (count > 0 && *it == &folder) {
            --count;
            continue;
        }
        *out++ = *it;
    }
    c.erase(out, c.end());
}

// A record with only a few back links is cheaper to scan again than to look
// up in a set; above this many, the records already unlinked are remembered.
constexpr std::size_t FewLinks = 8;

}  // namespace

CAudioDataRecord* AttachRecord(tag_Folder& folder, CAudioDataRecord& record)
{
    folder.Records.push_back(record.shared_from_this());
    record.Containers.push_back(&folder);
    ++folder.DisplayCount;
    if (FolderList* list = folder.List()) list->Linked(record);
    return &record;
}

CAudioDataRecord* CreateRecord(std::string path, std::string name, tag_Folder& folder)
{
    auto record = std::make_shared<CAudioDataRecord>(CAudioDataRecord::Key{}, std::move(path), std::move(name));
    return AttachRecord(folder, *record);
}

void DetachRecord(CAudioDataRecord& record, tag_Folder& folder)
{
    auto& recs = folder.Records;
    auto it = std::find_if(recs.begin(), recs.end(), [&](const RecordPtr& r) { return r.get() == &record; });
    if (it == recs.end()) return;
    // Keep the record until its links are gone: the entry may be its last owner.
    RecordPtr keep = std::move(*it);
    recs.erase(it);
    --folder.DisplayCount;
    UnlinkContainer(record, folder);
    if (FolderList* list = folder.List()) list->Unlinked(record);
}

void DetachRecords(tag_Folder& folder, const std::vector<CAudioDataRecord*>& records)
{
    if (records.empty()) return;
    std::unordered_multiset<const CAudioDataRecord*> pending(records.begin(), records.end());
    // Kept until their links are gone: an entry may be a record's last owner.
    std::vector<RecordPtr> detached;
    auto& recs = folder.Records;
    auto out = recs.begin();
    for (auto it = recs.begin(); it != recs.end(); ++it) {
        if (const auto hit = pending.find(it->get()); hit != pending.end()) {
            pending.erase(hit);
            detached.push_back(std::move(*it));
            continue;
        }
        if (out != it) *out = std::move(*it);
        ++out;
    }
    recs.erase(out, recs.end());
    std::unordered_map<CAudioDataRecord*, std::size_t> occurrences;
    for (const RecordPtr& r : detached) ++occurrences[r.get()];
    for (const auto& [record, count] : occurrences) UnlinkContainer(*record, folder, count);
    for (const RecordPtr& r : detached) {
        --folder.DisplayCount;
        if (FolderList* list = folder.List()) list->Unlinked(*r);
    }
}

void ClearFolder(tag_Folder& folder, std::vector<RecordPtr>* released)
{
    // Every link to this folder goes, so each record loses all of them in one
    // pass at its first entry; later entries of the same record find none.
    std::unordered_set<const CAudioDataRecord*> unlinked;
    for (const RecordPtr& r : folder.Records) {
        if (r->Containers.size() <= FewLinks || unlinked.insert(r.get()).second)
            UnlinkContainer(*r, folder, r->Containers.size());
        if (FolderList* list = folder.List()) list->Unlinked(*r);
    }
    if (released) std::move(folder.Records.begin(), folder.Records.end(), std::back_inserter(*released));
    folder.Records.clear();  // drops the records no other folder holds
    folder.DisplayCount = 0;
}

CAudioDataRecord* FindRecordByPath(const FolderList& folders, std::string_view path)
{
    return folders.FindByPath(path);
}

FolderList::~FolderList()
{
    DestroyAll();
}

tag_Folder* FolderList::Append(std::unique_ptr<tag_Folder> folder)
{
    folder->list_ = this;
    for (const RecordPtr& r : folder->Records) Linked(*r);
    folders_.push_back(std::move(folder));
    return folders_.back().get();
}

bool FolderList::Destroy(tag_Folder* folder)
{
    auto it = std::find_if(folders_.begin(), folders_.end(),
                           [&](const std::unique_ptr<tag_Folder>& f) { return f.get() == folder; });
    if (it == folders_.end()) return false;
    ClearFolder(**it);
    folders_.erase(it);
    return true;
}

void FolderList::DestroyAll(const std::function<void(std::unique_ptr<ReleasedFolders>)>& dispose,
                            const FolderList* sharing)
{
    if (!dispose) {
        // Every link goes: drop the index whole, not entry by entry.
        for (PathIndex& shard : index_) shard.clear();
        for (auto& f : folders_) {
            f->list_ = nullptr;
            ClearFolder(*f);
        }
        folders_.clear();
        return;
    }
    if (sharing) {
        for (const auto& c : *sharing)
            for (const RecordPtr& r : c->Records) {
                if (r->Containers.size() < 2) continue;  // held by that folder alone
                r->Containers.EraseIf([this](const tag_Folder* f) { return f->list_ == this; });
            }
    }
    auto bundle = std::make_unique<ReleasedFolders>();
    bundle->index_.swap(index_);
    bundle->indexLeft_ = IndexShards;
    for (auto& f : folders_) {
        f->list_ = nullptr;
        f->released_ = true;
    }
    bundle->folders_.swap(folders_);
    dispose(std::move(bundle));
}

std::uint64_t FolderList::HashOf(std::string_view path)
{
    return std::hash<std::string_view>{}(path);
}

FolderList::PathIndex& FolderList::ShardOf(std::uint64_t hash)
{
    // The top bits pick the shard; each shard's slots use the low ones.
    return index_[hash >> (64 - IndexShardBits)];
}

const FolderList::PathIndex& FolderList::ShardOf(std::uint64_t hash) const
{
    return index_[hash >> (64 - IndexShardBits)];
}

void FolderList::PathIndex::Insert(std::uint64_t hash, CAudioDataRecord& record)
{
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
    const auto low = static_cast<std::uint32_t>(hash);
    std::size_t i = Home(low);
    while (slots_[i].Record) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Entry{&record, low, 1};
    ++size_;
}

void FolderList::PathIndex::Grow()
{
    std::vector<Entry> old(std::max<std::size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    for (const Entry& e : old) {
        if (!e.Record) continue;
        std::size_t i = Home(e.Hash);
        while (slots_[i].Record) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = e;
    }
}

FolderList::PathIndex::Entry* FolderList::PathIndex::Find(std::uint64_t hash, const CAudioDataRecord& record)
{
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Home(static_cast<std::uint32_t>(hash)); slots_[i].Record; i = (i + 1) & (slots_.size() - 1))
        if (slots_[i].Record == &record) return &slots_[i];
    return nullptr;
}

void FolderList::PathIndex::Erase(Entry& entry)
{
    // Linear probing without tombstones: the entries after the hole that
    // could not sit at their home (or nearer it) move back into it.
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = static_cast<std::size_t>(&entry - slots_.data());
    for (std::size_t j = (hole + 1) & mask; slots_[j].Record; j = (j + 1) & mask) {
        const std::size_t home = Home(slots_[j].Hash);
        // Whether home lies cyclically in (hole, j]: then the entry stays.
        const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (stays) continue;
        slots_[hole] = slots_[j];
        hole = j;
    }
    slots_[hole] = Entry{};
    --size_;
}

CAudioDataRecord* FolderList::PathIndex::FindPath(std::uint64_t hash, std::string_view path, bool& more) const
{
    more = false;
    if (slots_.empty()) return nullptr;
    const auto low = static_cast<std::uint32_t>(hash);
    CAudioDataRecord* found = nullptr;
    for (std::size_t i = Home(low); slots_[i].Record; i = (i + 1) & (slots_.size() - 1)) {
        const Entry& e = slots_[i];
        if (e.Hash != low || e.Record->Path != path) continue;
        if (found) {
            more = true;
            break;
        }
        found = e.Record;
    }
    return found;
}

void FolderList::Linked(CAudioDataRecord& record)
{
    const std::uint64_t hash = HashOf(record.Path);
    PathIndex& shard = ShardOf(hash);
    // The folder being linked is already among the containers: when it is
    // the only one, no folder of this list held the record before, so it has
    // no entry yet and needs no search for one (the case of every new record
    // of a scan).
    if (record.Containers.size() > 1) {
        if (PathIndex::Entry* e = shard.Find(hash, record)) {
            ++e->Links;
            return;
        }
    }
    shard.Insert(hash, record);
}

void FolderList::Unlinked(CAudioDataRecord& record)
{
    const std::uint64_t hash = HashOf(record.Path);
    PathIndex& shard = ShardOf(hash);
    if (PathIndex::Entry* e = shard.Find(hash, record))
        if (--e->Links == 0) shard.Erase(*e);
}

CAudioDataRecord* FolderList::FindByPath(std::string_view path) const
{
    const std::uint64_t hash = HashOf(path);
    bool more = false;
    CAudioDataRecord* found = ShardOf(hash).FindPath(hash, path, more);
    if (!more) return found;
    // Two records share this path (only possible when a caller skipped the
    // lookup): the first in list order wins, as a plain walk would find it.
    for (const auto& f : folders_)
        for (const RecordPtr& r : f->Records)
            if (r->Path == path) return r.get();
    return nullptr;
}

bool ReleasedFolders::FreeSome(std::size_t count)
{
    // The index first: its entries point at the records.
    if (indexLeft_ > 0) {
        FolderList::PathIndex().swap(index_[--indexLeft_]);
    } else if (!folders_.empty()) {
        FreeRecords(count);
    }
    return !Empty();
}

bool ReleasedFolders::Empty() const
{
    return indexLeft_ == 0 && folders_.empty();
}

ReleasedFolders::~ReleasedFolders()
{
    while (indexLeft_ > 0) FolderList::PathIndex().swap(index_[--indexLeft_]);
    while (!folders_.empty()) FreeRecords(folders_.back()->Records.size());
}

void ReleasedFolders::FreeRecords(std::size_t count)
{
    tag_Folder& folder = *folders_.back();
    auto& recs = folder.Records;
    const std::size_t n = std::min(count, recs.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Every released folder is still there while one of its records is
        // let go: the record drops all its links to released folders here,
        // so none is left to a folder freed later.
        CAudioDataRecord& r = *recs.back();
        r.Containers.EraseIf([](const tag_Folder* f) { return f->Released(); });
        recs.pop_back();
    }
    if (recs.empty()) folders_.pop_back();
}

}  // namespace wavoria
