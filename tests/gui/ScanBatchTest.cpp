// Scans whose reports come in many batches, folders with many siblings, and
// rescans that start while the previous scan is still being freed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "browse/LeftView.h"
#include "core/WavoriaDoc.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/gui/WalkGate.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::ListingOrder;
using test::TempDir;
using test::WalkGate;

// The number is padded to four digits, so Numbered("s", 7) gives "s0007" and names up to 9999 sort
// as text in numeric order. snprintf cuts anything beyond 31 characters.
std::string Numbered(const char* stem, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d", stem, i);
    return name;
}

// Compares whole paths, so callers build them just as the scan does, as root + "/" + name. The
// result is null without a match, and otherwise borrowed from the list: look it up again after a
// rescan.
const tag_Folder* FolderAt(const FolderList& folders, const std::string& path)
{
    for (const auto& f : folders)
        if (f->Path == path) return f.get();
    return nullptr;
}

// Keeps the order of the records, so comparing the result with a listing checks their order as
// well as which ones are there.
std::vector<std::string> RecordNames(const tag_Folder& folder)
{
    std::vector<std::string> names;
    for (const RecordPtr& r : folder.Records) names.push_back(r->Name);
    return names;
}

class ScanBatchTest : public ::testing::Test {
protected:
    // The settings are cleared before the document and the frame are made, so that neither starts
    // from what an earlier test left. If the assertion fails, gtest skips the test body, which
    // would otherwise use a null frame.
    void SetUp() override
    {
        test::ClearUserSettings();
        ASSERT_TRUE(doc.OnNewDocument());
        frame = std::make_unique<CMainFrame>(doc, services.Get());
        frame->show();
    }

    // root/big holds count empty WAV files, root/next two more.
    void MakeBigFolder(int count)
    {
        for (int i = 0; i < count; ++i) dir.WriteFile("lib/big/" + Numbered("s", i) + ".wav", "");
        dir.WriteFile("lib/next/x.wav", "");
        dir.WriteFile("lib/next/y.wav", "");
        // Scan() and the tests read root, so the folders have to be made before a scan is started.
        root = dir.Sub("lib");
    }

    // Returns once no scan is running. ASSERT_TRUE returns from the function it stands in, which
    // is why this helper returns void.
    void Scan()
    {
        frame->StartScan(root);
        ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    }

    TempDir dir;
    std::string root;
    // The frame is built from doc and services and is declared after them: members are destroyed
    // in reverse order, so the frame goes while both still exist.
    CWavoriaDoc doc;
    test::FakeServices services;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(ScanBatchTest, ReportsKeepWalkOrderAcrossBatchesAndIdleSpells)
{
    // Far more files than one take: the GUI thread handles them in several
    // rounds, goes idle while the walk is held, and is woken again.
    MakeBigFolder(1500);
    // The order of a directory listing depends on the file system, so either folder may come
    // first. The test asks for the order and derives its expectations from it.
    const std::vector<std::string> subfolders = ListingOrder(root);
    ASSERT_EQ(subfolders.size(), 2u);
    // The gate is set before the scan starts and on the second folder, so the first can be
    // reported in full while the walk stands still.
    WalkGate gate(frame->Scanner(), root + "/" + subfolders[1]);
    frame->StartScan(root);
    ASSERT_TRUE(test::WaitUntil([&] { return gate.Paused(); }));
    const std::string first = root + "/" + subfolders[0];
    const std::size_t firstCount = subfolders[0] == "big" ? 1500 : 2;
    // The folder may not be in the list yet, so each try looks it up anew and checks for null.
    // Reaching the full count here shows that reports arrive without the walk moving on.
    ASSERT_TRUE(test::WaitUntil([&] {
        const tag_Folder* f = FolderAt(frame->Folders(), first);
        return f && f->Records.size() == firstCount;
    }));
    gate.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));

    for (const char* name : {"big", "next"}) {
        const tag_Folder* folder = FolderAt(frame->Folders(), root + "/" + name);
        ASSERT_NE(folder, nullptr) << name;
        EXPECT_EQ(RecordNames(*folder), ListingOrder(root + "/" + name)) << name;
    }
    QTreeWidgetItem* top = frame->GetFolderTree()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(top->child(i)->text(0).toStdString(), subfolders[i] + (subfolders[i] == "big" ? " (1500)" : " (2)"));
}

