// The "Start" menu's recent folders and collection files, and the start
// that reopens the last ones.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CollectionCommands.h"
#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/RecentCommands.h"
#include "app/RecentPaths.h"
#include "app/WavoriaApp.h"
#include "collections/WndCollections.h"
#include "core/CollectionFile.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

namespace fs = std::filesystem;

TEST(RecentPaths, NewestFirstWithoutRepeatsAndAtMostTheCapacity)
{
    RecentPaths list("Section", 3);
    // Traced: /a, then /b /a; the empty path is ignored; /c /b /a; adding /b again moves it up to
    // /b /c /a; /d then pushes out /a, as only three fit.
    for (const char* p : {"/a", "/b", "", "/c", "/b", "/d"}) list.Add(p);
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/d", "/b", "/c"}));
    list.Remove("/b");
    // Removing a path that isn't listed changes nothing.
    list.Remove("/unknown");
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/d", "/c"}));
}

TEST(RecentPaths, AnyBytesComeBackFromTheSettingsFile)
{
    test::ClearUserSettings();
    // The first path has a lone 0xE9, which is not valid UTF-8. The third is full of characters
    // that have a meaning in a settings file.
    const std::vector<std::string> paths = {"/samples/latin \xE9", "/samples/caf\xC3\xA9 \xE2\x99\xAA",
                                            "/samples/a=b;c,d \"q\" %41 \\x"};
    {
        RecentPaths list("RecentTestSection", 8);
        // Each Add puts its path in front, so adding from the back leaves the list in the order of
        // paths.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) list.Add(*it);
        auto settings = OpenUserSettings();
        list.Save(*settings);
    }
    RecentPaths again("RecentTestSection", 8);
    // The first settings object went with its block and wrote its values; this one has to read
    // them back.
    auto settings = OpenUserSettings();
    again.Load(*settings);
    EXPECT_EQ(again.Paths(), paths);
    // Paths that are text stay readable in the file.
    EXPECT_EQ(settings->value("RecentTestSection/2").toString(),
              QString::fromUtf8("/samples/caf\xC3\xA9 \xE2\x99\xAA"));
}

