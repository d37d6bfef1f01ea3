/*
 * Runs folder scans through the real main window over temporary directories, then checks the
 * folder tree, the audio list, the records and the progress window. A scan goes on after StartScan
 * returns, so the tests wait for ScanRunning() to reach 0 before they read final results. Where a
 * state in mid-scan matters, a WalkGate is set on a chosen folder before the start, the test waits
 * for Paused(), looks or cancels, and then calls Release(). ScanTest builds a main frame directly
 * on a document, while AppScanTest starts the whole application inside a temporary working
 * directory. Fake services stand in for the folder picker and the message boxes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/MainFrame.h"
#include "app/WavoriaApp.h"
#include "browse/LeftView.h"
#include "browse/WavoriaView.h"
#include "collections/WndCollections.h"
#include "core/CollectionFile.h"
#include "resources/CommandIds.h"
#include "resources/Pictures.h"
#include "tests/gui/GuiFakes.h"
#include "tests/gui/WalkGate.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::ListingOrder;
using test::TempDir;
using test::WalkGate;

// Direct children only, in tree order; deeper levels are not visited.
QStringList ChildLabels(const QTreeWidgetItem* item)
{
    QStringList labels;
    for (int i = 0; i < item->childCount(); ++i) labels << item->child(i)->text(0);
    return labels;
}

// The label must match whole, count included: "Drums (3)" is not found once the folder counts 2.
// Looking up a child therefore checks its count too, and callers test for nullptr before they use
// the result.
QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* item, const QString& label)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == label) return item->child(i);
    return nullptr;
}

// Reads the names through the model, in row order, so a test compares what the list offers for
// display and not the records behind it.
QStringList ListedNames(const CWavoriaView* list)
{
    QStringList names;
    for (int r = 0; r < list->RowCount(); ++r) names << list->model()->index(r, 0).data().toString();
    return names;
}

// The frame is declared last and so destroyed first, before the document and services it was built
// from. The directory is declared first and outlives them all.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ClearUserSettings();
        // A fatal failure in SetUp keeps the test body from running, so no test meets a frame
        // without a document. OnNewDocument also leaves at least one collection, which the record
        // test takes with Collections.front().
        ASSERT_TRUE(doc.OnNewDocument());
        frame = std::make_unique<CMainFrame>(doc, services.Get());
        frame->show();
    }

    // The little library most tests walk.
    void MakeLibrary()
    {
        // The files are empty, so whether one counts as audio can depend only on its name.
        // Directly in lib that gives 3: a.wav, b.WAV (case does not matter) and the folder
        // loops.wav; notes.txt is left out.
        dir.WriteFile("lib/a.wav", "");
        dir.WriteFile("lib/b.WAV", "");
        dir.WriteFile("lib/notes.txt", "");
        dir.WriteFile("lib/Drums/kick.wav", "");
        dir.WriteFile("lib/Drums/snare.aif", "");
        dir.WriteFile("lib/Drums/hat.au", "");
        dir.WriteFile("lib/Drums/kick.01.wav", "");  // first dot: extension 01.wav
        dir.WriteFile("lib/Drums/Deep/sub.wav", "");
        dir.MakeDir("lib/Empty");
        // This folder is counted twice over: as an audio of lib because of its name, and as a
        // folder of its own that holds inner.wav.
        dir.WriteFile("lib/loops.wav/inner.wav", "");  // a folder named like a file
        root = dir.Sub("lib");
    }

    void Scan(const std::string& path)
    {
        // For tests that need only the finished scan. ASSERT_TRUE requires a void function and
        // leaves just this helper, so after a timeout the calling test is marked failed but
        // carries on.
        frame->StartScan(path);
        ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    }

    TempDir dir;
    // Empty until MakeLibrary or the test itself sets it.
    std::string root;
    CWavoriaDoc doc;
    test::FakeServices services;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(ScanTest, ATreeOfFoldersIsLabelledWithItsCountsInWalkOrder)
{
    MakeLibrary();
    // The picker's answer has to be in place before the command runs, since the command asks for
    // the folder and starts the scan from it.
    services.Picker.Result = root;
    frame->RunCommand(cmd::SelectFolder);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));

    CLeftView* tree = frame->GetFolderTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    // The chosen folder shows its full path; loops.wav counts as a file of it.
    EXPECT_EQ(top->text(0), QString::fromStdString(root) + " (3)");

    // Subfolders come in the order the file system lists them.
    QStringList expected;
    // The file system's order is not fixed, so the expected labels are put together from a listing
    // of the same folder. Names of plain files match none of the three and are skipped, as they
    // get no tree item.
    for (const std::string& name : ListingOrder(root)) {
        if (name == "Drums") expected << "Drums (3)";
        if (name == "Empty") expected << "Empty (0)";
        if (name == "loops.wav") expected << "loops.wav (1)";
    }
    EXPECT_EQ(ChildLabels(top), expected);
    QTreeWidgetItem* drums = ChildNamed(top, "Drums (3)");
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(ChildLabels(drums), QStringList{"Deep (1)"});

    // The end of the scan: first item selected, its audios listed, window back.
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(frame->Splash().HasWindow());
    EXPECT_EQ(frame->StatusText(), QStringLiteral("browse folders ready"));
    EXPECT_EQ(tree->currentItem(), top);
    EXPECT_EQ(frame->GetAudioList()->RowCount(), 3);
    // The root is open, so its folders show; those below stay closed.
    EXPECT_TRUE(top->isExpanded());
    EXPECT_FALSE(drums->isExpanded());
    // An item below a closed parent has an empty rectangle, so this proves that Drums can really
    // be seen, beyond what the expanded flag says.
    EXPECT_FALSE(tree->visualItemRect(drums).isEmpty());
    EXPECT_TRUE(frame->Action(cmd::ReloadPath)->isEnabled());
    EXPECT_TRUE(frame->Action(cmd::ToolUpOneLevel)->isEnabled());

    // Every record got its dates from the walk.
    const tag_Folder* first = frame->Folders().front();
    // front() on an empty vector is undefined, hence the fatal check before the dates are read.
    ASSERT_FALSE(first->Records.empty());
    EXPECT_NE(first->Records.front()->CreatedSec, CAudioDataRecord::NoDate);
    EXPECT_NE(first->Records.front()->ModifiedSec, CAudioDataRecord::NoDate);
}

TEST_F(ScanTest, SelectingAFolderListsItsAudiosAndIconsFollowOpenAndClose)
{
    MakeLibrary();
    Scan(root);
    CLeftView* tree = frame->GetFolderTree();
    QTreeWidgetItem* top = tree->topLevelItem(0);
    QTreeWidgetItem* drums = ChildNamed(top, "Drums (3)");
    QTreeWidgetItem* empty = ChildNamed(top, "Empty (0)");
    ASSERT_TRUE(drums && empty);

    // The clicks below need a place on screen, and visualItemRect gives one only while the parent
    // is open.
    top->setExpanded(true);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(drums).center());
    QStringList expected;
    // Of the four files directly in Drums, kick.01.wav is missing here: its extension is taken
    // from the first dot, and "01.wav" is no audio type.
    for (const std::string& name : ListingOrder(dir.Sub("lib/Drums")))
        if (name == "kick.wav" || name == "snare.aif" || name == "hat.au") expected << QString::fromStdString(name);
    EXPECT_EQ(ListedNames(frame->GetAudioList()), expected);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(empty).center());
    // Zero rows after the three of Drums shows that a selection replaces the list's content, even
    // when the new folder has nothing to list.
    EXPECT_EQ(frame->GetAudioList()->RowCount(), 0);

    // Icons: closed grey folder until opened.
    EXPECT_EQ(drums->icon(0).cacheKey(), LoadIcon(kIconFolderClosed).cacheKey());
    drums->setExpanded(true);
    // Equal cache keys mean the same icon data. The comparison relies on LoadIcon giving the same
    // icon for the same id at each call; an icon built anew would have another key.
    EXPECT_EQ(drums->icon(0).cacheKey(), LoadIcon(kIconFolderOpen).cacheKey());
    drums->setExpanded(false);
    EXPECT_EQ(drums->icon(0).cacheKey(), LoadIcon(kIconFolderClosed).cacheKey());
}

TEST_F(ScanTest, OnePathGathersEveryAudioIntoTheChosenFolder)
{
    MakeLibrary();
    // Set before the scan starts, because it decides where the walk puts what it finds.
    frame->EditOptions().Audio1Path = 1;
    Scan(root);
    CLeftView* tree = frame->GetFolderTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    // a.wav, b.WAV, loops.wav (the folder), inner.wav, kick, snare, hat, sub
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromStdString(root) + " (8)");
    EXPECT_EQ(frame->GetAudioList()->RowCount(), 8);
    // The subfolders are missing from the data as well as from the tree.
    EXPECT_EQ(frame->Folders().size(), 1u);
}

TEST_F(ScanTest, ALinkLoopEndsAndALinkedPackIsWalked)
{
    MakeLibrary();
    dir.WriteFile("pack/pad.wav", "");
    // The link in Drums points back to lib, so a walk that followed it blindly would go lib,
    // Drums, loop, Drums, loop and so on.
    ASSERT_EQ(symlink(root.c_str(), dir.Sub("lib/Drums/loop").c_str()), 0);
    // The pack lies beside lib, not in it, so its pad.wav can be reached through this link alone.
    ASSERT_EQ(symlink(dir.Sub("pack").c_str(), dir.Sub("lib/pack").c_str()), 0);
    Scan(root);
    QTreeWidgetItem* top = frame->GetFolderTree()->topLevelItem(0);
    EXPECT_NE(ChildNamed(top, "pack (1)"), nullptr);
    // Still 3: the link named loop adds a folder item but no audio to the count.
    QTreeWidgetItem* drums = ChildNamed(top, "Drums (3)");
    ASSERT_NE(drums, nullptr);
    // The link back to the library shows but is not entered again.
    EXPECT_NE(ChildNamed(drums, "loop (0)"), nullptr);
}

TEST_F(ScanTest, AnUnreadableFolderShowsWithNothingBelowIt)
{
    // Permission bits do not stop root, so the folder below would be read after all and the test
    // would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    MakeLibrary();
    std::filesystem::permissions(dir.Sub("lib/Drums"), std::filesystem::perms::none);
    Scan(root);
    QTreeWidgetItem* top = frame->GetFolderTree()->topLevelItem(0);
    QTreeWidgetItem* drums = ChildNamed(top, "Drums (0)");
    ASSERT_NE(drums, nullptr);
    // Drums itself is known from the listing of lib, but its own content cannot be listed: no
    // audios, and no Deep below it.
    EXPECT_EQ(drums->childCount(), 0);
    EXPECT_NE(ChildNamed(top, "Empty (0)"), nullptr);
}

TEST_F(ScanTest, RecordsOfACollectionAreReusedAndOthersAreMadeAnew)
{
    MakeLibrary();
    tag_Folder* collection = doc.Collections.front();
    // The record is made before the scan and with the very path the walk will meet, root +
    // "/a.wav", so that the scan can find it and use it again.
    CAudioDataRecord* kept = CreateRecord(root + "/a.wav", "a.wav", *collection);
    kept->Comment = "keep me";
    kept->Color = 0x00ff00;

    Scan(root);
    const tag_Folder* top = frame->Folders().front();
    CAudioDataRecord* fromScan = nullptr;
    CAudioDataRecord* other = nullptr;
    for (const RecordPtr& r : top->Records) {
        if (r->Name == "a.wav") fromScan = r.get();
        if (r->Name == "b.WAV") other = r.get();
    }
    ASSERT_EQ(fromScan, kept);
    // Two containers: the collection it was made in and the folder the scan has just filled.
    EXPECT_EQ(kept->Containers.size(), 2u);
    ASSERT_NE(other, nullptr);
    other->Comment = "forgotten";
    // A weak pointer watches the record without keeping it alive. The raw pointer could not tell
    // later whether the record is gone, and a RecordPtr held here would prevent just that.
    std::weak_ptr<CAudioDataRecord> oldOther;
    for (const RecordPtr& r : top->Records)
        if (r.get() == other) oldOther = r;

    frame->RunCommand(cmd::ReloadPath);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    // These point into the new folder's Records, so they are good only until the next scan
    // replaces the folders.
    const RecordPtr* again = nullptr;
    const RecordPtr* otherAgain = nullptr;
    for (const RecordPtr& r : frame->Folders().front()->Records) {
        if (r->Name == "a.wav") again = &r;
        if (r->Name == "b.WAV") otherAgain = &r;
    }
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get(), kept);
    EXPECT_EQ(kept->Comment, "keep me");
    ASSERT_NE(otherAgain, nullptr);
    // b.WAV was in no collection, so nothing carried its comment over to the rescan.
    EXPECT_EQ((*otherAgain)->Comment, "");
    // A new record took its place: the old one goes with the old folders,
    // freed a slice at a time after the rescan started.
    EXPECT_TRUE(test::WaitUntil([&] { return oldOther.expired(); }));
    // Still two, not three: the new folder was added and the old one has let go of the record.
    EXPECT_EQ(kept->Containers.size(), 2u);
}

TEST_F(ScanTest, UpOneLevelScansTheParentOrAsksForAnotherVolume)
{
    MakeLibrary();
    Scan(dir.Sub("lib/Drums/Deep"));
    frame->RunCommand(cmd::ToolUpOneLevel);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    ASSERT_FALSE(frame->Folders().empty());
    EXPECT_EQ(frame->Folders().front()->Path, dir.Sub("lib/Drums"));
    EXPECT_TRUE(services.Boxes.Texts.empty());

    // A folder right below the root has no separator after its first character.
    Scan("/wavoria-no-such-folder");
    // A path that does not exist still gives one folder entry, and the command needs that entry to
    // work out a parent.
    ASSERT_EQ(frame->Folders().size(), 1u);
    frame->RunCommand(cmd::UpOneLevel);
    // With no parent to go to, the command shows this message and starts no scan, so the folder
    // shown before stays.
    EXPECT_EQ(services.Boxes.Texts, std::vector<std::string>{"change volume manually...(select Folder)"});
    EXPECT_EQ(frame->ScanRunning(), 0);
    EXPECT_EQ(frame->Folders().front()->Path, "/wavoria-no-such-folder");
}

TEST_F(ScanTest, AScanThatCannotStartGivesTheWindowBack)
{
    MakeLibrary();
    frame->Scanner().FailNextStart = true;
    frame->StartScan(root);
    // Checked without waiting: a failed start has to undo the disabled window and the progress
    // window before StartScan returns.
    EXPECT_EQ(frame->ScanRunning(), 0);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(frame->Splash().HasWindow());
    Scan(root);  // and the next one works
    EXPECT_EQ(frame->GetFolderTree()->topLevelItemCount(), 1);
}

TEST_F(ScanTest, RefreshingCountsDuringAScanOnlyComplains)
{
    MakeLibrary();
    // The gate must be set before the scan starts, or the walk could pass the folder first.
    WalkGate gate(frame->Scanner(), root);
    frame->StartScan(root);
    ASSERT_TRUE(test::WaitUntil([&] { return gate.Paused(); }));
    frame->RefreshFolderCounts();
    EXPECT_EQ(services.Boxes.Texts, std::vector<std::string>{"ScanThread not finished"});
    // The walk stays held until this call, so the wait for its end has to come after it.
    gate.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
}

TEST_F(ScanTest, TheProgressWindowShowsTheLastFolderAndFileHandled)
{
    // Two folders, one file in each; the walk is held before the second one
    // listed, so the first one's folder and file are the last handled.
    dir.WriteFile("lib/one/x.wav", "");
    dir.WriteFile("lib/two/y.wav", "");
    root = dir.Sub("lib");
    const std::vector<std::string> order = ListingOrder(root);
    ASSERT_EQ(order.size(), 2u);
    const std::string first = root + "/" + order[0];
    const QString firstFile = order[0] == "one" ? QStringLiteral("x.wav") : QStringLiteral("y.wav");

    WalkGate gate(frame->Scanner(), root + "/" + order[1]);
    frame->StartScan(root);
    ASSERT_TRUE(test::WaitUntil([&] { return gate.Paused(); }));
    // Once the first folder holds its record, the round that made it has
    // set the lines.
    ASSERT_TRUE(test::WaitUntil([&] {
        // Reaching the gate shows only that the walk is done with the first folder; the window may
        // not have taken over its record yet. Looking at the frame's folders waits for that second
        // step.
        for (const auto& f : frame->Folders())
            if (f->Path == first && f->Records.size() == 1) return true;
        return false;
    }));
    CDlgSplash& splash = frame->Splash();
    ASSERT_TRUE(splash.HasWindow());
    EXPECT_EQ(splash.MiddleLine()->Text(), QString::fromStdString(first));
    EXPECT_EQ(splash.BottomLine()->Text(), firstFile);

    gate.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
}

TEST_F(ScanTest, EachWalkHasItsOwnCancelFlag)
{
    for (const char* level : {"lib", "lib/d1", "lib/d1/d2"})
        for (const char* file : {"/x.wav", "/y.wav"}) dir.WriteFile(std::string(level) + file, "");
    root = dir.Sub("lib");
    // Follows the first child down to the end. Each level here has one subfolder at most, so that
    // is the whole chain; an empty tree gives an empty string.
    auto deepest = [&] {
        QTreeWidgetItem* item = frame->GetFolderTree()->topLevelItem(0);
        while (item && item->childCount() > 0) item = item->child(0);
        return item ? item->text(0) : QString();
    };

    // Cancelling while no walk runs reaches no later walk.
    frame->Scanner().Cancel();
    Scan(root);
    // The Cancel() above set a flag that this walk did not share; were it shared, d2 would show 0
    // files instead of 2.
    EXPECT_FALSE(frame->Scanner().CancelRequested());
    EXPECT_EQ(deepest(), QStringLiteral("d2 (2)"));

    // A walk cancelled before it enters d2 ...
    WalkGate gate(frame->Scanner(), dir.Sub("lib/d1/d2"));
    frame->StartScan(root);
    ASSERT_TRUE(test::WaitUntil([&] { return gate.Paused(); }));
    // Cancelled while the walk is held, so the flag is surely set before d2 could be entered,
    // whatever the timing.
    frame->Scanner().Cancel();
    gate.Release();
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    EXPECT_EQ(deepest(), QStringLiteral("d2 (0)"));

    // ... leaves the next walk whole.
    frame->RunCommand(cmd::ReloadPath);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    EXPECT_FALSE(frame->Scanner().CancelRequested());
    EXPECT_EQ(deepest(), QStringLiteral("d2 (2)"));
}

// The application makes its folders in the current directory, so each test runs from a temporary
// one.
class AppScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ClearUserSettings();
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(work.Path());
    }
    // Runs before the fixture's members are destroyed, so the process has left the working
    // directory by the time its TempDir goes.
    void TearDown() override { std::filesystem::current_path(oldCwd); }

    TempDir work;
    TempDir dir;
    std::filesystem::path oldCwd;
    test::FakeServices services;
};

TEST_F(AppScanTest, ACollectionFileOnTheCommandLineOpensAsOpenCollectionsDoes)
{
    const std::string file = dir.WriteFile("samples/kick.wav", "");
    const std::string saved = dir.Sub("Live Set.wavorix");
    {
        // The document that writes the file is gone before the application starts, so what is
        // checked below can only have come from the file.
        CWavoriaDoc other;
        CreateRecord(file, "kick.wav", *other.AddCollection("Loops"));
        ASSERT_TRUE(SaveCollections(saved, other));
    }
    CWavoriaApp app(services.Get());
    const CommandLine line = ParseCommandLine({QStringLiteral("wavoria"), QString::fromStdString(saved)});
    ASSERT_FALSE(line.ExitNow) << line.Error.toStdString();
    ASSERT_TRUE(app.InitInstance(line));
    CWavoriaDoc& doc = *app.Doc();
    // One collection, not two: what the file holds replaces the collection a new document starts
    // with.
    ASSERT_EQ(doc.Collections.size(), 1u);
    EXPECT_EQ(doc.Collections.front()->Name, "Loops");
    // The title is the file's name without its folder and extension.
    EXPECT_EQ(doc.GetTitle(), "Live Set");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(app.MainFrame()->GetCollectionsList()->model()->index(0, 0).data().toString(),
              QStringLiteral("Loops (1)"));
    EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("Live Set - Wavoria"));
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(AppScanTest, StartUpMakesTheWorkingFoldersAndShowsTheWindow)
{
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance());
    // Asked from the system instead of taken from work.Path(), since a temporary path that goes
    // through a link can be spelled differently from the current directory.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(app.WorkDir, cwd);
    EXPECT_EQ(app.DatabaseDir, cwd + "/Database");
    EXPECT_EQ(app.BinDir, cwd + "/Bin");
    EXPECT_EQ(app.DumpDir, cwd + "/Dump");
    for (const std::string& d : {app.DatabaseDir, app.BinDir, app.DumpDir})
        EXPECT_TRUE(std::filesystem::is_directory(d)) << d;
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("Browse Your Samples - Wavoria"));
    // The application's one sound player reaches the window's previews.
    EXPECT_EQ(app.MainFrame()->SoundPlayer(), &app.SoundPlayer());
    // Escape while no scan runs changes nothing.
    QTest::keyClick(app.MainFrame(), Qt::Key_Escape);
    EXPECT_FALSE(app.MainFrame()->Scanner().CancelRequested());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(AppScanTest, EscapeStopsTheWalkBeforeTheNextFolderIsEntered)
{
    // A chain of folders, three files in each.
    for (const char* level : {"lib", "lib/d1", "lib/d1/d2", "lib/d1/d2/d3"})
        for (const char* file : {"/x.wav", "/y.wav", "/z.wav"}) dir.WriteFile(std::string(level) + file, "");
    const std::string root = dir.Sub("lib");

    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    // The gate goes before the frame does (ExitInstance below).
    auto gate = std::make_unique<WalkGate>(frame->Scanner(), dir.Sub("lib/d1/d2"));
    frame->StartScan(root);
    ASSERT_TRUE(test::WaitUntil([&] { return gate->Paused(); }));
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_TRUE(frame->Splash().HasWindow());

    // Clicks into the tree do nothing while the walk runs.
    CLeftView* tree = frame->GetFolderTree();
    // The root item appears while the walk is still held, but only once the window has handled it.
    // The click needs its rectangle, hence the wait.
    ASSERT_TRUE(test::WaitUntil([&] { return tree->topLevelItemCount() == 1; }));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(tree->currentItem(), nullptr);

    // The window is disabled at this point, and Escape has to get through all the same.
    QTest::keyClick(frame, Qt::Key_Escape);
    EXPECT_TRUE(frame->Scanner().CancelRequested());
    gate->Release();
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));

    // d1 finished its listing, d2 shows but was not entered, d3 never met.
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), QString::fromStdString(root) + " (3)");
    ASSERT_EQ(top->childCount(), 1);
    QTreeWidgetItem* d1 = top->child(0);
    EXPECT_EQ(d1->text(0), QStringLiteral("d1 (3)"));
    ASSERT_EQ(d1->childCount(), 1);
    // d2 is known from the listing of d1. Its count is 0 although it holds three files, because
    // the walk stopped before reading it.
    EXPECT_EQ(d1->child(0)->text(0), QStringLiteral("d2 (0)"));
    EXPECT_EQ(d1->child(0)->childCount(), 0);
    // As after a full scan: root selected and listed, window enabled.
    EXPECT_EQ(tree->currentItem(), top);
    EXPECT_EQ(frame->GetAudioList()->RowCount(), 3);
    EXPECT_TRUE(frame->isEnabled());
    // The gate was built on the frame's scanner, so it is released before ExitInstance ends the
    // application.
    gate.reset();
    app.ExitInstance(0);
}

}  // namespace
}  // namespace wavoria