TEST_F(ScanBatchTest, ACancelWhileReportsWaitKeepsEveryReportMadeBeforeIt)
{
    // The walk is held after the big folder's files are queued; the cancel
    // comes while they wait or are being taken, and stops the walk before
    // the next folder only.
    MakeBigFolder(1200);
    // This subfolder gives the gate a place to hold the walk that lies inside the big folder.
    dir.WriteFile("lib/big/deeper/z.wav", "");
    WalkGate gate(frame->Scanner(), root + "/big/deeper");
    frame->StartScan(root);
    ASSERT_TRUE(test::WaitUntil([&] { return gate.Paused(); }));
    // Cancelled before the gate opens: the other way round, the walk could reach z.wav before it
    // learned of the cancel.
    frame->Scanner().Cancel();
    gate.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));

    const tag_Folder* big = FolderAt(frame->Folders(), root + "/big");
    ASSERT_NE(big, nullptr);
    // The listing names the subfolder too, while Records holds files only, so "deeper" is taken
    // out before the comparison.
    std::vector<std::string> wavs = ListingOrder(root + "/big");
    wavs.erase(std::remove(wavs.begin(), wavs.end(), "deeper"), wavs.end());
    EXPECT_EQ(RecordNames(*big), wavs);
    const tag_Folder* deeper = FolderAt(frame->Folders(), root + "/big/deeper");
    // The folder itself was reported before the walk stopped; only its file is missing.
    ASSERT_NE(deeper, nullptr);
    EXPECT_TRUE(deeper->Records.empty());
    EXPECT_TRUE(frame->isEnabled());
}

TEST_F(ScanBatchTest, ManySiblingFoldersAreEachCountedOnce)
{
    // 400 siblings with 0, 1 or 2 files each, one of them with a child.
    for (int i = 0; i < 400; ++i) {
        const std::string sub = "lib/" + Numbered("d", i);
        // Every third folder gets no file, so it has to be made explicitly to exist at all.
        dir.MakeDir(sub);
        for (int k = 0; k < i % 3; ++k) dir.WriteFile(sub + "/" + Numbered("f", k) + ".wav", "");
    }
    // 200 % 3 is 2, so d0200 has two files of its own. Its label must stay "d0200 (2)", as the
    // file in the subfolder counts for "inner" alone.
    dir.WriteFile("lib/d0200/inner/a.wav", "");
    root = dir.Sub("lib");
    Scan();

    QTreeWidgetItem* top = frame->GetFolderTree()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 400);
    for (int i = 0; i < top->childCount(); ++i) {
        const tag_Folder* folder = CLeftView::FolderOf(top->child(i));
        ASSERT_NE(folder, nullptr);
        // The items come in listing order, so the expected count is taken from the name and not
        // from i: "d0200" gives 200, and 200 % 3 gives 2.
        const int number = std::stoi(folder->Name.substr(1));
        EXPECT_EQ(top->child(i)->text(0).toStdString(), folder->Name + " (" + std::to_string(number % 3) + ")");
    }
    QTreeWidgetItem* d200 = nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (CLeftView::FolderOf(top->child(i))->Name == "d0200") d200 = top->child(i);
    ASSERT_NE(d200, nullptr);
    ASSERT_EQ(d200->childCount(), 1);
    EXPECT_EQ(d200->child(0)->text(0), QStringLiteral("inner (1)"));
}

