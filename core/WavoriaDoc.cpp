/*
 * Carries out the edits of the document's collections and of the records in them. Membership has
 * two sides, a folder's Records and a record's Containers, and Holds reads only the second, so
 * records go in and out through AttachRecord, DetachRecord and DetachRecords. An edit given a
 * collection first rejects one the document does not own, then changes the data, and tells the
 * listeners once the data is in its new state. Dropped files end up in AddToCollection, and
 * removing a record everywhere runs RemoveFromCollection for each holder.
 */
#include "core/WavoriaDoc.h"

#include <algorithm>

#include "core/PathHelpers.h"

namespace wavoria {

namespace {

bool Holds(const CAudioDataRecord& record, const tag_Folder& folder)
{
    // The back links say it without walking the folder's records.
    return std::find(record.Containers.begin(), record.Containers.end(), &folder) != record.Containers.end();
}

}  // namespace

CWavoriaDoc::~CWavoriaDoc()
{
    Collections.DestroyAll();
}

tag_Folder* CWavoriaDoc::AddCollection(std::string name)
{
    tag_Folder* collection = Collections.Append(std::make_unique<tag_Folder>(std::move(name)));
    SetModifiedFlag();
    Notify({DocumentChange::Kind::CollectionAdded, nullptr, collection});
    return collection;
}

bool CWavoriaDoc::RenameCollection(tag_Folder* collection, std::string name)
{
    if (!Owns(collection)) return false;
    collection->Name = std::move(name);
    SetModifiedFlag();
    Notify({DocumentChange::Kind::CollectionRenamed, nullptr, collection});
    return true;
}

bool CWavoriaDoc::DeleteCollection(tag_Folder* collection)
{
    if (!Collections.Destroy(collection)) return false;
    SetModifiedFlag();
    Notify({DocumentChange::Kind::CollectionRemoved, nullptr, collection});
    return true;
}

void CWavoriaDoc::RemoveAllCollections()
{
    Collections.DestroyAll();
    NotifyCollectionsReplaced();
}

void CWavoriaDoc::FindCollectionsHolding(const CAudioDataRecord& record, std::vector<tag_Folder*>& out) const
{
    out.clear();
    // Walks the document's own list, so the result comes in collection order and leaves out other
    // folders among the record's containers.
    for (const auto& c : Collections)
        if (Holds(record, *c)) out.push_back(c.get());
}

bool CWavoriaDoc::HeldByCollection(const CAudioDataRecord& record) const
{
    // Containers can also name folders outside the document, such as the temporary one in
    // AddFilesToCollection, so being in some folder is not enough.
    return std::any_of(record.Containers.begin(), record.Containers.end(),
                       [this](const tag_Folder* folder) { return Owns(folder); });
}

bool CWavoriaDoc::AddToCollection(tag_Folder& collection, const std::vector<CAudioDataRecord*>& records,
                                  Members members)
{
    if (!Owns(&collection) || records.empty()) return false;
    // Held here: taking a member out may let go of its last owner before it
    // goes back in.
    std::vector<RecordPtr> keep;
    keep.reserve(records.size());
    for (CAudioDataRecord* record : records)
        if (record) keep.push_back(record->shared_from_this());
    bool changed = false;
    if (members == Members::MoveToEnd) {
        // Members move to the end in the order given: one pass over the
        // collection takes them all out, then each goes back in. A record
        // given twice ends up once, at its last place.
        std::vector<CAudioDataRecord*> held;
        for (const RecordPtr& record : keep)
            if (Holds(*record, collection)) held.push_back(record.get());
        DetachRecords(collection, held);
        for (const RecordPtr& record : keep) {
            // Holds is true here for a record this loop has already put back. With A B C in the
            // collection and A, C, A given, the batch leaves B, the loop builds B A, then B A C,
            // and the second A is taken out and put back: B C A.
            if (Holds(*record, collection)) DetachRecord(*record, collection);
            AttachRecord(collection, *record);
        }
        // Counts as a change even when the members come out in their former order.
        changed = !keep.empty();
    } else {
        for (const RecordPtr& record : keep) {
            if (Holds(*record, collection)) continue;
            AttachRecord(collection, *record);
            changed = true;
        }
    }
    if (!changed) return false;
    SetModifiedFlag();
    Notify({DocumentChange::Kind::Members, nullptr, &collection});
    return true;
}

bool CWavoriaDoc::AddFilesToCollection(tag_Folder& collection, const std::vector<std::string>& paths,
                                       const FolderList* scannedFolders)
{
    if (!Owns(&collection)) return false;
    // New records are held here until the collection holds them.
    tag_Folder made;
    std::vector<CAudioDataRecord*> records;
    // Looks a path up in the scanned folders, then in the collections, then among the records made
    // for earlier paths of this call. A new path given twice therefore creates one record, and
    // AddToCollection skips its second mention.
    for (const std::string& path : paths) {
        CAudioDataRecord* record = scannedFolders ? FindRecordByPath(*scannedFolders, path) : nullptr;
        if (!record) record = FindRecordByPath(Collections, path);
        if (!record) {
            const auto same = std::find_if(made.Records.begin(), made.Records.end(),
                                           [&](const RecordPtr& r) { return r->Path == path; });
            record =
                same != made.Records.end() ? same->get() : CreateRecord(path, CSonderRoutinen::GetFileName(path), made);
        }
        records.push_back(record);
    }
    const bool changed = AddToCollection(collection, records, Members::StayInPlace);
    // The pointers are copied first because detaching changes made.Records. The records leave made
    // whether or not the collection changed, since their back links must not outlive this local
    // folder.
    std::vector<CAudioDataRecord*> madeRecords;
    for (const RecordPtr& record : made.Records) madeRecords.push_back(record.get());
    DetachRecords(made, madeRecords);
    return changed;
}

bool CWavoriaDoc::RemoveFromCollection(tag_Folder& collection, const std::vector<CAudioDataRecord*>& records)
{
    if (!Owns(&collection)) return false;
    std::vector<CAudioDataRecord*> held;
    for (CAudioDataRecord* record : records)
        if (record && Holds(*record, collection)) held.push_back(record);
    if (held.empty()) return false;
    DetachRecords(collection, held);
    SetModifiedFlag();
    Notify({DocumentChange::Kind::Members, nullptr, &collection});
    return true;
}

void CWavoriaDoc::RemoveFromAllCollections(CAudioDataRecord& record)
{
    // Keeps the record alive through the loop: the reference is used again for the next holder
    // after one collection has let it go.
    const RecordPtr keep = record.shared_from_this();
    std::vector<tag_Folder*> holders;
    FindCollectionsHolding(record, holders);
    for (tag_Folder* collection : holders) RemoveFromCollection(*collection, {&record});
}

void CWavoriaDoc::SetComment(CAudioDataRecord& record, std::string comment)
{
    record.Comment = std::move(comment);
    if (HeldByCollection(record)) SetModifiedFlag();
    Notify({DocumentChange::Kind::Record, &record});
}

void CWavoriaDoc::SetColor(CAudioDataRecord& record, std::int32_t color)
{
    record.Color = color;
    if (HeldByCollection(record)) SetModifiedFlag();
    Notify({DocumentChange::Kind::Record, &record});
}

bool CWavoriaDoc::Relink(CAudioDataRecord& from, CAudioDataRecord& to)
{
    if (&from == &to) return false;
    // Detaching from may drop its last owner, and both references are used until the loops end.
    const RecordPtr keepFrom = from.shared_from_this(), keepTo = to.shared_from_this();
    std::vector<tag_Folder*> holding;
    FindCollectionsHolding(from, holding);
    for (tag_Folder* collection : holding) {
        auto& records = collection->Records;
        while (Holds(from, *collection)) {
            if (!Holds(to, *collection)) {
                const auto at =
                    std::find_if(records.begin(), records.end(), [&](const RecordPtr& r) { return r.get() == &from; });
                // An index, because attaching grows the vector and may invalidate at.
                const auto place = at - records.begin();
                AttachRecord(*collection, to);
                // The new last entry moves to from's place and the rest shift back by one: A from
                // C to, with place 1, becomes A to from C, and detaching from leaves A to C. Only
                // the order changes here, so the back links stay right.
                std::rotate(records.begin() + place, records.end() - 1, records.end());
            }
            DetachRecord(from, *collection);
        }
        Notify({DocumentChange::Kind::Members, nullptr, collection});
    }
    if (!holding.empty()) SetModifiedFlag();
    return !holding.empty();
}

void CWavoriaDoc::SetFavourite(const std::vector<CAudioDataRecord*>& records, bool favourite)
{
    std::vector<CAudioDataRecord*> changed;
    for (CAudioDataRecord* record : records) {
        // A record that already has the wanted mark is skipped, which also keeps one given twice
        // from being listed twice.
        if (!record || record->HasFlag(Favourite) == favourite) continue;
        if (favourite)
            record->SetFlag(Favourite);
        else
            record->ClearFlag(Favourite);
        changed.push_back(record);
    }
    // changed is a local vector, so listeners may use the Records pointer only during the call.
    if (!changed.empty()) Notify({DocumentChange::Kind::Favourites, nullptr, nullptr, &changed});
}

void CWavoriaDoc::ChangeTags(const std::vector<CAudioDataRecord*>& records, const std::vector<std::string>& add,
                             const std::vector<std::string>& remove)
{
    std::vector<TagBook::TagId> adding, removing;
    for (const std::string& name : add) adding.push_back(tags_.Tag(name));
    for (const std::string& name : remove) removing.push_back(tags_.Tag(name));
    std::vector<CAudioDataRecord*> changed;
    for (CAudioDataRecord* record : records) {
        if (!record) continue;
        const TagBook::SetId set = tags_.Changed(record->TagSet, adding, removing);
        // Sets are compared by id: getting the same id back means this record's tags did not
        // change.
        if (set == record->TagSet) continue;
        record->TagSet = set;
        changed.push_back(record);
    }
    if (!changed.empty()) Notify({DocumentChange::Kind::Tags, nullptr, nullptr, &changed});
}

bool CWavoriaDoc::OnNewDocument()
{
    SetTitle(NewTitle);
    // Marks the document modified like any other edit, so the flag is cleared after it.
    // Collections already present stay; a caller that wants just the default one empties the list
    // first.
    AddCollection(DefaultCollectionName);
    SetModifiedFlag(false);
    return true;
}

bool CWavoriaDoc::SaveModified(ISaveChangesHost& host)
{
    if (!IsModified()) return true;
    switch (host.AskSaveChanges(SaveChangesQuestion)) {
        case MessageAnswer::No:
            return true;
        case MessageAnswer::Yes:
            // The application stays open after saving; a saved document closes
            // without a question the next time.
            host.RunSaveCollections();
            return false;
        default:
            return false;
    }
}

}  // namespace wavoria