// The real window with fake dialogs; folders a0..a9 exist.
class RecentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before MakeFrame, because the window loads its recent lists from the settings.
        test::ClearUserSettings();
        for (int i = 0; i < 10; ++i) dir.MakeDir("a" + std::to_string(i));
        MakeFrame();
    }
    void TearDown() override { DropFrame(); }

    // Also called in the middle of a test to stand for a new run of the program: the settings
    // stay, while document and window are new.
    void MakeFrame()
    {
        doc = std::make_unique<CWavoriaDoc>();
        ASSERT_TRUE(doc->OnNewDocument());
        frame = std::make_unique<CMainFrame>(*doc, services.Get());
        frame->show();
        // Menu clicks need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void DropFrame()
    {
        // Both pointers may be null already, as the derived fixture drops the frame in SetUp and
        // TearDown comes here again.
        if (doc) doc->SetModifiedFlag(false);  // no question while the window goes
        // The frame refers to the document, so it has to go first.
        frame.reset();
        doc.reset();
    }

    QMenu* StartMenu() const
    {
        for (QAction* popup : frame->menuBar()->actions())
            if (popup->text() == QStringLiteral("&Start")) return popup->menu();
        return nullptr;
    }
    // The menu as shown: "-" for a separator.
    QStringList StartTexts() const
    {
        // Hidden actions are left out, so a recent item that exists but isn't shown can't make a
        // comparison fail.
        QStringList texts;
        for (QAction* a : StartMenu()->actions())
            if (a->isVisible()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Opens the "Start" menu and clicks the item.
    void ClickStartItem(const QString& text)
    {
        QMenu* menu = StartMenu();
        // A real popup and a real mouse click also test what calling trigger() would skip: that
        // the item is shown, has a place and closes the menu.
        menu->popup(frame->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text) item = a;
        ASSERT_NE(item, nullptr) << text.toStdString();
        ASSERT_TRUE(item->isEnabled());
        // The item's place is known only once the menu is laid out and shown, hence the wait
        // above.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
    }
    void Scan(const std::string& path)
    {
        // The fake folder dialog answers with this path as soon as the command opens it.
        services.Picker.Result = path;
        frame->Action(cmd::SelectFolder)->trigger();
        // Scanning goes on after the command returns. Waiting here lets the callers look at
        // folders and menu at once.
        ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    }
    // Empty when no folder was scanned, which the start tests use as "nothing reopened".
    std::string Scanned() const { return frame->Folders().empty() ? "" : frame->Folders().front()->Path; }
    static QString Item(int number, const std::string& path)
    {
        // The path is appended and not passed to arg(), so it needs no care whatever it contains.
        // Number 3 gives "&3 /path".
        return QStringLiteral("&%1 ").arg(number) + QString::fromStdString(path);
    }
    // A collection file holding one collection of that name.
    std::string CollectionFile(const std::string& name)
    {
        // A document of its own, so the one under test is neither changed nor marked as modified.
        CWavoriaDoc other;
        other.AddCollection(name);
        const std::string path = dir.Sub(name + ".wavorix");
        EXPECT_TRUE(SaveCollections(path, other));
        return path;
    }
    std::vector<std::string> CollectionNames() const
    {
        std::vector<std::string> names;
        for (const auto& c : doc->Collections) names.push_back(c->Name);
        return names;
    }

    // The order matters when the fixture is destroyed: frame, then document, then the services and
    // the folder they used.
    test::TempDir dir;
    test::FakeServices services;
    std::unique_ptr<CWavoriaDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

// Compared character by character, so double spaces, shortcuts and "&" have to match the menu
// exactly.
const QStringList DefinedStartMenu = {"Select  Folder\tCtrl+N",   "-", "Reload Path\tCtrl+R",
                                      "Up one  level\tCtrl+U",    "-", "Safe Collections\tCtrl+S",
                                      "Open Collections\tCtrl+O", "-", "E&xit"};

// The defined menu with the recent items after "Open Collections".
QStringList WithRecent(const QStringList& items)
{
    // Entries 0 to 6 end with "Open Collections"; from 7 on come the separator and "E&xit". The
    // items passed in bring their own leading separator.
    return DefinedStartMenu.mid(0, 7) + items + DefinedStartMenu.mid(7);
}

TEST_F(RecentTest, ScannedFoldersAreListedNewestFirstAndAClickScansAgain)
{
    EXPECT_EQ(StartTexts(), DefinedStartMenu) << "nothing used yet: the menu as defined";
    Scan(dir.Sub("a1"));
    Scan(dir.Sub("a2"));
    // Goes from a2 to the folder above it, which is the test folder itself, so that becomes the
    // newest entry.
    frame->Action(cmd::UpOneLevel)->trigger();  // every scan counts, not only a chosen folder
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    EXPECT_EQ(StartTexts(), WithRecent({"-", Item(1, dir.Path()), Item(2, dir.Sub("a2")), Item(3, dir.Sub("a1"))}));

    ClickStartItem(Item(3, dir.Sub("a1")));
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    EXPECT_EQ(Scanned(), dir.Sub("a1"));
    // The clicked folder moves from third to first place and isn't listed twice.
    EXPECT_EQ(frame->Recent().Folders().Paths(), (std::vector<std::string>{dir.Sub("a1"), dir.Path(), dir.Sub("a2")}));
    EXPECT_TRUE(services.Boxes.Texts.empty());

    // Eight at most; the list is in the settings file at once and a new
    // window shows it.
    for (int i = 0; i < 10; ++i) Scan(dir.Sub("a" + std::to_string(i)));
    auto settings = OpenUserSettings();
    EXPECT_EQ(settings->value("RecentFolders/1").toString().toStdString(), dir.Sub("a9"));
    // After a0 to a9 the newest is a9; counting back, the eighth is a2. The older a1, a0 and the
    // test folder have dropped out.
    EXPECT_EQ(settings->value("RecentFolders/8").toString().toStdString(), dir.Sub("a2"));
    EXPECT_FALSE(settings->contains("RecentFolders/9"));
    DropFrame();
    MakeFrame();
    const QStringList texts = StartTexts();
    // Nine more than defined: one separator and eight folders. The separator is at index 7, so the
    // folders take 8 to 15.
    ASSERT_EQ(texts.size(), DefinedStartMenu.size() + 9);
    EXPECT_EQ(texts[8], Item(1, dir.Sub("a9")));
    EXPECT_EQ(texts[15], Item(8, dir.Sub("a2")));
    EXPECT_EQ(texts.back(), QStringLiteral("E&xit"));
}

TEST_F(RecentTest, AFolderThatIsGoneLeavesTheListWithAMessage)
{
    Scan(dir.Sub("a1"));
    Scan(dir.Sub("a2"));
    // The scan left the list holding a2, then a1; the folder goes away behind the program's back
    // while its menu item remains.
    fs::remove(dir.Sub("a1"));
    ClickStartItem(Item(2, dir.Sub("a1")));
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_EQ(services.Boxes.Texts[0],
              "The folder " + dir.Sub("a1") + " no longer exists. It was removed from the recent folders.");
    EXPECT_EQ(Scanned(), dir.Sub("a2")) << "no scan started";
    EXPECT_EQ(frame->Recent().Folders().Paths(), std::vector<std::string>{dir.Sub("a2")});
    EXPECT_FALSE(StartTexts().contains(Item(2, dir.Sub("a1"))));
    // The removal reaches the settings file too, so the folder doesn't come back in the next
    // window.
    EXPECT_FALSE(OpenUserSettings()->contains("RecentFolders/2"));
}

TEST_F(RecentTest, CollectionFilesOpenedOrSavedAreListedAndOpenAfterTheSaveQuestion)
{
    const std::string drums = CollectionFile("Drums");
    const std::string pads = CollectionFile("Pads");
    // The fake file dialog gives this path for opening and for saving alike, so it is set before
    // each command.
    services.Files.Result = drums;
    frame->Action(cmd::OpenCollections)->trigger();
    services.Files.Result = dir.Sub("Saved.wavorix");
    frame->Action(cmd::SaveCollections)->trigger();
    ASSERT_TRUE(fs::exists(dir.Sub("Saved.wavorix")));
    services.Files.Result = pads;
    frame->Action(cmd::OpenCollections)->trigger();
    Scan(dir.Sub("a1"));
    // Folders and collection files have separate groups, each numbered from 1. Saving counts as
    // use: Saved stands between the two files opened before and after it.
    EXPECT_EQ(StartTexts(), WithRecent({"-", Item(1, dir.Sub("a1")), "-", Item(1, pads),
                                        Item(2, dir.Sub("Saved.wavorix")), Item(3, drums)}));

    // Unsaved changes: the question comes first; Cancel keeps everything.
    doc->AddCollection("unsaved");
    doc->SetModifiedFlag(true);
    // Answers the fake message box in advance; the click below runs into the question right away.
    services.Boxes.Answers = {MessageAnswer::Cancel};
    ClickStartItem(Item(3, drums));
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_EQ(services.Boxes.Texts[0], CWavoriaDoc::SaveChangesQuestion);
    // Nothing was loaded: the opened collection and the unsaved one are both still there.
    EXPECT_EQ(CollectionNames(), (std::vector<std::string>{"Pads", "unsaved"}));
    EXPECT_TRUE(doc->IsModified());

    // No: the file opens as "Open Collections" opens it, and moves first.
    services.Boxes.Answers = {MessageAnswer::No};
    ClickStartItem(Item(3, drums));
    EXPECT_EQ(CollectionNames(), std::vector<std::string>{"Drums"});
    EXPECT_EQ(doc->GetTitle(), "Drums");
    EXPECT_FALSE(doc->IsModified());
    // Only the successful opening reorders the list. The cancelled click before it left drums in
    // third place.
    EXPECT_EQ(frame->Recent().CollectionFiles().Paths(),
              (std::vector<std::string>{drums, pads, dir.Sub("Saved.wavorix")}));

    // A file that is gone: a message, no question, nothing changes but the list.
    services.Boxes.Texts.clear();
    // Marked as modified so that a save question would appear if one were asked. The single text
    // below is the message, so the check for the file comes before the question.
    doc->SetModifiedFlag(true);
    fs::remove(pads);
    ClickStartItem(Item(2, pads));
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_EQ(services.Boxes.Texts[0],
              "The collection file " + pads + " no longer exists. It was removed from the recent collection files.");
    EXPECT_EQ(CollectionNames(), std::vector<std::string>{"Drums"});
    EXPECT_EQ(frame->Recent().CollectionFiles().Paths(), (std::vector<std::string>{drums, dir.Sub("Saved.wavorix")}));
}

// Starts of the whole program in a working folder of their own.
class ReopenAtStartTest : public RecentTest {
protected:
    void SetUp() override
    {
        // The base creates a window, but these tests start the whole program, which makes its own.
        // The folders and the cleared settings are kept.
        RecentTest::SetUp();
        DropFrame();
        oldCwd = fs::current_path();
        fs::current_path(work.Path());
    }
    void TearDown() override
    {
        // Goes back before the temporary working folder is deleted, as the process shouldn't be
        // left standing in a folder that is gone.
        fs::current_path(oldCwd);
        RecentTest::TearDown();
    }
    // What the last run left: the folders and collection files, newest first.
    void StoreLastRun(const std::vector<std::string>& folders, const std::vector<std::string>& files, int reopen)
    {
        // Writes the keys directly, counted from 1 as the recent lists store them, so no earlier
        // run is needed. The values are saved when the settings object goes at the end of the
        // function.
        auto settings = OpenUserSettings();
        for (std::size_t i = 0; i < folders.size(); ++i)
            settings->setValue(QStringLiteral("RecentFolders/%1").arg(i + 1), QString::fromStdString(folders[i]));
        for (std::size_t i = 0; i < files.size(); ++i)
            settings->setValue(QStringLiteral("RecentCollectionFiles/%1").arg(i + 1), QString::fromStdString(files[i]));
        settings->setValue("options/ReopenAtStart", reopen);
    }
    static std::string ScannedBy(CWavoriaApp& app)
    {
        CMainFrame& f = *app.MainFrame();
        // The start returns while a scan may still be running; the result is read only once none
        // is.
        EXPECT_TRUE(test::WaitUntil([&] { return f.ScanRunning() == 0; }));
        return f.Folders().empty() ? "" : f.Folders().front()->Path;
    }

    test::TempDir work;
    fs::path oldCwd;
};

TEST_F(ReopenAtStartTest, AStartWithoutArgumentsScansTheLastFolderAndOpensTheLastCollectionFile)
{
    const std::string drums = CollectionFile("Drums");
    // Two of each are stored, so the test also shows that only the newest is reopened.
    StoreLastRun({dir.Sub("a2"), dir.Sub("a1")}, {drums, CollectionFile("Pads")}, 1);
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(ScannedBy(app), dir.Sub("a2"));
    EXPECT_EQ(app.Doc()->GetTitle(), "Drums");
    ASSERT_EQ(app.Doc()->Collections.size(), 1u);
    EXPECT_EQ(app.Doc()->Collections.front()->Name, "Drums");
    EXPECT_TRUE(services.Boxes.Texts.empty());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(ReopenAtStartTest, TheOptionOffACleanSettingsFileOrACommandLineStartAsDefined)
{
    const std::string drums = CollectionFile("Drums");
    const std::string pads = CollectionFile("Pads");
    // One way to start the program. Stored tells whether a last run left anything; Folder is empty
    // where no scan is expected.
    struct Case {
        const char* Name;
        bool Stored;
        int Reopen;
        QStringList Args;
        std::string Folder;  // scanned at start
        std::string Title;
    } cases[] = {
        {"option off", true, 0, {}, "", "Browse Your Samples"},
        {"clean settings file", false, 1, {}, "", "Browse Your Samples"},
        {"a folder argument", true, 1, {QString::fromStdString(dir.Sub("a3"))}, dir.Sub("a3"), "Browse Your Samples"},
        {"a collection file argument", true, 1, {QString::fromStdString(pads)}, "", "Pads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each start may itself change the recent lists, so every case begins with a clean file.
        test::ClearUserSettings();
        if (c.Stored) StoreLastRun({dir.Sub("a1")}, {drums}, c.Reopen);
        // The first entry stands for the program's name, as in argv.
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("wavoria")} + c.Args);
        ASSERT_FALSE(line.ExitNow) << line.Error.toStdString();
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(line));
        // Any argument turns reopening off as a whole: with a3 given the stored collection file
        // stays closed, and with pads given the stored a1 isn't scanned.
        EXPECT_EQ(ScannedBy(app), c.Folder);
        EXPECT_EQ(app.Doc()->GetTitle(), c.Title);
        // Where no collection file was opened, the document is the new one with its single default
        // collection.
        if (c.Title != "Pads") {
            ASSERT_EQ(app.Doc()->Collections.size(), 1u);
            EXPECT_EQ(app.Doc()->Collections.front()->Name, "Default Collection");
        }
        EXPECT_TRUE(services.Boxes.Texts.empty());
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
}

TEST_F(ReopenAtStartTest, ALastFolderThatIsGoneIsDroppedWithAMessageAndTheStartGoesOn)
{
    const std::string drums = CollectionFile("Drums");
    // This folder was never created, while the second entry exists. That shows whether the start
    // tries the next folder instead.
    StoreLastRun({dir.Sub("gone"), dir.Sub("a1")}, {drums}, 1);
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance());
    // It doesn't: nothing is scanned, although a1 would have been available.
    EXPECT_EQ(ScannedBy(app), "");
    // The missing folder doesn't hold up the collection file, which is opened all the same.
    EXPECT_EQ(app.Doc()->GetTitle(), "Drums");
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_EQ(services.Boxes.Texts[0],
              "The folder " + dir.Sub("gone") + " no longer exists. It was removed from the recent folders.");
    // Only the missing folder is dropped, so a1 is now the newest entry.
    EXPECT_EQ(app.MainFrame()->Recent().Folders().Paths(), std::vector<std::string>{dir.Sub("a1")});
    EXPECT_EQ(app.ExitInstance(0), 0);
}

}  // namespace
}  // namespace wavoria