TEST(FolderLabels, UpdatingFromASiblingLabelsItAndTheFollowingOnesWithTheirDescendants)
{
    FolderList folders;
    CLeftView tree;
    QTreeWidgetItem* top = tree.InsertFolderItem(nullptr, folders.Append(std::make_unique<tag_Folder>("top", "/t")));
    std::vector<QTreeWidgetItem*> children;
    for (int i = 0; i < 6; ++i) {
        tag_Folder* f = folders.Append(std::make_unique<tag_Folder>(Numbered("c", i), "/t/" + Numbered("c", i)));
        // Folder c0003 gets three records and so on, so that each label has a different count and
        // a mix-up between siblings would show.
        for (int k = 0; k < i; ++k) CreateRecord(f->Path + "/" + Numbered("a", k), Numbered("a", k), *f);
        children.push_back(tree.InsertFolderItem(top, f));
    }
    QTreeWidgetItem* grandchild =
        tree.InsertFolderItem(children[4], folders.Append(std::make_unique<tag_Folder>("g", "/t/c0004/g")));

    // Starting at c0003, this must label c0003 to c0005 and the grandchild below c0004. The parent
    // and c0000 to c0002 keep the bare names they were inserted with.
    tree.UpdateFolderLabels(children[3]);
    EXPECT_EQ(top->text(0), QStringLiteral("top"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(children[i]->text(0).toStdString(), Numbered("c", i)) << i;
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(children[i]->text(0).toStdString(), Numbered("c", i) + " (" + std::to_string(i) + ")") << i;
    // A folder without records shows a zero, which also tells a label that was updated from one
    // that was not.
    EXPECT_EQ(grandchild->text(0), QStringLiteral("g (0)"));
}

TEST_F(ScanBatchTest, ARescanStartsWhileTheOldScanIsStillBeingFreed)
{
    MakeBigFolder(3000);
    Scan();
    // A collection holds one record of the old scan.
    tag_Folder* collection = doc.Collections.front();
    const tag_Folder* big = FolderAt(frame->Folders(), root + "/big");
    ASSERT_NE(big, nullptr);
    // The same record now has two containers, the scanned folder and the collection, so it
    // outlives the release of the old scan.
    CAudioDataRecord* kept = AttachRecord(*collection, *big->Records[10]);
    kept->Comment = "keep me";
    // A weak pointer shows when the record is freed without keeping it alive. The path is copied
    // because the record will be gone when it is needed.
    const std::weak_ptr<CAudioDataRecord> dropped = big->Records[20];
    const std::string droppedPath = big->Records[20]->Path;

    // From here on big points into the released scan and must not be used. No wait stands between
    // this call and the checks below, so they see the state before the freeing.
    frame->StartScan(root);
    // Nothing freed yet, but already gone for the model.
    ASSERT_TRUE(frame->Scan().Releasing());
    ASSERT_FALSE(dropped.expired());
    EXPECT_FALSE(dropped.lock()->IsAlive());
    EXPECT_EQ(kept->Containers, std::vector<tag_Folder*>{collection});

    // The new scan and the freeing of the old one may end in either order, so both are waited for.
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0 && !frame->Scan().Releasing(); }));
    EXPECT_TRUE(dropped.expired());
    // The new scan found the collection's record again and made the others anew.
    const tag_Folder* again = FolderAt(frame->Folders(), root + "/big");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Records.size(), 3000u);
    // Compares pointers: the record is the same object, not an equal one, which is why its comment
    // survives. Its two containers are the collection and the new folder.
    EXPECT_EQ(FindRecordByPath(frame->Folders(), kept->Path), kept);
    EXPECT_EQ(kept->Comment, "keep me");
    EXPECT_EQ(kept->Containers.size(), 2u);
    CAudioDataRecord* remade = FindRecordByPath(frame->Folders(), droppedPath);
    ASSERT_NE(remade, nullptr);
    EXPECT_TRUE(remade->IsAlive());
}

