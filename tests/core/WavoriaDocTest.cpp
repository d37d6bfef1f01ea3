/*
 * Exercises the document that owns the named collections: creating, deleting and renaming them,
 * changing their records, asking before close, and telling listeners about edits. The tests act on
 * a document directly and then compare collection names, record paths, the modified flag and the
 * changes a subscriber collected. Records are shared: collections and scanned folders hold them
 * together, so many tests put one in both and check which holder keeps it alive. OnNewDocument
 * leaves the document unmodified with one default collection, which is why the first collection
 * added by a test stands at index 1.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/WavoriaDoc.h"

namespace wavoria {
namespace {

// Answers the close question with a fixed answer and records what was asked.
class FakeSaveHost : public ISaveChangesHost {
public:
    // The answer is fixed for the life of the host, so two closes with the same host get the same
    // reply. Tests rely on this to tell a second question apart from a close that passed without
    // one.
    explicit FakeSaveHost(MessageAnswer answer) : answer_(answer) {}

    MessageAnswer AskSaveChanges(const std::string& question) override
    {
        questions.push_back(question);
        return answer_;
    }
    void RunSaveCollections() override
    {
        ++saves;
        // Calling an empty std::function throws std::bad_function_call, so a test that leaves
        // onSave unset gets a save that is counted but changes nothing.
        if (onSave) onSave();
    }

    std::vector<std::string> questions;
    int saves = 0;
    std::function<void()> onSave;  // what the "Safe Collections" command does to the document

private:
    MessageAnswer answer_;
};

// Copies the names in document order and keeps duplicates, so one comparison checks the number of
// collections, their order and their names.
std::vector<std::string> Names(const CWavoriaDoc& doc)
{
    std::vector<std::string> names;
    for (const auto& c : doc.Collections) names.push_back(c->Name);
    return names;
}

TEST(WavoriaDoc, NewDocumentHasTitleOneEmptyDefaultCollectionAndIsUnmodified)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    EXPECT_EQ(doc.GetTitle(), "Browse Your Samples");
    // ASSERT rather than EXPECT: front() below needs a collection to be there, so the test must
    // stop here if the list is empty.
    ASSERT_EQ(Names(doc), std::vector<std::string>{"Default Collection"});
    const tag_Folder* c = doc.Collections.front();
    EXPECT_TRUE(c->Path.empty());
    EXPECT_TRUE(c->Records.empty());
    EXPECT_EQ(c->DisplayCount, 0);
    EXPECT_EQ(c->IsShown, 0);
    EXPECT_FALSE(doc.IsModified());

    // Closing at once asks nothing.
    FakeSaveHost host(MessageAnswer::Cancel);
    EXPECT_TRUE(doc.SaveModified(host));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.saves, 0);
}

TEST(WavoriaDoc, AddCollectionAppendsAnEmptyCollectionAndSetsModified)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    // Both returned pointers are used after later additions, so a collection must keep its address
    // while the list grows.
    tag_Folder* drums = doc.AddCollection("Drums");
    tag_Folder* again = doc.AddCollection("Drums");  // names need not be unique

    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Default Collection", "Drums", "Drums"}));
    EXPECT_NE(drums, again);
    EXPECT_EQ(doc.Collections[1], drums);
    EXPECT_EQ(doc.Collections[2], again);
    EXPECT_TRUE(drums->Path.empty());
    EXPECT_TRUE(drums->Records.empty());
    EXPECT_TRUE(doc.Collections.Contains(drums));
}

TEST(WavoriaDoc, DeletingACollectionMarksTheDocumentRemovingAllLeavesTheFlag)
{
    // Both starting states are tried because a flag that was already set would hide whether
    // deleting sets it, and a clear one would hide whether removing all clears it.
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "modified" : "unmodified");
        CWavoriaDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.AddCollection("A");
        doc.AddCollection("B");
        doc.SetModifiedFlag(modified);

        EXPECT_TRUE(doc.DeleteCollection(doc.Collections[1]));
        EXPECT_EQ(Names(doc), (std::vector<std::string>{"Default Collection", "B"}));
        EXPECT_TRUE(doc.IsModified()) << "the saved file would lose the collection";

        // The deletion above has just set the flag, so the starting value is put back before the
        // second half is measured.
        doc.SetModifiedFlag(modified);
        doc.RemoveAllCollections();  // what follows (a file read, a new document) decides
        EXPECT_TRUE(doc.Collections.empty());
        EXPECT_EQ(doc.IsModified(), modified);
    }
}

TEST(WavoriaDoc, DeleteCollectionIgnoresACollectionThatIsNotInTheDocument)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CWavoriaDoc other;
    // This document never ran OnNewDocument, so it has no default collection and Foreign is its
    // only one.
    tag_Folder* foreign = other.AddCollection("Foreign");
    tag_Folder loose("Loose");

    EXPECT_FALSE(doc.DeleteCollection(foreign));
    EXPECT_FALSE(doc.DeleteCollection(&loose));
    EXPECT_FALSE(doc.DeleteCollection(nullptr));
    // Renaming follows the same rule as deleting: a collection of another document is refused, its
    // name stays, and neither document's list changes.
    EXPECT_FALSE(doc.RenameCollection(foreign, "Mine"));
    EXPECT_FALSE(doc.IsModified());

    EXPECT_EQ(Names(doc), std::vector<std::string>{"Default Collection"});
    EXPECT_EQ(Names(other), std::vector<std::string>{"Foreign"});
}

TEST(WavoriaDoc, DeletingACollectionDestroysOnlyTheRecordsNoFolderElseHolds)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    FolderList scanned;
    tag_Folder* folder = scanned.Append(std::make_unique<tag_Folder>("Loops", "/s/Loops"));
    tag_Folder* coll = doc.AddCollection("Picked");
    CAudioDataRecord* alsoScanned = CreateRecord("/s/Loops/l.wav", "l.wav", *folder);
    // The record now has two holders, the scanned folder and Picked. Deleting Picked must remove
    // only its own link, leaving one entry in Containers.
    AttachRecord(*coll, *alsoScanned);
    // A weak pointer watches the record without keeping it alive. A raw pointer could not be
    // tested once the record is gone, and a shared one would keep it from going.
    const std::weak_ptr<CAudioDataRecord> onlyHere = CreateRecord("/x/only.wav", "only.wav", *coll)->weak_from_this();
    const std::weak_ptr<CAudioDataRecord> scannedWatch = alsoScanned->weak_from_this();

    doc.DeleteCollection(coll);

    EXPECT_TRUE(onlyHere.expired());
    // The lines below read through the raw pointer alsoScanned, so the test must stop here if the
    // record was destroyed.
    ASSERT_FALSE(scannedWatch.expired());
    ASSERT_EQ(alsoScanned->Containers.size(), 1u);
    EXPECT_EQ(alsoScanned->Containers[0], folder);
    EXPECT_EQ(FindRecordByPath(doc.Collections, "/s/Loops/l.wav"), nullptr);
    EXPECT_EQ(FindRecordByPath(scanned, "/s/Loops/l.wav"), alsoScanned);
}

TEST(WavoriaDoc, RemoveAllAndDestructionReleaseTheCollectionsRecords)
{
    // Declared outside the inner block so that the scanned folder outlives the document and can
    // still hold its record when the collections are released.
    FolderList scanned;
    tag_Folder* folder = scanned.Append(std::make_unique<tag_Folder>("Pads", "/s/Pads"));
    CAudioDataRecord* kept = CreateRecord("/s/Pads/p.wav", "p.wav", *folder);
    std::weak_ptr<CAudioDataRecord> dropped;
    std::weak_ptr<CAudioDataRecord> droppedAtEnd;
    {
        CWavoriaDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        tag_Folder* a = doc.AddCollection("A");
        tag_Folder* b = doc.AddCollection("B");
        dropped = CreateRecord("/x/a.wav", "a.wav", *a)->weak_from_this();
        // The shared pointer from lock() lives only until the end of this statement, so afterwards
        // A and B are the record's only owners and removing both must destroy it.
        AttachRecord(*b, *dropped.lock());
        AttachRecord(*b, *kept);

        doc.RemoveAllCollections();
        EXPECT_TRUE(doc.Collections.empty());
        EXPECT_TRUE(dropped.expired());
        // The count falls from 2, Pads and B, to 1. A link left behind would point to a collection
        // that no longer exists.
        EXPECT_EQ(kept->Containers.size(), 1u);

        tag_Folder* c = doc.AddCollection("C");
        droppedAtEnd = CreateRecord("/x/c.wav", "c.wav", *c)->weak_from_this();
        AttachRecord(*c, *kept);
    }
    // No collection was removed by hand after C was filled, so it is the document's destructor
    // that must free this record and take C out of the containers of the kept one.
    EXPECT_TRUE(droppedAtEnd.expired());
    ASSERT_EQ(kept->Containers.size(), 1u);
    EXPECT_EQ(kept->Containers[0], folder);
}

TEST(WavoriaDoc, FindCollectionsHoldingListsEachHolderOnceInDocumentOrder)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    tag_Folder* a = doc.AddCollection("A");
    tag_Folder* b = doc.AddCollection("B");
    tag_Folder* c = doc.AddCollection("C");
    tag_Folder* d = doc.AddCollection("D");
    tag_Folder scanned("Scan", "/s");
    CAudioDataRecord* r = CreateRecord("/s/r.wav", "r.wav", scanned);
    CAudioDataRecord* other = CreateRecord("/s/o.wav", "o.wav", scanned);
    // Linked out of document order, and twice to C.
    AttachRecord(*d, *r);
    AttachRecord(*c, *r);
    // The record now has five links: the scanned folder, D, C twice and A. The result must still
    // be A, C, D, so neither the order of linking nor the double link may show through.
    AttachRecord(*c, *r);
    AttachRecord(*a, *r);
    AttachRecord(*b, *other);

    tag_Folder junk("junk");
    // The output starts with unrelated entries to prove that the call replaces the contents
    // instead of appending to them.
    std::vector<tag_Folder*> out{&junk, &junk};
    doc.FindCollectionsHolding(*r, out);
    EXPECT_EQ(out, (std::vector<tag_Folder*>{a, c, d}));

    // The scanned folder is not a collection; a record held by none gives none.
    CAudioDataRecord* lonely = CreateRecord("/s/lonely.wav", "lonely.wav", scanned);
    doc.FindCollectionsHolding(*lonely, out);
    EXPECT_TRUE(out.empty());

    // After detaching, the collection is no longer listed.
    DetachRecord(*r, *c);
    doc.FindCollectionsHolding(*r, out);
    // One detach takes away one of the two links to C, so C still counts as a holder. It leaves
    // the list only after the second detach.
    EXPECT_EQ(out, (std::vector<tag_Folder*>{a, c, d}));
    DetachRecord(*r, *c);
    doc.FindCollectionsHolding(*r, out);
    EXPECT_EQ(out, (std::vector<tag_Folder*>{a, d}));
}

// ---- the question when the document closes -----------------------------------------

struct CloseCase {
    const char* label;
    MessageAnswer answer;
    // What SaveModified returns. It is false for Yes as well as for Cancel: Yes starts the save
    // command but does not let this close go through.
    bool mayClose;
    int saves;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct, so it has to stay in the namespace of CloseCase.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.label;
}

class SaveModifiedTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(SaveModifiedTest, ModifiedDocumentAsksAndFollowsTheAnswer)
{
    const CloseCase& tc = GetParam();
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.AddCollection("New");
    ASSERT_TRUE(doc.IsModified());

    FakeSaveHost host(tc.answer);
    EXPECT_EQ(doc.SaveModified(host), tc.mayClose);
    EXPECT_EQ(host.questions, std::vector<std::string>{"Save changes to Database?"});
    EXPECT_EQ(host.saves, tc.saves);
    EXPECT_EQ(doc.Collections.size(), 2u) << "the question never changes the collections";
}

// The last argument turns the label into part of the test name, so labels must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, SaveModifiedTest,
                         ::testing::Values(CloseCase{"No", MessageAnswer::No, true, 0},
                                           CloseCase{"Cancel", MessageAnswer::Cancel, false, 0},
                                           CloseCase{"Yes", MessageAnswer::Yes, false, 1}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.label; });

TEST(WavoriaDoc, AfterYesASuccessfulSaveLetsTheNextCloseThroughWithoutAsking)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.AddCollection("New");

    FakeSaveHost host(MessageAnswer::Yes);
    // The lambda refers to the local document, which is declared before the host and so outlives
    // it.
    host.onSave = [&doc] { doc.SetModifiedFlag(false); };  // the user picked a file and it was written
    // Even a save that succeeds returns false here. The second call passes because the flag is now
    // clear, with no further question.
    EXPECT_FALSE(doc.SaveModified(host));
    EXPECT_TRUE(doc.SaveModified(host));
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.saves, 1);
}

TEST(WavoriaDoc, AfterYesACancelledSaveDialogAsksAgain)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.AddCollection("New");

    FakeSaveHost host(MessageAnswer::Yes);  // the save dialog is cancelled: nothing changes
    EXPECT_FALSE(doc.SaveModified(host));
    EXPECT_FALSE(doc.SaveModified(host));
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.saves, 2);
    EXPECT_TRUE(doc.IsModified());
}

// ---- edits: the modified mark and what the views hear ----------------------------

// A library of three scanned records, each held by the scanned folder; "held"
// is in the collection Kit too.
struct EditFixture {
    // The order matters: the setup itself adds a collection and so sets the flag. Clearing it and
    // subscribing come last, so a test starts unmodified with nothing heard.
    EditFixture()
    {
        doc.OnNewDocument();
        kit = doc.AddCollection("Kit");
        held = CreateRecord("/lib/held.wav", "held.wav", *scan);
        loose = CreateRecord("/lib/loose.wav", "loose.wav", *scan);
        other = CreateRecord("/lib/other.wav", "other.wav", *scan);
        AttachRecord(*kit, *held);
        doc.SetModifiedFlag(false);
        // The callback keeps the address of this fixture, so a fixture must not be copied or moved
        // once it is built.
        subscription = doc.Changes().Subscribe([this](const DocumentChange& c) { heard.push_back(c); });
    }
    std::vector<std::string> Members() const
    {
        std::vector<std::string> names;
        for (const RecordPtr& r : kit->Records) names.push_back(r->Name);
        return names;
    }

    CWavoriaDoc doc;
    FolderList scanned;
    // This initializer runs before the constructor body and uses scanned, so it must stay declared
    // after it.
    tag_Folder* scan = scanned.Append(std::make_unique<tag_Folder>("lib", "/lib"));
    tag_Folder* kit = nullptr;
    CAudioDataRecord* held = nullptr;
    CAudioDataRecord* loose = nullptr;
    CAudioDataRecord* other = nullptr;
    std::vector<DocumentChange> heard;
    // Declared last and therefore destroyed first, so the subscription ends while the list it
    // writes to and the document still exist.
    CWavoriaDoc::ChangeListeners::Subscription subscription;
};

TEST(WavoriaDoc, EveryEditTheCollectionFileKeepsMarksTheDocumentAndIsAnnounced)
{
    using Kind = DocumentChange::Kind;
    using M = CWavoriaDoc::Members;
    // Kit starts as held. StayInPlace with loose, held, other gives held, loose, other, since held
    // keeps its place. MoveToEnd with held, loose, held gives loose, held, because the later
    // mention of held moves it behind loose. An edit of several records is announced once, and one
    // that changes no membership is neither announced nor marked.
    const struct {
        const char* Case;
        std::function<void(EditFixture&)> Edit;
        bool Modified;
        std::vector<std::string> Members;  // Kit afterwards
        std::vector<Kind> Heard;
    } cases[] = {
        {"comment of a held record", [](EditFixture& f) { f.doc.SetComment(*f.held, "punchy"); }, true,
         {"held.wav"}, {Kind::Record}},
        {"colour of a held record", [](EditFixture& f) { f.doc.SetColor(*f.held, 0x112233); }, true, {"held.wav"},
         {Kind::Record}},
        {"comment of a record no collection holds", [](EditFixture& f) { f.doc.SetComment(*f.loose, "x"); },
         false, {"held.wav"}, {Kind::Record}},
        {"colour of a record no collection holds", [](EditFixture& f) { f.doc.SetColor(*f.loose, 0); }, false,
         {"held.wav"}, {Kind::Record}},
        {"dropped audios: new ones appended, members stay",
         [](EditFixture& f) { f.doc.AddToCollection(*f.kit, {f.loose, f.held, f.other}, M::StayInPlace); }, true,
         {"held.wav", "loose.wav", "other.wav"}, {Kind::Members}},
        {"dropped audios that are all members already",
         [](EditFixture& f) { f.doc.AddToCollection(*f.kit, {f.held}, M::StayInPlace); }, false, {"held.wav"}, {}},
        {"added audios: members move to the end",
         [](EditFixture& f) { f.doc.AddToCollection(*f.kit, {f.held, f.loose, f.held}, M::MoveToEnd); }, true,
         {"loose.wav", "held.wav"}, {Kind::Members}},
        {"removed audios", [](EditFixture& f) { f.doc.RemoveFromCollection(*f.kit, {f.held, f.loose}); }, true, {},
         {Kind::Members}},
        {"removing audios the collection does not hold",
         [](EditFixture& f) { f.doc.RemoveFromCollection(*f.kit, {f.loose}); }, false, {"held.wav"}, {}},
        {"a file deleted from disk", [](EditFixture& f) { f.doc.RemoveFromAllCollections(*f.held); }, true, {},
         {Kind::Members}},
        {"renamed collection", [](EditFixture& f) { f.doc.RenameCollection(f.kit, "Drums"); }, true, {"held.wav"},
         {Kind::CollectionRenamed}},
        {"new collection", [](EditFixture& f) { f.doc.AddCollection("Pads"); }, true, {"held.wav"},
         {Kind::CollectionAdded}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A new fixture for each case, so flag, members and heard changes come from that one edit
        // alone.
        EditFixture f;
        c.Edit(f);
        EXPECT_EQ(f.doc.IsModified(), c.Modified);
        EXPECT_EQ(f.Members(), c.Members);
        EXPECT_EQ(f.kit->DisplayCount, static_cast<int>(c.Members.size()));
        std::vector<Kind> heard;
        for (const DocumentChange& change : f.heard) heard.push_back(change.What);
        EXPECT_EQ(heard, c.Heard);
        // The scanned records stay whatever the collection did with them.
        for (const CAudioDataRecord* r : {f.held, f.loose, f.other}) EXPECT_TRUE(r->IsAlive());
    }
}

TEST(WavoriaDoc, ChangesNameTheirRecordOrCollection)
{
    EditFixture f;
    f.doc.SetComment(*f.loose, "hat");
    f.doc.AddToCollection(*f.kit, {f.loose}, CWavoriaDoc::Members::StayInPlace);
    tag_Folder* pads = f.doc.AddCollection("Pads");
    f.doc.DeleteCollection(pads);
    f.doc.RemoveAllCollections();
    ASSERT_EQ(f.heard.size(), 5u);
    EXPECT_EQ(f.heard[0].Record, f.loose);
    EXPECT_EQ(f.heard[1].Collection, f.kit);
    EXPECT_EQ(f.heard[2].Collection, pads);
    EXPECT_EQ(f.heard[3].What, DocumentChange::Kind::CollectionRemoved);
    // The collection was destroyed by the deletion, so the stored pointer may be compared but
    // never read through.
    EXPECT_EQ(f.heard[3].Collection, pads) << "by identity: it is gone";
    EXPECT_EQ(f.heard[4].What, DocumentChange::Kind::CollectionsReplaced);
}

TEST(WavoriaDoc, RemovingARecordsLastHolderDestroysIt)
{
    EditFixture f;
    tag_Folder* pads = f.doc.AddCollection("Pads");
    const std::weak_ptr<CAudioDataRecord> only = CreateRecord("/x/only.wav", "only.wav", *pads)->weak_from_this();
    // The temporary from lock() keeps the record alive until this call has returned, then lets go,
    // so the next line sees only what the collection did.
    EXPECT_TRUE(f.doc.RemoveFromCollection(*pads, {only.lock().get()}));
    EXPECT_TRUE(only.expired());
    EXPECT_TRUE(pads->Records.empty());
}

TEST(WavoriaDoc, AnEditListenerHearsTheNewValues)
{
    CWavoriaDoc doc;
    doc.OnNewDocument();
    CAudioDataRecord* record = CreateRecord("/lib/kick.wav", "kick.wav", *doc.Collections.front());
    std::vector<std::string> heard;
    // The subscription has to be kept in a variable, because its destruction ends the listening.
    auto first = doc.Changes().Subscribe([&](const DocumentChange& c) { heard.push_back("1:" + c.Record->Comment); });
    auto second = doc.Changes().Subscribe(
        [&](const DocumentChange& c) { heard.push_back("2:" + std::to_string(c.Record->Color)); });

    doc.SetComment(*record, "punchy");
    doc.SetColor(*record, 0x00336699);
    EXPECT_EQ(record->Comment, "punchy");
    EXPECT_EQ(record->Color, 0x00336699);
    // Listeners are called in the order they subscribed. The first edit leaves the colour at its
    // initial -1; the second sends the comment again with 0x00336699, which is 3368601 in decimal.
    EXPECT_EQ(heard, (std::vector<std::string>{"1:punchy", "2:-1", "1:punchy", "2:3368601"}));

    // A cancelled subscription hears nothing more; the other goes on.
    heard.clear();
    first.Cancel();
    doc.SetComment(*record, "dull");
    EXPECT_EQ(heard, std::vector<std::string>{"2:3368601"});
}

TEST(WavoriaDoc, SubscriptionsAndTheDocumentMayGoInEitherOrder)
{
    int calls = 0;
    CWavoriaDoc::ChangeListeners::Subscription outlives;
    {
        CWavoriaDoc doc;
        outlives = doc.Changes().Subscribe([&](const DocumentChange&) { ++calls; });
        {
            // Adds 100 so that a call after this block has ended would show up as 101 instead of
            // 1.
            auto shortLived = doc.Changes().Subscribe([&](const DocumentChange&) { calls += 100; });
        }
        tag_Folder folder{"f"};
        doc.SetComment(*CreateRecord("/a.wav", "a.wav", folder), "x");
        EXPECT_EQ(calls, 1);
    }
    outlives.Cancel();  // the document is gone: nothing to take it from
    outlives = {};
    EXPECT_EQ(calls, 1);
}

TEST(WavoriaDoc, RelinkPutsTheMovedFileWhereTheOldOneStoodInEveryCollection)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    tag_Folder* first = doc.AddCollection("first");
    tag_Folder* both = doc.AddCollection("both");
    tag_Folder scanned("lib", "/lib");
    CAudioDataRecord* a = CreateRecord("/lib/a.wav", "a.wav", scanned);
    CAudioDataRecord* old = CreateRecord("/old/kick.wav", "kick.wav", *first);
    CAudioDataRecord* b = CreateRecord("/lib/b.wav", "b.wav", scanned);
    CAudioDataRecord* moved = CreateRecord("/new/kick.wav", "kick.wav", scanned);
    doc.AddToCollection(*first, {a}, CWavoriaDoc::Members::StayInPlace);  // a after old
    // Rotates the list directly, without the document, to bring the old record to the middle.
    // Replacing it at either end could not be told from a plain prepend or append.
    std::rotate(first->Records.begin(), first->Records.begin() + 1, first->Records.end());  // a, old
    doc.AddToCollection(*first, {b}, CWavoriaDoc::Members::StayInPlace);                   // a, old, b
    doc.AddToCollection(*both, {moved, old}, CWavoriaDoc::Members::StayInPlace);
    doc.SetModifiedFlag(false);
    // Only the two collections hold the old record, so Relink takes away its last holders. This
    // pointer keeps the object valid for the calls below, although IsAlive is then false.
    const RecordPtr keepOld = old->shared_from_this();

    EXPECT_TRUE(doc.Relink(*old, *moved));
    auto names = [](const tag_Folder& f) {
        std::vector<std::string> paths;
        for (const RecordPtr& r : f.Records) paths.push_back(r->Path);
        return paths;
    };
    EXPECT_EQ(names(*first), (std::vector<std::string>{"/lib/a.wav", "/new/kick.wav", "/lib/b.wav"}));
    EXPECT_EQ(names(*both), std::vector<std::string>{"/new/kick.wav"}) << "held already: kept where it was";
    EXPECT_EQ(first->DisplayCount, 3);
    EXPECT_FALSE(old->IsAlive());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.Relink(*old, *moved)) << "nothing holds it any more";
}

}  // namespace
}  // namespace wavoria
