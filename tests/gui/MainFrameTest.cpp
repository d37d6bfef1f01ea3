/*
 * Drives the real main window through its menus, keys, mouse and commands, and checks what a user
 * would see or what an external program receives. The fixture builds a new document and shows a
 * frame over fake services before a test body runs; the fakes record message texts and picker
 * calls and supply the answers. Expected texts and their order are spelled out in full, so a
 * changed label or a moved entry fails here. The later tests start a small shell script as the
 * editor and compare the bytes it writes to a file.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <filesystem>

#include "app/CollectionCommands.h"
#include "app/FileCommands.h"
#include "app/MainFrame.h"
#include "browse/LeftView.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::FakeServices;

// GoogleTest makes a new fixture object for each test, so a document changed by one test does not
// reach the next.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame reads the stored options while it is built, so whatever an earlier test left
        // must be cleared before that.
        test::ClearUserSettings();
        ASSERT_TRUE(doc.OnNewDocument());
        frame = std::make_unique<CMainFrame>(doc, services.Get());
        frame->show();
        // The focus, key and geometry checks depend on a window that is really on screen, hence
        // the wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Texts of a menu's entries, "-" for a separator.
    QStringList MenuTexts(const QString& title) const
    {
        // The title must match exactly, mnemonic ampersand included. An unknown title gives an
        // empty list, which then shows as a failed comparison.
        for (QAction* popup : frame->menuBar()->actions()) {
            if (popup->text() != title) continue;
            QStringList texts;
            for (QAction* a : popup->menu()->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return texts;
        }
        return {};
    }

    // Members are destroyed in reverse order, so the frame goes first, while the services and the
    // document it was built on still exist.
    CWavoriaDoc doc;
    FakeServices services;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, ShowsTheNewDocumentsCaptionAndClosesCleanly)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Browse Your Samples - Wavoria"));
    EXPECT_EQ(frame->StatusText(), QStringLiteral("Ready"));
    // A new document is not empty: it starts with one collection, which other tests here click on
    // or fill.
    ASSERT_EQ(frame->GetCollectionsList()->RowCount(), 1);
    EXPECT_EQ(frame->GetCollectionsList()->CollectionAt(0)->Name, "Default Collection");
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(services.Boxes.Texts.empty());  // nothing to save: no question
}

TEST_F(MainFrameTest, MenusHoldEveryItemWithItsExactText)
{
    QStringList titles;
    for (QAction* popup : frame->menuBar()->actions()) titles << popup->text();
    EXPECT_EQ(titles, (QStringList{"&Start", "Collection", "&View", "Misc", "&Help"}));

    // In a Qt menu text the part after the tab is shown in the shortcut column, so each entry pins
    // both the label and the key as displayed.
    const struct {
        const char* Title;
        QStringList Texts;
    } menus[] = {
        {"&Start",
         {"Select  Folder\tCtrl+N", "-", "Reload Path\tCtrl+R", "Up one  level\tCtrl+U", "-",
          "Safe Collections\tCtrl+S", "Open Collections\tCtrl+O", "-", "E&xit"}},
        {"Collection",
         {"New Collection", "-", "Rename Collection", "-", "Remove selected collection", "-",
          "Add audios to collection\t+", "-", "Dump Folder to disk", "-", "Relink moved files"}},
        {"&View",
         {"&Status Bar", "Sample &view", "&Columns", "-", "Zoom &in\tCtrl++", "Zoom &out\tCtrl+-",
          "&Whole sound\tCtrl+0"}},
        {"Misc", {"Options", "-", "&Pause analysis", "Find &duplicates"}},
        {"&Help", {"&About Wavoria..."}},
    };
    for (const auto& m : menus) EXPECT_EQ(MenuTexts(QString::fromLatin1(m.Title)), m.Texts) << m.Title;

    // "Columns" offers every fact column, none ticked on a fresh start.
    QMenu* columns = nullptr;
    // The submenu is found by being the entry of "&View" that has a menu of its own. A second
    // submenu there would make this loop pick the last one.
    for (QAction* popup : frame->menuBar()->actions())
        if (popup->text() == QStringLiteral("&View"))
            for (QAction* a : popup->menu()->actions())
                if (a->menu()) columns = a->menu();
    ASSERT_NE(columns, nullptr);
    QStringList texts;
    for (QAction* a : columns->actions()) {
        // Separators are noted for the order check but skipped for the tick checks, since they are
        // not checkable.
        if (a->isSeparator()) {
            texts << "-";
            continue;
        }
        texts << a->text();
        EXPECT_TRUE(a->isCheckable());
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"&Length", "&Format", "&Rate", "C&hannels", "&Bits", "Si&ze", "&Modified", "-",
                                  "&Tempo", "&Key", "L&oudness (LUFS)", "&Peak (dBFS)", "T&ype", "Ta&gs"}));
}

TEST_F(MainFrameTest, AcceleratorsReachTheirCommands)
{
    const struct {
        int Command;
        QKeySequence Keys;
    } keys[] = {
        {cmd::SelectFolder, QKeySequence("Ctrl+N")},         {cmd::TestFunction, QKeySequence("Ctrl+Shift+T")},
        {cmd::WaveDialog, QKeySequence("Ctrl+Alt+Shift+W")}, {cmd::UpOneLevel, QKeySequence("Ctrl+U")},
        {cmd::OpenCollections, QKeySequence("Ctrl+O")},      {cmd::SaveCollections, QKeySequence("Ctrl+S")},
        {cmd::ReloadPath, QKeySequence("Ctrl+R")},
    };
    for (const auto& k : keys) {
        ASSERT_NE(frame->Action(k.Command), nullptr) << k.Command;
        EXPECT_EQ(frame->Action(k.Command)->shortcut(), k.Keys) << k.Command;
    }

    // Ctrl+Shift+T is a key without a menu item.
    QTest::keyClick(frame.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    // The whole vector is compared, so this also shows that no other message box came up before.
    ASSERT_EQ(services.Boxes.Texts, std::vector<std::string>{"TESTFUCTION"});
    // Ctrl+N asks for a folder; a cancelled picker starts nothing.
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    // One call, although the window now has both a menu item and a tool button for choosing a
    // folder: the key must not trigger twice.
    EXPECT_EQ(services.Picker.Calls, 1);
    EXPECT_EQ(frame->ScanRunning(), 0);
    EXPECT_TRUE(frame->Folders().empty());
}

TEST_F(MainFrameTest, ToolbarButtonsComeInOrderWithPromptsAndNoToolTips)
{
    // The bar is found by its object name, so that name has to stay as it is in the frame.
    QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isMovable());
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));

    QStringList order;
    // Each button carries its command number as the action's data, which gives the order without
    // relying on texts.
    for (QAction* a : bar->actions())
        order << (a->isSeparator() ? QStringLiteral("-") : QString::number(a->data().toInt()));
    EXPECT_EQ(order, (QStringList{"32816", "32780", "-", "32818", "-", "32813", "32814", "-", "32815"}));

    const struct {
        int Command;
        const char* Prompt;
    } prompts[] = {{cmd::ToolUpOneLevel, "folder up"},
                   {cmd::ToolSaveCollections, "safe collections"},
                   {cmd::ToolOpenCollections, "open collections"},
                   {cmd::ToolOptions, "options"},
                   {cmd::ToolSelectFolder, "open Folder"},
                   {cmd::ToolReloadPath, "reload Path"}};
    for (const auto& p : prompts) {
        QAction* a = frame->Action(p.Command);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(p.Prompt));
        EXPECT_FALSE(a->icon().isNull()) << p.Command;
        QWidget* button = bar->widgetForAction(a);
        ASSERT_NE(button, nullptr);
        // The size is checked on the widget, not the action: a 32 pixel icon sits in a button of
        // 37 by 37.
        EXPECT_EQ(button->size(), QSize(37, 37));
        // A tip left over from the previous button would be taken for this one's, so it is hidden
        // first.
        QToolTip::hideText();
        // The help event is sent straight to the button, which spares the hover delay. It needs
        // the same point twice, in button and in screen coordinates.
        QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &tip);
        EXPECT_FALSE(QToolTip::isVisible()) << "tool tip shown for " << p.Command;
    }
}

TEST_F(MainFrameTest, ReloadUpAndCollectionCommandsFollowTheEnablingRules)
{
    // No folder has been scanned yet, so there is nothing to reload or to go up from.
    for (int c : {cmd::ReloadPath, cmd::ToolReloadPath, cmd::UpOneLevel, cmd::ToolUpOneLevel})
        EXPECT_FALSE(frame->Action(c)->isEnabled()) << c;
    EXPECT_FALSE(frame->Action(cmd::AddAudiosToCollection)->isEnabled());
    EXPECT_FALSE(frame->Action(cmd::RemoveCollection)->isEnabled());
    EXPECT_FALSE(frame->Action(cmd::DumpFolder)->isEnabled());
    for (int c : {cmd::SelectFolder, cmd::NewCollection, cmd::Options, cmd::SaveCollections, cmd::About})
        EXPECT_TRUE(frame->Action(c)->isEnabled()) << c;

    // Selecting a collection enables remove and dump, but adding audios also
    // needs a selected audio row.
    CWndCollections* collections = frame->GetCollectionsList();
    // Item views take mouse events on their viewport, and visualRect() gives viewport coordinates,
    // so the click lands in the middle of the first row.
    QTest::mouseClick(collections->viewport(), Qt::LeftButton, {},
                      collections->visualRect(collections->model()->index(0, 0)).center());
    EXPECT_TRUE(frame->Action(cmd::RemoveCollection)->isEnabled());
    EXPECT_TRUE(frame->Action(cmd::DumpFolder)->isEnabled());
    EXPECT_FALSE(frame->Action(cmd::AddAudiosToCollection)->isEnabled());
    // Rename belongs to the collections list while it is the active pane.
    EXPECT_TRUE(frame->Action(cmd::RenameCollection)->isEnabled());
    // The collection stays selected here; the focus alone moves. Events are processed so that the
    // frame can react before the check.
    frame->GetFolderTree()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(frame->Action(cmd::RenameCollection)->isEnabled());
    // ... and only while one of its rows is selected.
    collections->setFocus();
    collections->clearSelection();
    QApplication::processEvents();
    EXPECT_FALSE(frame->Action(cmd::RenameCollection)->isEnabled());
}

TEST_F(MainFrameTest, PanesGetAQuarterHalfAndQuarterOfTheOuterWidth)
{
    const struct {
        int OuterWidth;
        // The middle pane is twice the rounded-down quarter, not half of the width. For 1003 the
        // quarter is 250 and the middle 500, where 1003 / 2 would give 501; for 801 it is 200 and
        // 400.
        std::array<int, 3> Ideal;
    } cases[] = {{1000, {250, 500, 250}}, {1003, {250, 500, 250}}, {801, {200, 400, 200}}};
    // resize() sets the width without the window frame, while the cases give the outer width, so
    // the border is taken off first.
    const int border = frame->frameGeometry().width() - frame->width();
    for (const auto& c : cases) {
        frame->resize(c.OuterWidth - border, 600);
        QApplication::processEvents();
        EXPECT_EQ(frame->IdealPaneWidths(), c.Ideal) << c.OuterWidth;
    }
    // A minimised window must not feed its size into the panes: the widths from the last case
    // (801) have to survive.
    const auto before = frame->IdealPaneWidths();
    frame->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(frame->IdealPaneWidths(), before);
}

TEST_F(MainFrameTest, StatusBarItemHidesAndShowsTheBarWithATick)
{
    QAction* item = frame->Action(cmd::ToggleStatusBar);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    // trigger() acts as a click on the menu item would, so the tick and the bar have to change
    // together, in both directions.
    item->trigger();
    EXPECT_FALSE(frame->statusBar()->isVisible());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(item->isChecked());
}

TEST_F(MainFrameTest, AModifiedDocumentAsksBeforeClosing)
{
    // Adding a collection is what marks the document as modified; a fresh one closes without a
    // question.
    doc.AddCollection("Drums");
    const std::string question = "Save changes to Database?";

    // Cancel keeps the window open and the document modified, so the second close() asks again. No
    // then lets it close, which makes two identical questions in the list.
    services.Boxes.Answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(frame->close());
    services.Boxes.Answers = {MessageAnswer::No};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(services.Boxes.Texts, (std::vector<std::string>{question, question}));
    EXPECT_EQ(services.Boxes.Buttons.back(), MessageButtons::YesNoCancel);
}

TEST_F(MainFrameTest, TheExternalEditorGetsThePathAsItsOneArgumentWithoutAShell)
{
    test::TempDir dir;
    const std::string out = dir.Sub("args.txt");
    // The script writes its argument count, its first argument and its working folder. printf
    // reuses the format for each value, so each ends up on its own line.
    const std::string editor =
        dir.WriteFile("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$PWD\" > '" + out + "'\n");
    // The script needs the execute permission to be started as a program.
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    // A shell would expand $HOME, split at the spaces and run what follows the semicolon. Just the
    // folder is created: the editor is started even though the sample itself does not exist.
    const std::string sample = dir.MakeDir("my pack") + "/kick $HOME; rm -rf x 'q'.wav";

    // With no editor set the call returns 0 and starts nothing; 1 means that the editor was
    // started.
    frame->EditOptions().ExtEditor = "";
    EXPECT_EQ(frame->Files().OpenInExternalEditor(sample), 0);
    frame->EditOptions().ExtEditor = editor;
    EXPECT_EQ(frame->Files().OpenInExternalEditor(sample), 1);
    // The script writes three lines; wait until all are there.
    ASSERT_TRUE(test::WaitUntil([&] {
        const std::string text = test::ReadFileBytes(out);
        return std::count(text.begin(), text.end(), '\n') >= 3;
    }));
    // A count of 1 proves that the path was not split, and the last line that the editor runs in
    // the sample's folder.
    EXPECT_EQ(test::ReadFileBytes(out), "1\n" + sample + "\n" + dir.Sub("my pack") + "\n");
}

// An editor script that writes its argument count, its arguments and its
// working folder, one a line, byte for byte.
class FakeEditor {
public:
    explicit FakeEditor(const test::TempDir& dir) : out_(dir.Sub("args.txt"))
    {
        // "$@" gives each argument its own line, so an unexpected extra one would move the working
        // folder down and break the comparison.
        path_ = dir.WriteFile("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" \"$PWD\" > '" + out_ + "'\n");
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    const std::string& Path() const { return path_; }
    // What the editor wrote once it has written lines lines.
    std::string Output(std::size_t lines) const
    {
        std::string text;
        // The editor is a separate process, so its file is read again until enough lines are
        // there. If the wait runs out, the last text read is returned and the caller's comparison
        // fails with it.
        test::WaitUntil([&] {
            text = test::ReadFileBytes(out_);
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
        });
        return text;
    }

private:
    std::string out_, path_;
};

// A folder and a file whose names are not valid UTF-8: the picked folder's
// bytes reach the scan, and the file's bytes reach the editor unchanged.
TEST_F(MainFrameTest, NamesThatAreNotTextReachTheScanAndTheEditorByteForByte)
{
    test::TempDir dir;
    FakeEditor editor(dir);
    const std::string folder = dir.MakeDir("lib\xff\xfe");
    // The literal is split after \xe9 because a hex escape takes in all hex digits that follow,
    // and the "c" of "ck" is one.
    const std::string file = dir.WriteFile("lib\xff\xfe/k\xe9" "ck.wav", "");
    frame->EditOptions().ExtEditor = editor.Path();

    // The fake picker returns this folder, so it has to be set before the command runs.
    services.Picker.Result = folder;
    frame->RunCommand(cmd::SelectFolder);
    // The scan goes on after the command has returned; the folder's records are complete once no
    // scan is running.
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    ASSERT_EQ(frame->Folders().size(), 1u);
    EXPECT_EQ(frame->Folders().front()->Path, folder);
    ASSERT_EQ(frame->Folders().front()->Records.size(), 1u) << "the folder was listed under its own name";

    CWavoriaView* list = frame->GetAudioList();
    ASSERT_EQ(list->RowCount(), 1);
    // The list command works on the row that was right-clicked, not on the selection, so the row
    // is set by hand.
    list->SetRightClickRow(0);
    list->RunListCommand(cmd::OpenInExternEditor);
    EXPECT_EQ(editor.Output(3), "1\n" + file + "\n" + folder + "\n");
}

// A relative path (a collection file may hold one) reaches the editor made
// absolute, so that a name beginning with "-" is never read as an option.
TEST_F(MainFrameTest, ARelativePathReachesTheEditorAbsoluteNotAsAnOption)
{
    test::TempDir dir;
    FakeEditor editor(dir);
    frame->EditOptions().ExtEditor = editor.Path();
    tag_Folder* collection = doc.Collections.front();
    // The record is added before the collection's window opens, so that it is row 0 there. No such
    // file exists on disk.
    CreateRecord("-x.wav", "-x.wav", *collection);

    CWndCollections* collections = frame->GetCollectionsList();
    collections->ShowCollection(0);
    CDlgCollection& window = collections->CollectionWindow();
    ASSERT_TRUE(window.HasWindow());
    window.List()->SetRightClickRow(0);
    window.RunCommand(cmd::CollOpenInExternEditor);
    // The process's current folder is put in front: in /work, "-x.wav" becomes "/work/-x.wav". The
    // same folder is then the editor's working folder.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(editor.Output(3), "1\n" + cwd + "/-x.wav\n" + cwd + "\n");
}

}  // namespace
}  // namespace wavoria