TEST(RecordReleaserTest, FreesInLaterPassesOldestFirstAndAllAtOnceOrAheadWhenAsked)
{
    // Two scans' worth of folders handed over one after the other.
    std::vector<std::weak_ptr<CAudioDataRecord>> first, second;
    // Builds a folder of 5000 records, notes each in watch and returns what DestroyAll hands over.
    // The local list ends here, so the records live on only through the returned object.
    auto release = [](std::vector<std::weak_ptr<CAudioDataRecord>>& watch) {
        FolderList scan;
        tag_Folder* f = scan.Append(std::make_unique<tag_Folder>("f", "/f"));
        for (int i = 0; i < 5000; ++i)
            watch.push_back(CreateRecord("/f/" + Numbered("a", i), "a", *f)->shared_from_this());
        std::unique_ptr<ReleasedFolders> garbage;
        scan.DestroyAll([&](std::unique_ptr<ReleasedFolders> g) { garbage = std::move(g); });
        return garbage;
    };
    auto expiredCount = [](const std::vector<std::weak_ptr<CAudioDataRecord>>& watch) {
        return std::count_if(watch.begin(), watch.end(), [](const auto& w) { return w.expired(); });
    };

    RecordReleaser releaser;
    releaser.Release(release(first));
    releaser.Release(release(second));
    EXPECT_TRUE(releaser.Pending());
    EXPECT_EQ(expiredCount(first), 0);
    // The wait also ends as soon as a record of the second batch is freed, so a wrong order fails
    // the next check instead of passing unseen.
    ASSERT_TRUE(test::WaitUntil([&] { return expiredCount(first) == 5000 || expiredCount(second) > 0; }));
    EXPECT_EQ(expiredCount(first), 5000);  // the older batch goes first
    ASSERT_TRUE(test::WaitUntil([&] { return !releaser.Pending(); }));
    EXPECT_EQ(expiredCount(second), 5000);

    std::vector<std::weak_ptr<CAudioDataRecord>> third;
    releaser.Release(release(third));
    releaser.Wait();
    EXPECT_FALSE(releaser.Pending());
    EXPECT_EQ(expiredCount(third), 5000);

    // A scan about to make records frees ahead, without an event-loop pass.
    std::vector<std::weak_ptr<CAudioDataRecord>> fourth;
    releaser.Release(release(fourth));
    // One call may free only a part, hence the loop. Its limit of 1000 calls turns a lack of
    // progress into a failed check instead of an endless loop.
    for (int i = 0; i < 1000 && releaser.Pending(); ++i) releaser.FreeAhead();
    EXPECT_FALSE(releaser.Pending());
    EXPECT_EQ(expiredCount(fourth), 5000);
    releaser.FreeAhead();  // nothing waits: nothing to do
}

// Counts its deletions: a released tree must go in later passes, all of it.
class CountedItem : public QTreeWidgetItem {
public:
    explicit CountedItem(int& deleted) : deleted_(deleted) {}
    ~CountedItem() override { ++deleted_; }

private:
    // A reference to the test's own counter, which must outlive the item.
    int& deleted_;
};

TEST(RecordReleaserTest, ReleasedTreeItemsAreDeletedInLaterPassesOrAllAtOnceWhenAsked)
{
    // A root with 20 folders of 50 each, taken out of its tree as a rescan does.
    auto makeTree = [](QTreeWidget& tree, int& deleted) {
        // The tree owns the root and each item owns its children, so deleting the root alone would
        // delete them all.
        auto* root = new CountedItem(deleted);
        tree.addTopLevelItem(root);
        for (int i = 0; i < 20; ++i) {
            auto* child = new CountedItem(deleted);
            root->addChild(child);
            for (int j = 0; j < 50; ++j) child->addChild(new CountedItem(deleted));
        }
        // The current item lies deep inside the part taken out, so the tree has to let go of it;
        // the test checks this afterwards.
        tree.setCurrentItem(root->child(3)->child(7));
        // takeTopLevelItem passes ownership to the caller and deletes nothing, so the counter is
        // still 0 here.
        return std::unique_ptr<QTreeWidgetItem>(tree.takeTopLevelItem(0));
    };
    // The root, its 20 folders and their 1000 children make 1021 deletions. A smaller count would
    // mean a leak.
    constexpr int Items = 1 + 20 + 20 * 50;

    QTreeWidget tree;
    int deleted = 0;
    RecordReleaser releaser;
    releaser.Release(makeTree(tree, deleted));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_TRUE(releaser.Pending());
    EXPECT_EQ(deleted, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return !releaser.Pending(); }));
    EXPECT_EQ(deleted, Items);

    int deletedAtOnce = 0;
    releaser.Release(makeTree(tree, deletedAtOnce));
    // Wait deletes everything within the call, so the count is complete without a further
    // WaitUntil.
    releaser.Wait();
    EXPECT_FALSE(releaser.Pending());
    EXPECT_EQ(deletedAtOnce, Items);
}

}  // namespace
}  // namespace wavoria
