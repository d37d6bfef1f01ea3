/*
 * Checks the two-way links between tag_Folder and CAudioDataRecord, and the record lifetime and
 * path lookup that depend on them. A folder owns records through the RecordPtr entries in Records,
 * and a record points back through Containers with one link per entry, so its memory goes with the
 * last entry unless a RecordPtr is held elsewhere. Creating, attaching, detaching and clearing
 * must change Records, Containers and DisplayCount together. A FolderList owns its folders and
 * answers FindRecordByPath from an index that the same calls keep in step. Tests that expect a
 * record to be freed take a weak pointer beforehand, because the raw pointer from CreateRecord
 * dangles afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <memory>
#include <string>
#include <vector>

#include "core/AudioRecords.h"

namespace wavoria {
namespace {

// Holder of a record's memory that notices when the last owner let it go.
std::weak_ptr<CAudioDataRecord> Watch(CAudioDataRecord* record)
{
    // A weak pointer adds no owner, so watching does not prolong the record's life. The record
    // must already be owned by a RecordPtr, as one in a folder is; otherwise the result is empty
    // and reads as expired from the start.
    return record->weak_from_this();
}

// Counts how often folder occurs in the record's back links.
int LinksTo(const CAudioDataRecord& record, const tag_Folder& folder)
{
    int n = 0;
    // Compares addresses, not names, so two folders called the same stay apart. A folder linked
    // twice counts 2.
    for (const tag_Folder* f : record.Containers) n += (f == &folder);
    return n;
}

// Counts how often record occurs in the folder's Records.
int EntriesOf(const tag_Folder& folder, const CAudioDataRecord& record)
{
    int n = 0;
    // The same count seen from the folder's side. A test that expects equal numbers here and from
    // LinksTo is checking that both directions of the link agree.
    for (const RecordPtr& r : folder.Records) n += (r.get() == &record);
    return n;
}

// A record's back links, one in place or more on the heap, stay in the order
// they were made.
TEST(FolderLinksTest, KeepTheirOrderThroughGrowingErasingAndFiltering)
{
    // Built at its full size and never grown, so the pointers collected below stay valid. Keeping
    // the folders in one array also makes the subtraction f - &folders[0] in the filters well
    // defined.
    std::vector<tag_Folder> folders(6);
    std::vector<tag_Folder*> all;
    for (tag_Folder& f : folders) all.push_back(&f);
    const auto held = [](const FolderLinks& links) { return std::vector<tag_Folder*>(links.begin(), links.end()); };
    for (std::size_t n = 0; n <= all.size(); ++n) {
        SCOPED_TRACE(n);
        FolderLinks links;
        for (std::size_t i = 0; i < n; ++i) links.push_back(all[i]);
        EXPECT_EQ(held(links), std::vector<tag_Folder*>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)));
        // With no links there is no first element, and erasing begin() of an empty list is not
        // allowed.
        if (n == 0) continue;
        // The first goes, then every other one.
        links.erase(links.begin());
        // The plain vector repeats each change made to links and serves as the expected result.
        std::vector<tag_Folder*> left(all.begin() + 1, all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(held(links), left);
        // Drops the folders with an even index. With n = 5 the links 1, 2, 3, 4 become 1, 3, and
        // the push_back of folder 0 below gives 1, 3, 0. With n = 1 the filter runs on a list that
        // is already empty.
        links.EraseIf([&](const tag_Folder* f) { return (f - &folders[0]) % 2 == 0; });
        std::erase_if(left, [&](const tag_Folder* f) { return (f - &folders[0]) % 2 == 0; });
        EXPECT_EQ(held(links), left);
        // Folder 0 left with the first erase, so this adds no duplicate; it shows that a list
        // which has shrunk still appends at its end.
        links.push_back(all[0]);
        left.push_back(all[0]);
        EXPECT_EQ(held(links), left);
        EXPECT_EQ(links.size(), left.size());
    }
}

tag_Folder* AddFolder(FolderList& list, const std::string& name, const std::string& path = {})
{
    // The list owns the folder. The returned pointer is a plain view that stays usable until the
    // list destroys that folder.
    return list.Append(std::make_unique<tag_Folder>(name, path));
}

// ---- creating and linking -------------------------------------------------

TEST(AudioRecords, NewRecordStartsAtItsInitialValuesAndIsAttached)
{
    tag_Folder folder("Kicks", "/samples/Kicks");
    CAudioDataRecord* r = CreateRecord("/samples/Kicks/Kick 01.wav", "Kick 01.wav", folder);

    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Path, "/samples/Kicks/Kick 01.wav");
    EXPECT_EQ(r->Name, "Kick 01.wav");
    EXPECT_EQ(r->Info, AudioInfo{});
    EXPECT_EQ(r->ModifiedSec, CAudioDataRecord::NoDate);
    EXPECT_EQ(r->CreatedSec, CAudioDataRecord::NoDate);
    EXPECT_EQ(r->WavePicture, nullptr);
    EXPECT_EQ(r->Flags.load(), 0u);
    EXPECT_TRUE(r->Comment.empty());
    EXPECT_EQ(r->Color, -1);

    // ASSERT rather than EXPECT, because the next line reads element 0 and must not run on an
    // empty vector.
    ASSERT_EQ(folder.Records.size(), 1u);
    EXPECT_EQ(folder.Records[0].get(), r);
    ASSERT_EQ(r->Containers.size(), 1u);
    EXPECT_EQ(r->Containers[0], &folder);
    EXPECT_EQ(folder.DisplayCount, 1);
    EXPECT_TRUE(r->IsAlive());
}

TEST(AudioRecords, AttachAppendsBothLinksInOrderAndReturnsTheRecord)
{
    tag_Folder scanned("Snares", "/s/Snares");
    tag_Folder collection("Favourites");
    CAudioDataRecord* a = CreateRecord("/s/Snares/a.wav", "a.wav", scanned);
    CAudioDataRecord* b = CreateRecord("/s/Snares/b.wav", "b.wav", scanned);

    // Attached in the reverse of the order of creation, so that the checks below can tell attach
    // order from creation order.
    EXPECT_EQ(AttachRecord(collection, *b), b);
    EXPECT_EQ(AttachRecord(collection, *a), a);

    ASSERT_EQ(collection.Records.size(), 2u);
    EXPECT_EQ(collection.Records[0].get(), b);
    EXPECT_EQ(collection.Records[1].get(), a);
    EXPECT_EQ(collection.DisplayCount, 2);
    ASSERT_EQ(a->Containers.size(), 2u);
    // The scanned folder comes first because CreateRecord made that link before the collection was
    // attached.
    EXPECT_EQ(a->Containers[0], &scanned);
    EXPECT_EQ(a->Containers[1], &collection);
}

// A folder may list one record several times. Each attach adds one entry, one back link and one to
// DisplayCount, and each detach takes back exactly one of each: here 2, then 1, then 0, while the
// scanned folder's link stays untouched.
TEST(AudioRecords, SameRecordAttachedTwiceNeedsTwoDetachesToLeave)
{
    tag_Folder scanned("Hats", "/s/Hats");
    tag_Folder collection("Twice");
    CAudioDataRecord* r = CreateRecord("/s/Hats/h.wav", "h.wav", scanned);
    AttachRecord(collection, *r);
    AttachRecord(collection, *r);

    EXPECT_EQ(EntriesOf(collection, *r), 2);
    EXPECT_EQ(LinksTo(*r, collection), 2);
    EXPECT_EQ(collection.DisplayCount, 2);

    DetachRecord(*r, collection);
    EXPECT_EQ(EntriesOf(collection, *r), 1);
    EXPECT_EQ(LinksTo(*r, collection), 1);
    EXPECT_EQ(collection.DisplayCount, 1);
    EXPECT_EQ(LinksTo(*r, scanned), 1);

    DetachRecord(*r, collection);
    EXPECT_TRUE(collection.Records.empty());
    EXPECT_EQ(collection.DisplayCount, 0);
    ASSERT_EQ(r->Containers.size(), 1u);
    EXPECT_EQ(r->Containers[0], &scanned);
}

// Many detaches in one pass end exactly as the same detaches one by one:
// order, counts, back links, the path index and the records' lives.
TEST(AudioRecords, DetachRecordsEndsAsDetachingOneByOne)
{
    const struct {
        const char* Members;  // the folder's records, a letter each
        const char* Detach;   // the records to detach, in this order
    } cases[] = {
        {"ABCA", "AC"},
        {"ABCA", "AA"},
        {"ABCA", "CA"},
        {"ABC", "D"},
        {"ABC", ""},
        {"AAAA", "AAA"},
        {"ABCD", "DCBA"},
        {"AAAAABAAAAAAAAAC", "AAAAAAAAAAAA"},
        {"ABABABABABABABABAB", "BAAABBBBA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Members) + " less " + c.Detach);
        // Two equal setups run side by side: everything ending in 1 is detached singly and is the
        // reference, everything ending in 2 goes through the single DetachRecords call.
        FolderList one, many;
        tag_Folder* f1 = one.Append(std::make_unique<tag_Folder>("one"));
        tag_Folder* f2 = many.Append(std::make_unique<tag_Folder>("many"));
        tag_Folder held1("scan1", "/s"), held2("scan2", "/s");  // keep every record alive
        std::map<char, CAudioDataRecord*> r1, r2;
        for (char l : std::string("ABCD")) {
            const std::string path = std::string("/s/") + l + ".wav";
            // substr(3) cuts off "/s/", so "/s/A.wav" is named "A.wav" and the record's letter can
            // be read back from Name[0]. All four records are made for every case, so a case may
            // also detach D from a folder that never held it.
            r1[l] = CreateRecord(path, path.substr(3), held1);
            r2[l] = CreateRecord(path, path.substr(3), held2);
        }
        for (const char* m = c.Members; *m; ++m) {
            AttachRecord(*f1, *r1[*m]);
            AttachRecord(*f2, *r2[*m]);
        }
        std::vector<CAudioDataRecord*> detach;
        for (const char* d = c.Detach; *d; ++d) {
            // "ABCA" less "AC" loses its first A and then C, leaving "BA"; less "AA" it leaves
            // "BC". A letter repeated in Detach therefore stands for that many entries.
            DetachRecord(*r1[*d], *f1);
            detach.push_back(r2[*d]);
        }
        DetachRecords(*f2, detach);

        auto letters = [](const tag_Folder& f) {
            std::string s;
            for (const RecordPtr& r : f.Records) s += r->Name[0];
            return s;
        };
        // Comparing the letters in sequence checks which of several equal entries went, which a
        // comparison of counts would miss.
        EXPECT_EQ(letters(*f2), letters(*f1));
        EXPECT_EQ(f2->DisplayCount, f1->DisplayCount);
        for (char l : std::string("ABCD")) {
            EXPECT_EQ(LinksTo(*r2[l], *f2), LinksTo(*r1[l], *f1)) << l;
            // Only found or not found is compared, since the two lists hold different record
            // objects for the same path.
            EXPECT_EQ(FindRecordByPath(many, r2[l]->Path) != nullptr, FindRecordByPath(one, r1[l]->Path) != nullptr)
                << l;
        }
    }
}

TEST(AudioRecords, DetachRemovesTheFirstEntryOnlyAndKeepsTheOrderOfTheRest)
{
    tag_Folder collection("Order");
    CAudioDataRecord* a = CreateRecord("/a.wav", "a.wav", collection);
    CAudioDataRecord* b = CreateRecord("/b.wav", "b.wav", collection);
    AttachRecord(collection, *a);  // a, b, a

    // Starting from a, b, a the first a goes and b, a remains. Removing the last entry would leave
    // a, b, and removing both would also free the record.
    DetachRecord(*a, collection);

    ASSERT_EQ(collection.Records.size(), 2u);
    EXPECT_EQ(collection.Records[0].get(), b);
    EXPECT_EQ(collection.Records[1].get(), a);
    EXPECT_TRUE(a->IsAlive());
}

TEST(AudioRecords, DetachingARecordThatIsNotInTheFolderChangesNothing)
{
    tag_Folder holder("Holder");
    tag_Folder other("Other");
    CAudioDataRecord* r = CreateRecord("/r.wav", "r.wav", holder);
    CreateRecord("/o.wav", "o.wav", other);
    other.DisplayCount = 7;  // not derived from Records: a wrong decrement would show

    // The record is alive and linked, but to another folder. The call has to be a no-op on both
    // sides: no entry, count or back link may change.
    DetachRecord(*r, other);

    EXPECT_EQ(other.Records.size(), 1u);
    EXPECT_EQ(other.DisplayCount, 7);
    ASSERT_EQ(r->Containers.size(), 1u);
    EXPECT_EQ(r->Containers[0], &holder);
}

// DisplayCount is a running number of its own. Starting at 10 with no records it goes to 11, 12
// and 11, while Records holds 1, 2 and 1 entries.
TEST(AudioRecords, DisplayCountFollowsAttachAndDetachNotTheLengthOfRecords)
{
    tag_Folder collection("Counted");
    collection.DisplayCount = 10;
    CAudioDataRecord* r = CreateRecord("/x.wav", "x.wav", collection);
    EXPECT_EQ(collection.DisplayCount, 11);
    AttachRecord(collection, *r);
    EXPECT_EQ(collection.DisplayCount, 12);
    DetachRecord(*r, collection);
    EXPECT_EQ(collection.DisplayCount, 11);
    // Clearing sets the count to 0 outright. Subtracting the one entry still there would have left
    // 10.
    ClearFolder(collection);
    EXPECT_EQ(collection.DisplayCount, 0);
}

// ---- lifetime ----------------------------------------------------------------

TEST(AudioRecords, RecordIsDestroyedWhenItsLastContainerDetachesIt)
{
    tag_Folder scanned("Scan", "/s");
    tag_Folder collection("Coll");
    CAudioDataRecord* r = CreateRecord("/s/r.wav", "r.wav", scanned);
    AttachRecord(collection, *r);
    const auto watch = Watch(r);

    DetachRecord(*r, scanned);
    EXPECT_FALSE(watch.expired());
    DetachRecord(*r, collection);
    // From here on r points to freed memory, so only the weak pointer may be asked.
    EXPECT_TRUE(watch.expired());
}

TEST(AudioRecords, RecordHeldByAFolderAndACollectionSurvivesClearingEitherFirst)
{
    // Runs both orders, since neither the folder that created the record nor the collection may be
    // its special owner.
    for (const bool clearScannedFirst : {true, false}) {
        SCOPED_TRACE(clearScannedFirst ? "scanned folder first" : "collection first");
        tag_Folder scanned("Scan", "/s");
        tag_Folder collection("Coll");
        CAudioDataRecord* r = CreateRecord("/s/r.wav", "r.wav", scanned);
        AttachRecord(collection, *r);
        const auto watch = Watch(r);

        tag_Folder& first = clearScannedFirst ? scanned : collection;
        tag_Folder& second = clearScannedFirst ? collection : scanned;
        ClearFolder(first);
        ASSERT_FALSE(watch.expired());
        ASSERT_EQ(r->Containers.size(), 1u);
        // The link that is left must name the folder that was not cleared; a back link to the
        // cleared one would be stale.
        EXPECT_EQ(r->Containers[0], &second);
        EXPECT_TRUE(first.Records.empty());
        EXPECT_EQ(first.DisplayCount, 0);

        ClearFolder(second);
        EXPECT_TRUE(watch.expired());
    }
}

TEST(AudioRecords, ClearReleasesARecordHeldTwiceOneLinkAtATime)
{
    tag_Folder scanned("Scan", "/s");
    tag_Folder collection("Coll");
    CAudioDataRecord* shared = CreateRecord("/s/shared.wav", "shared.wav", scanned);
    AttachRecord(collection, *shared);
    AttachRecord(collection, *shared);
    // Two records, each twice in the collection, with different fates: own has no other holder and
    // must be freed, while shared also has its link from the scanned folder and must survive.
    CAudioDataRecord* own = CreateRecord("/own.wav", "own.wav", collection);
    AttachRecord(collection, *own);
    const auto watchShared = Watch(shared);
    const auto watchOwn = Watch(own);

    ClearFolder(collection);

    EXPECT_TRUE(watchOwn.expired());
    ASSERT_FALSE(watchShared.expired());
    ASSERT_EQ(shared->Containers.size(), 1u);
    // Both links to the collection are gone and the one made first is kept, so clearing removed
    // just its own links.
    EXPECT_EQ(shared->Containers[0], &scanned);
    EXPECT_EQ(scanned.DisplayCount, 1);
}

TEST(AudioRecords, ClearingAFolderThatRepeatsRecordsKeepsTheLinksOfOtherFolders)
{
    // Repeats far above and just around the few links a record usually has,
    // interleaved with links to another collection and a scanned folder.
    for (const int repeats : {1, 3, 8, 9, 2000}) {
        SCOPED_TRACE(repeats);
        FolderList collections, scan;
        tag_Folder* a = AddFolder(collections, "A");
        tag_Folder* b = AddFolder(collections, "B");
        tag_Folder* folder = AddFolder(scan, "S", "/s");
        // Created in the scanned folder, so that link comes first. After the loop the back links
        // read folder, a, b, a, b and so on, 1 + 2 * repeats of them.
        CAudioDataRecord* shared = CreateRecord("/s/shared.wav", "shared.wav", *folder);
        CAudioDataRecord* own = CreateRecord("/own.wav", "own.wav", *a);
        for (int i = 0; i < repeats; ++i) {
            AttachRecord(*a, *shared);
            AttachRecord(*b, *shared);
            AttachRecord(*a, *own);
        }
        const auto watchShared = Watch(shared);
        const auto watchOwn = Watch(own);

        ClearFolder(*a);

        EXPECT_TRUE(watchOwn.expired());
        ASSERT_FALSE(watchShared.expired());
        EXPECT_EQ(LinksTo(*shared, *a), 0);
        EXPECT_EQ(LinksTo(*shared, *b), repeats);
        EXPECT_EQ(LinksTo(*shared, *folder), 1);
        EXPECT_EQ(shared->Containers.front(), folder);  // the remaining links keep their order
        EXPECT_EQ(a->DisplayCount, 0);
        EXPECT_EQ(FindRecordByPath(collections, "/s/shared.wav"), shared);
        // The lookup goes by the path text, because own itself has been freed and cannot be
        // touched.
        EXPECT_EQ(FindRecordByPath(collections, "/own.wav"), nullptr);

        DetachRecord(*shared, *b);  // the index still counts every remaining link
        // One of the links to b has just gone. With repeats = 1 none is left in the list and the
        // path is not found; with 3 two are left and it still is.
        EXPECT_EQ(FindRecordByPath(collections, "/s/shared.wav"), repeats > 1 ? shared : nullptr);
        collections.DestroyAll();
        // Destroying the collections also removes the links still held by b, leaving just the
        // scanned folder's.
        EXPECT_EQ(shared->Containers, std::vector<tag_Folder*>{folder});
        scan.DestroyAll();
        EXPECT_TRUE(watchShared.expired());
    }
}

TEST(AudioRecords, DestroyingAFolderClearsIt)
{
    tag_Folder collection("Stays");
    std::weak_ptr<CAudioDataRecord> onlyInDoomed;
    CAudioDataRecord* inBoth = nullptr;
    {
        // The inner scope ends the folder's life without an explicit ClearFolder, so the checks
        // after it show what the destructor does. The collection is declared outside and outlives
        // it.
        tag_Folder doomed("Doomed", "/d");
        onlyInDoomed = Watch(CreateRecord("/d/1.wav", "1.wav", doomed));
        inBoth = CreateRecord("/d/2.wav", "2.wav", doomed);
        AttachRecord(collection, *inBoth);
    }
    EXPECT_TRUE(onlyInDoomed.expired());
    ASSERT_EQ(inBoth->Containers.size(), 1u);
    EXPECT_EQ(inBoth->Containers[0], &collection);
}

TEST(AudioRecords, RecordPtrHeldElsewhereKeepsMemoryAfterTheRecordIsGone)
{
    tag_Folder folder("F", "/f");
    CAudioDataRecord* r = CreateRecord("/f/worker.wav", "worker.wav", folder);
    // Must be taken while the folder still owns the record; after the detach there would be
    // nothing left to share.
    RecordPtr held = r->shared_from_this();  // as a background worker holds it
    r->SetFlag(AudioUnreadable);

    DetachRecord(*r, folder);

    // Being alive and being in memory are separate things: the record stops being alive when no
    // folder links to it, but its fields stay readable as long as a RecordPtr exists.
    EXPECT_FALSE(held->IsAlive());
    EXPECT_TRUE(held->Containers.empty());
    EXPECT_EQ(held->Path, "/f/worker.wav");
    EXPECT_TRUE(held->HasFlag(AudioUnreadable));
    held->SetFlag(FileMissing);  // writes from the worker stay harmless
    // One owner means that the folder gave up its pointer and nothing else kept a hidden copy.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_TRUE(folder.Records.empty());
    EXPECT_EQ(folder.DisplayCount, 0);
}

// ---- lookup by path ------------------------------------------------------------

TEST(FindRecordByPath, MatchesTheWholePathExactly)
{
    FolderList folders;
    tag_Folder* f = AddFolder(folders, "Kicks", "/s/Kicks");
    CAudioDataRecord* r = CreateRecord("/s/Kicks/Kick.wav", "Kick.wav", *f);

    EXPECT_EQ(FindRecordByPath(folders, "/s/Kicks/Kick.wav"), r);
    // Nothing is normalised before comparing: a change of case, a doubled slash, a "./" step, a
    // trailing space or the bare file name each makes a different path.
    for (const char* miss : {"/s/Kicks/kick.wav", "/S/Kicks/Kick.wav", "/s/Kicks/Kick.WAV", "/s/Kicks//Kick.wav",
                             "/s/Kicks/./Kick.wav", "/s/Kicks/Kick.wav ", "Kick.wav", ""}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(FindRecordByPath(folders, miss), nullptr);
    }
}

TEST(FindRecordByPath, EmptyPathFindsOnlyARecordWithAnEmptyPath)
{
    FolderList folders;
    tag_Folder* f = AddFolder(folders, "C");
    CreateRecord("/a.wav", "a.wav", *f);
    EXPECT_EQ(FindRecordByPath(folders, ""), nullptr);
    // An empty path is an ordinary key, not a wildcard: it misses while only /a.wav exists and
    // hits once a record with an empty path is linked.
    CAudioDataRecord* empty = CreateRecord("", "", *f);
    EXPECT_EQ(FindRecordByPath(folders, ""), empty);
}

TEST(FindRecordByPath, EmptyListAndEmptyFoldersFindNothing)
{
    FolderList folders;
    EXPECT_EQ(FindRecordByPath(folders, "/a.wav"), nullptr);
    AddFolder(folders, "Empty");
    tag_Folder* f = AddFolder(folders, "Full");
    CAudioDataRecord* r = CreateRecord("/a.wav", "a.wav", *f);
    // The empty folder in front must not end the search early.
    EXPECT_EQ(FindRecordByPath(folders, "/a.wav"), r);
}

// Two records for one path exist only when a creator skipped the lookup; the
// answer must then be the one a plain walk meets first, whatever order the
// records were made in.
TEST(FindRecordByPath, ReturnsTheFirstMatchInFolderOrderThenRecordOrder)
{
    FolderList folders;
    tag_Folder* first = AddFolder(folders, "First");
    tag_Folder* second = AddFolder(folders, "Second");
    // The first record made goes into the second folder, so creation order and list order disagree
    // and the lookup shows which one counts.
    CAudioDataRecord* older = CreateRecord("/dup.wav", "dup.wav", *second);
    CAudioDataRecord* younger = CreateRecord("/dup.wav", "dup.wav", *first);

    EXPECT_EQ(FindRecordByPath(folders, "/dup.wav"), younger);

    // Inside one folder the earlier entry wins.
    CAudioDataRecord* third = CreateRecord("/dup.wav", "dup.wav", *first);
    AttachRecord(*first, *older);  // first: younger, third, older
    EXPECT_EQ(FindRecordByPath(folders, "/dup.wav"), younger);

    DetachRecord(*younger, *first);  // first: third, older
    EXPECT_EQ(FindRecordByPath(folders, "/dup.wav"), third);

    DetachRecord(*third, *first);  // first: older
    EXPECT_EQ(FindRecordByPath(folders, "/dup.wav"), older);

    // The same record was linked in both folders. Losing the entry in first moves the answer to
    // second, and the result stays the same record.
    DetachRecord(*older, *first);  // only second holds it
    EXPECT_EQ(FindRecordByPath(folders, "/dup.wav"), older);
    DetachRecord(*older, *second);
    EXPECT_EQ(FindRecordByPath(folders, "/dup.wav"), nullptr);
}

// The list keeps an index by path; every way of linking and unlinking must
// keep it in step, or a lookup returns a record that is gone.
TEST(FindRecordByPath, IndexFollowsAttachAndDetach)
{
    FolderList folders;
    tag_Folder* a = AddFolder(folders, "A", "/a");
    tag_Folder* b = AddFolder(folders, "B", "/b");
    // Owns the record throughout, so r stays valid after both listed folders have let it go.
    tag_Folder outside("Outside");
    CAudioDataRecord* r = CreateRecord("/a/r.wav", "r.wav", outside);
    EXPECT_EQ(FindRecordByPath(folders, "/a/r.wav"), nullptr) << "a folder outside the list is not searched";

    AttachRecord(*a, *r);
    AttachRecord(*b, *r);
    AttachRecord(*b, *r);
    EXPECT_EQ(FindRecordByPath(folders, "/a/r.wav"), r);

    DetachRecord(*r, *a);
    EXPECT_EQ(FindRecordByPath(folders, "/a/r.wav"), r);
    // B holds the record twice, so the path has to survive this detach and vanish with the next
    // one.
    DetachRecord(*r, *b);
    EXPECT_EQ(FindRecordByPath(folders, "/a/r.wav"), r);
    DetachRecord(*r, *b);
    EXPECT_EQ(FindRecordByPath(folders, "/a/r.wav"), nullptr);
    EXPECT_TRUE(r->IsAlive()) << "still held by the folder outside the list";

    // Detaching something that is not there must not unbalance the index.
    AttachRecord(*a, *r);
    DetachRecord(*r, *b);
    EXPECT_EQ(FindRecordByPath(folders, "/a/r.wav"), r);
}

// Thousands of records, so that the index's shards fill, grow, probe past
// each other and close the holes that leaving records make: after every
// step a lookup of each path gives what a walk through the folders gives.
TEST(FindRecordByPath, IndexAgreesWithAWalkThroughManyAttachesAndDetaches)
{
    FolderList folders;
    tag_Folder* a = AddFolder(folders, "A", "/a");
    tag_Folder* b = AddFolder(folders, "B", "/b");
    // Keeps all the records alive, so the raw pointers in the vector stay usable whatever the two
    // listed folders do.
    tag_Folder outside("Outside");
    std::vector<CAudioDataRecord*> records;
    // 3001 is prime and does not divide 7919, so the numbers are all different but out of order:
    // 0, 1917, 833 and so on. The name is the same for all of them because lookups use the path
    // alone.
    for (int i = 0; i < 3000; ++i)
        records.push_back(CreateRecord("/a/" + std::to_string(i * 7919 % 3001) + ".wav", "x.wav", outside));
    // The reference answer, found without the index: folders in list order, then records in folder
    // order, which is also the rule for paths held twice.
    auto walk = [&](const std::string& path) -> CAudioDataRecord* {
        for (const auto& f : folders)
            for (const RecordPtr& r : f->Records)
                if (r->Path == path) return r.get();
        return nullptr;
    };
    auto agree = [&](const char* step) {
        for (CAudioDataRecord* r : records)
            if (FindRecordByPath(folders, r->Path) != walk(r->Path)) {
                // Stops at the first difference, since one broken index could otherwise report
                // thousands of failures.
                ADD_FAILURE() << step << ": " << r->Path;
                return;
            }
    };

    // A fixed seed repeats the same steps in each run, so a failure can be reproduced. The
    // arithmetic is unsigned and wraps without undefined behaviour.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (CAudioDataRecord* r : records) AttachRecord(next() % 2 ? *a : *b, *r);
    agree("attached");
    for (int round = 0; round < 4; ++round) {
        for (CAudioDataRecord* r : records) {
            // No case checks first whether the folder holds the record: detaching an absent one
            // changes nothing, and attaching a present one adds a further entry.
            switch (next() % 4) {
                case 0: DetachRecord(*r, *a); break;
                case 1: DetachRecord(*r, *b); break;
                case 2: AttachRecord(*b, *r); break;
                default: break;
            }
        }
        agree("a round of changes");
    }
    // A path shared by two records: the first in list order wins.
    CAudioDataRecord* twin = CreateRecord(records[5]->Path, "twin.wav", outside);
    AttachRecord(*a, *twin);
    // Makes sure that the older holder of the path is in the list too, whatever the rounds did to
    // it.
    AttachRecord(*b, *records[5]);
    agree("a path held twice");
    EXPECT_EQ(FindRecordByPath(folders, twin->Path), walk(twin->Path));
    for (CAudioDataRecord* r : records) {
        // A record may have several entries and each detach removes one, hence the loop. The twin
        // is not in the vector and so keeps its entry in a.
        while (std::find(a->Records.begin(), a->Records.end(), r->shared_from_this()) != a->Records.end())
            DetachRecord(*r, *a);
        while (std::find(b->Records.begin(), b->Records.end(), r->shared_from_this()) != b->Records.end())
            DetachRecord(*r, *b);
    }
    agree("all but the twin gone");
    EXPECT_EQ(FindRecordByPath(folders, twin->Path), twin);
}

TEST(FindRecordByPath, IndexFollowsClearAndDestroy)
{
    FolderList folders;
    tag_Folder* a = AddFolder(folders, "A", "/a");
    tag_Folder* b = AddFolder(folders, "B", "/b");
    CreateRecord("/a/1.wav", "1.wav", *a);
    CAudioDataRecord* inBoth = CreateRecord("/a/2.wav", "2.wav", *a);
    AttachRecord(*b, *inBoth);
    CreateRecord("/b/3.wav", "3.wav", *b);

    ClearFolder(*a);
    EXPECT_EQ(FindRecordByPath(folders, "/a/1.wav"), nullptr);
    // The entry in b still carries this path, so clearing a may take away only a's share of it.
    EXPECT_EQ(FindRecordByPath(folders, "/a/2.wav"), inBoth);

    // Destroy frees the folder, so b must not be used from here on.
    EXPECT_TRUE(folders.Destroy(b));
    EXPECT_EQ(folders.size(), 1u);
    EXPECT_EQ(FindRecordByPath(folders, "/a/2.wav"), nullptr);
    EXPECT_EQ(FindRecordByPath(folders, "/b/3.wav"), nullptr);

    // A path that was dropped can be made again and is then found as the new record.
    CAudioDataRecord* again = CreateRecord("/b/3.wav", "3.wav", *a);
    EXPECT_EQ(FindRecordByPath(folders, "/b/3.wav"), again);
    EXPECT_EQ(again->Comment, "");

    folders.DestroyAll();
    EXPECT_TRUE(folders.empty());
    EXPECT_EQ(FindRecordByPath(folders, "/b/3.wav"), nullptr);
}

TEST(FindRecordByPath, FolderFilledBeforeItJoinsAListIsIndexed)
{
    auto folder = std::make_unique<tag_Folder>("Built", "/built");
    // The folder belongs to no list yet, so no index learns of this record until Append takes the
    // folder over.
    CAudioDataRecord* r = CreateRecord("/built/x.wav", "x.wav", *folder);

    FolderList folders;
    tag_Folder* f = folders.Append(std::move(folder));
    EXPECT_EQ(f->List(), &folders);
    EXPECT_TRUE(folders.Contains(f));
    EXPECT_EQ(FindRecordByPath(folders, "/built/x.wav"), r);

    // Detaching must reach the index of the list that the folder joined later.
    DetachRecord(*r, *f);
    EXPECT_EQ(FindRecordByPath(folders, "/built/x.wav"), nullptr);
}

TEST(FindRecordByPath, RecordInTwoListsIsFoundInEachUntilItLeavesIt)
{
    FolderList scanned;
    FolderList collections;
    tag_Folder* folder = AddFolder(scanned, "Scan", "/s");
    tag_Folder* collection = AddFolder(collections, "Coll");
    CAudioDataRecord* r = CreateRecord("/s/r.wav", "r.wav", *folder);
    AttachRecord(*collection, *r);
    const auto watch = Watch(r);

    // A rescan destroys the scanned folders; the collection keeps the record.
    scanned.DestroyAll();
    EXPECT_EQ(FindRecordByPath(scanned, "/s/r.wav"), nullptr);
    ASSERT_EQ(FindRecordByPath(collections, "/s/r.wav"), r);
    EXPECT_FALSE(watch.expired());

    // The next scan finds it by path and attaches it instead of making another.
    tag_Folder* rescanned = AddFolder(scanned, "Scan", "/s");
    AttachRecord(*rescanned, *FindRecordByPath(collections, "/s/r.wav"));
    EXPECT_EQ(FindRecordByPath(scanned, "/s/r.wav"), r);

    // Now the collection is the one to go, and the rescanned folder's link alone keeps the record.
    EXPECT_TRUE(collections.Destroy(collection));
    EXPECT_EQ(FindRecordByPath(collections, "/s/r.wav"), nullptr);
    EXPECT_EQ(FindRecordByPath(scanned, "/s/r.wav"), r);
    EXPECT_FALSE(watch.expired());

    scanned.DestroyAll();
    EXPECT_TRUE(watch.expired());
}

TEST(FindRecordByPath, GoneRecordHeldElsewhereIsNotFound)
{
    FolderList folders;
    tag_Folder* f = AddFolder(folders, "F", "/f");
    // Holding a RecordPtr keeps the memory but not the index entry, so the lookup cannot return a
    // record that no folder links to.
    RecordPtr held = CreateRecord("/f/a.wav", "a.wav", *f)->shared_from_this();
    DetachRecord(*held, *f);
    EXPECT_FALSE(held->IsAlive());
    EXPECT_EQ(FindRecordByPath(folders, "/f/a.wav"), nullptr);
}

TEST(FolderList, DestroyAllCanHandItsMemoryToTheCaller)
{
    FolderList folders, collections;
    tag_Folder* scanned = AddFolder(folders, "/lib", "/lib");
    tag_Folder* collection = AddFolder(collections, "Default Collection");
    CAudioDataRecord* shared = CreateRecord("/lib/a.wav", "a.wav", *scanned);
    AttachRecord(*collection, *shared);
    // Four records cover the possible holders: a collection in the other list, nobody else, a bare
    // RecordPtr, and a folder outside both lists.
    const auto alone = Watch(CreateRecord("/lib/b.wav", "b.wav", *scanned));
    // Held on by a picture worker, and by a folder of no list named here.
    const RecordPtr kept = CreateRecord("/lib/c.wav", "c.wav", *scanned)->shared_from_this();
    tag_Folder loose("loose");
    CAudioDataRecord* elsewhere = CreateRecord("/lib/d.wav", "d.wav", *scanned);
    AttachRecord(loose, *elsewhere);

    std::unique_ptr<ReleasedFolders> bundle;
    // The callback receives ownership of what was released. Moving it into bundle delays the
    // freeing, so the state between unlinking and freeing can be inspected.
    folders.DestroyAll([&](std::unique_ptr<ReleasedFolders> garbage) { bundle = std::move(garbage); }, &collections);

    // Unlinked at once: gone for the model, found by no lookup...
    EXPECT_TRUE(folders.empty());
    EXPECT_EQ(FindRecordByPath(folders, "/lib/b.wav"), nullptr);
    EXPECT_EQ(FindRecordByPath(folders, "/lib/a.wav"), nullptr);
    // Not alive, yet still in memory: the bundle is what holds it now.
    ASSERT_FALSE(alone.expired());
    EXPECT_FALSE(alone.lock()->IsAlive());
    // ...while a record a collection holds lives on, linked to it alone.
    EXPECT_EQ(FindRecordByPath(collections, "/lib/a.wav"), shared);
    EXPECT_EQ(shared->Containers, std::vector<tag_Folder*>{collection});
    EXPECT_FALSE(kept->IsAlive());
    EXPECT_TRUE(elsewhere->IsAlive());

    // The memory goes with the bundle, wherever that is dropped.
    ASSERT_NE(bundle, nullptr);
    // Frees the released memory at a moment the caller picks. The records with other holders are
    // read afterwards to show that they were not freed along with it.
    bundle.reset();
    EXPECT_TRUE(alone.expired());
    EXPECT_EQ(shared->Path, "/lib/a.wav");
    // No record names a freed folder: the links went with the bundle.
    EXPECT_TRUE(kept->Containers.empty());
    EXPECT_FALSE(kept->IsAlive());
    EXPECT_EQ(elsewhere->Containers, std::vector<tag_Folder*>{&loose});

    // The list works as before afterwards.
    tag_Folder* again = AddFolder(folders, "/lib", "/lib");
    AttachRecord(*again, *shared);
    EXPECT_EQ(FindRecordByPath(folders, "/lib/a.wav"), shared);
}

TEST(FolderList, DestroyRefusesAFolderOfAnotherList)
{
    FolderList mine;
    FolderList theirs;
    tag_Folder* own = AddFolder(mine, "Mine");
    tag_Folder* foreign = AddFolder(theirs, "Theirs");
    CreateRecord("/t.wav", "t.wav", *foreign);

    // Destroy acts only on the list's own folders and reports anything else, null included, with
    // false. The foreign folder must keep its record and its own list's index entry.
    EXPECT_FALSE(mine.Destroy(foreign));
    EXPECT_FALSE(mine.Destroy(nullptr));
    EXPECT_FALSE(mine.Contains(foreign));
    EXPECT_EQ(theirs.size(), 1u);
    EXPECT_EQ(foreign->Records.size(), 1u);
    EXPECT_EQ(FindRecordByPath(theirs, "/t.wav"), foreign->Records[0].get());
    EXPECT_TRUE(mine.Destroy(own));
    EXPECT_TRUE(mine.empty());
}

}  // namespace
}  // namespace wavoria
