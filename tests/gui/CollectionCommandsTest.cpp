/*
 * Drives the collection commands through the real main window: creating, filling, removing,
 * saving, opening and dumping collections, and deleting an audio file from disk. The fixture
 * supplies three scanned files, the collections Default Collection, B, C and D, and a document
 * marked unmodified. A test puts the replies of prompts, message boxes and pickers into services
 * before it runs a command, then compares the texts those fakes recorded with the state of
 * document, list and disk. Because the texts pile up in one vector, their order and number matter,
 * and several tests clear it between steps.
 */
#include <sys/stat.h>

#include <QAction>
#include <filesystem>

#include "app/CollectionCommands.h"
#include "app/FileCommands.h"
#include "collections/DlgCollection.h"
#include "core/CollectionFile.h"
#include "resources/CommandIds.h"
#include "tests/gui/CollectionFixture.h"

namespace wavoria {
namespace {

namespace fs = std::filesystem;
using CollectionCommandsTest = test::CollectionFixture;
using Texts = std::vector<std::string>;

TEST_F(CollectionCommandsTest, NewRemoveAndAddTellWhatIsMissing)
{
    // The fake prompt hands this back as the typed name, so it has to be set before the command is
    // triggered.
    services.Prompt.Answer = "Kicks";
    frame->Action(cmd::NewCollection)->trigger();
    EXPECT_EQ(services.Prompt.Titles, Texts{"New collection: Enter name"});
    ASSERT_EQ(list->RowCount(), 5);
    EXPECT_EQ(list->CollectionAt(4)->Name, "Kicks");
    EXPECT_TRUE(doc.IsModified());

    // The new row is not selected, so removing and adding both stop for want of a collection. With
    // row 1 selected and the audio selection cleared, the third call gets past that check and
    // stops at the missing audios.
    frame->Collections().RemoveSelectedCollection();
    frame->Collections().AddSelectedAudiosToCollection();
    SelectCollection(1);
    audios->clearSelection();
    frame->Collections().AddSelectedAudiosToCollection();
    EXPECT_EQ(services.Boxes.Texts,
              (Texts{"no collection selected ?", "no collection (folder) selected", "no audios selected"}));

    // Adding twice keeps each audio once, the re-added ones at the end.
    tag_Folder* b = list->CollectionAt(1);
    SelectAudios({AudioRow("a.wav"), AudioRow("b.wav")});
    frame->Action(cmd::AddAudiosToCollection)->trigger();
    // Rows follow the scan, so the first add may store the two files in either order. Adding a.wav
    // again moves it behind b.wav in both cases, which makes the order below certain.
    SelectAudios({AudioRow("a.wav")});
    frame->Collections().AddSelectedAudiosToCollection();
    EXPECT_EQ(MemberNames(b), (Texts{"b.wav", "a.wav"}));
    // Three rows were added in two rounds, but the label counts members: 2.
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("B (2)"));

    // Removing the shown collection closes its window.
    list->ShowCollection(1);
    ASSERT_TRUE(list->CollectionWindow().HasWindow());
    SelectCollection(1);
    frame->Action(cmd::RemoveCollection)->trigger();
    EXPECT_FALSE(list->CollectionWindow().HasWindow());
    EXPECT_EQ(RowNames(), (Texts{"Default Collection", "C", "D", "Kicks"}));
    // This holds whichever file the scan put in row 0: a former member of B goes from two
    // containers back to one, and c.wav was in the scanned folder alone.
    EXPECT_EQ(audios->RecordAt(0)->Containers.size(), 1u);  // the scanned folder still holds it
}

TEST_F(CollectionCommandsTest, SaveAndOpenThroughTheMenusKeepATwoLineComment)
{
    tag_Folder* b = list->CollectionAt(1);
    AttachRecord(*b, *audios->RecordAt(2));
    doc.SetComment(*audios->RecordAt(2), "first line\r\nsecond line");
    const std::string file = dir.Sub("mine.wavorix");
    // Stays set for the whole test: the save dialog and later the open dialog both answer with
    // this file.
    services.Files.Result = file;
    doc.SetModifiedFlag(true);
    frame->Action(cmd::SaveCollections)->trigger();
    ASSERT_EQ(services.Files.Asked.size(), 1u);
    // An entry of Asked starts with the kind of dialog, followed by filter, pattern, extension and
    // starting folder. The open further down is told apart by that first string.
    EXPECT_EQ(services.Files.Asked[0], (Texts{"save", "Wavoria collections (*.wavorix)|*.wavorix||", "*.wavorix",
                                              ".wavorix", frame->DatabaseDir()}));
    EXPECT_FALSE(doc.IsModified());

    // Taking B out modifies the document, which is what makes the following open ask. Answering No
    // drops the removal, so B has to come back from the file.
    SelectCollection(1);
    frame->Collections().RemoveSelectedCollection();
    services.Boxes.Answers = {MessageAnswer::No};  // the removal is not to be kept
    frame->Action(cmd::OpenCollections)->trigger();
    EXPECT_EQ(services.Boxes.Texts, Texts{"Save changes to Database?"});
    // Cleared so that the last check of the test sees just what the open itself reports.
    services.Boxes.Texts.clear();
    EXPECT_EQ(services.Files.Asked[1][0], "open");
    EXPECT_EQ(RowNames(), (Texts{"Default Collection", "B", "C", "D"}));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("mine - Wavoria"));
    ASSERT_EQ(list->CollectionAt(1)->Records.size(), 1u);
    // Pointers are compared, not paths. A second record for the same file would carry a comment of
    // its own, and an edit in one list would not reach the other.
    EXPECT_EQ(list->CollectionAt(1)->Records[0].get(), audios->RecordAt(2));  // the scanned record again
    EXPECT_EQ(audios->RecordAt(2)->Comment, "first line\r\nsecond line");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(services.Boxes.Texts.empty());
}

TEST_F(CollectionCommandsTest, AFailedSaveNamesTheFileAndKeepsTheDocumentModified)
{
    // The parent folder does not exist, so the file cannot be created and the system reports "No
    // such file or directory". The message has to hold both this path and that reason.
    services.Files.Result = dir.Sub("no such folder/x.wavorix");
    doc.SetModifiedFlag(true);
    frame->RunCommand(cmd::ToolSaveCollections);
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_NE(services.Boxes.Texts[0].find(services.Files.Result), std::string::npos);
    EXPECT_NE(services.Boxes.Texts[0].find("No such file or directory"), std::string::npos);
    EXPECT_TRUE(doc.IsModified());

    // Closing still asks; Yes runs the save, which fails again: the window stays.
    services.Boxes.Answers = {MessageAnswer::Yes};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(services.Boxes.Texts[1], "Save changes to Database?");
    // One save dialog came from the command and one from closing, which shows that Yes really ran
    // the save a second time.
    EXPECT_EQ(services.Files.Asked.size(), 2u);
}

TEST_F(CollectionCommandsTest, TextsTheFileCannotHoldAreNamedBeforeAnySaveAndNoKeepsTheDocument)
{
    CAudioDataRecord* record = audios->RecordAt(AudioRow("a.wav"));
    AttachRecord(*list->CollectionAt(1), *record);
    doc.SetComment(*record, "cut </comment> here");
    doc.SetModifiedFlag(true);
    const std::string file = dir.Sub("mine.wavorix");
    services.Files.Result = file;
    // The line break in front belongs to the expected text: an offending comment is listed on a
    // line of its own, with collection, file path and the tag found.
    const std::string listed = "\r\ncollection \"B\": the comment of " + record->Path + " holds \"</comment>\"";
    // The index is checked first, so a box that did not appear gives a failed expectation instead
    // of a read past the end. The boxes count up through the test: 0 for Ctrl+S, 1 and 2 for
    // closing, 3 and 4 for opening, 5 for the final save.
    auto asksAboutTheComment = [&](std::size_t box) {
        return box < services.Boxes.Texts.size() && services.Boxes.Texts[box].find(listed) != std::string::npos &&
               services.Boxes.Texts[box].ends_with("Save anyway?");
    };

    // Ctrl+S, No: no file dialog, nothing written, still modified.
    frame->activateWindow();
    // Qt delivers shortcuts to the active window, so without this wait Ctrl+S could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    services.Boxes.Answers = {MessageAnswer::No};
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(asksAboutTheComment(0));
    EXPECT_EQ(services.Boxes.Buttons.back(), MessageButtons::YesNo);
    // Closing: Yes to saving the changes, No to saving these texts: the window stays.
    services.Boxes.Answers = {MessageAnswer::Yes, MessageAnswer::No};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(services.Boxes.Texts.at(1), "Save changes to Database?");
    EXPECT_TRUE(asksAboutTheComment(2));
    // Opening another file: the same answers open nothing.
    services.Boxes.Answers = {MessageAnswer::Yes, MessageAnswer::No};
    frame->RunCommand(cmd::OpenCollections);
    EXPECT_TRUE(asksAboutTheComment(4));
    // Three attempts have been made by now and no file dialog has come up: the question about the
    // texts precedes the choice of a file.
    EXPECT_TRUE(services.Files.Asked.empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(RowNames(), (Texts{"Default Collection", "B", "C", "D"}));

    // Yes: saved as it stands.
    services.Boxes.Answers = {MessageAnswer::Yes};
    frame->Action(cmd::SaveCollections)->trigger();
    EXPECT_TRUE(asksAboutTheComment(5));
    EXPECT_EQ(services.Files.Asked.size(), 1u);
    EXPECT_EQ(test::ReadFileBytes(file), FormatCollections(doc));
    EXPECT_FALSE(doc.IsModified());
    // A seventh text would mean that the final save asked or reported something more.
    EXPECT_EQ(services.Boxes.Texts.size(), 6u);
}

TEST_F(CollectionCommandsTest, OpeningWithUnsavedChangesAsksFirst)
{
    // The fake answers the save and the open dialog alike.
    const struct {
        MessageAnswer Answer;
        std::string Dialogs;  // file name the dialogs answer, empty: cancelled
        // The document's title, which lacks the " - Wavoria" that the window title adds.
        std::string TitleAfter;
        bool ModifiedAfter;
    } cases[] = {
        {MessageAnswer::Cancel, "other.wavorix", "Browse Your Samples", true},
        {MessageAnswer::No, "other.wavorix", "other", false},
        {MessageAnswer::Yes, "", "Browse Your Samples", true},  // the save was cancelled: nothing opens
        {MessageAnswer::Yes, "saved.wavorix", "saved", false},
    };
    dir.WriteFile("other.wavorix", "");  // a file without collections
    for (const auto& c : cases) {
        // The passes share one document, so title, collections, list and recorded texts are
        // brought back to the same start before a case runs.
        doc.SetTitle(CWavoriaDoc::NewTitle);
        doc.RemoveAllCollections();
        doc.AddCollection("Unsaved");  // marks the document modified
        list->FillCollections();
        services.Boxes.Texts.clear();
        services.Boxes.Answers = {c.Answer};
        services.Files.Result = c.Dialogs.empty() ? std::string() : dir.Sub(c.Dialogs);
        // In the last case the save writes "Unsaved" to saved.wavorix and the open reads that same
        // file back, hence one row, the title "saved" and a clear modified flag.
        frame->RunCommand(cmd::OpenCollections);
        // Cast to a number so that a failing expectation can print which answer was in play.
        const int answer = static_cast<int>(c.Answer);
        EXPECT_EQ(services.Boxes.Texts, Texts{"Save changes to Database?"}) << answer;
        EXPECT_EQ(doc.GetTitle(), c.TitleAfter) << answer;
        EXPECT_EQ(doc.IsModified(), c.ModifiedAfter) << answer;
        // Saved and reopened, or kept: the unsaved collection is there;
        // discarded: the other file's (none).
        EXPECT_EQ(list->RowCount(), c.Answer == MessageAnswer::No ? 0 : 1) << answer;
    }
}

TEST_F(CollectionCommandsTest, AFileThatCannotBeOpenedKeepsTheCollections)
{
    // The fixture left the document unmodified, so no question about saving comes before these
    // opens and the four texts below are all refusals.
    services.Files.Result = dir.Sub("missing.wavorix");
    frame->RunCommand(cmd::OpenCollections);
    services.Files.Result = dir.MakeDir("folder.wavorix");
    frame->RunCommand(cmd::OpenCollections);
    // A pipe without a writer and a device are refused at once, not waited on.
    services.Files.Result = dir.Sub("pipe.wavorix");
    // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero has no end,
    // so reading it to the end would not return. Either would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(services.Files.Result.c_str(), 0600), 0);
    frame->RunCommand(cmd::OpenCollections);
    services.Files.Result = "/dev/zero";
    frame->RunCommand(cmd::OpenCollections);
    EXPECT_EQ(services.Boxes.Texts, Texts(4, "coud not open file"));
    EXPECT_EQ(RowNames(), (Texts{"Default Collection", "B", "C", "D"}));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Browse Your Samples - Wavoria"));
}

TEST_F(CollectionCommandsTest, DumpCopiesTheFilesAndRefusesNamesThatLeaveTheFolder)
{
    tag_Folder* b = list->CollectionAt(1);
    for (const char* name : {"a.wav", "b.wav"}) AttachRecord(*b, *audios->RecordAt(AudioRow(name)));
    const std::string out = dir.MakeDir("out");

    SelectCollection(1);
    services.Picker.Result = out;
    frame->Action(cmd::DumpFolder)->trigger();
    EXPECT_EQ(services.Boxes.Texts, Texts{"Ready"});
    EXPECT_EQ(test::ReadFileBytes(out + "/B/a.wav"), test::ReadFileBytes(dir.Sub("lib/a.wav")));
    EXPECT_TRUE(fs::exists(out + "/B/b.wav"));

    // An existing target folder asks; No stops, Yes replaces the files.
    dir.WriteFile("out/B/a.wav", "old");
    services.Boxes.Texts.clear();
    services.Boxes.Answers = {MessageAnswer::No};
    frame->Collections().DumpCollectionTo(out, b);
    EXPECT_EQ(test::ReadFileBytes(out + "/B/a.wav"), "old");
    services.Boxes.Answers = {MessageAnswer::Yes};
    frame->Collections().DumpCollectionTo(out, b);
    EXPECT_EQ(test::ReadFileBytes(out + "/B/a.wav"), test::ReadFileBytes(dir.Sub("lib/a.wav")));
    // The dump answered with No leaves just the question; the one answered with Yes adds a
    // question and "Ready".
    EXPECT_EQ(services.Boxes.Texts,
              (Texts{"folder allready existing. continue?", "folder allready existing. continue?", "Ready"}));
    // A default-built iterator is the end, so this says the folder is not empty and the loop below
    // has names to check.
    EXPECT_EQ(fs::directory_iterator(out + "/B") == fs::directory_iterator(), false);
    for (const auto& entry : fs::directory_iterator(out + "/B"))
        EXPECT_EQ(entry.path().filename().string().find(".wavoria-copy"), std::string::npos);

    // Dumping into the files' own folder: the collection "lib" below dir is
    // that folder; the members' files are left whole.
    const std::string before = test::ReadFileBytes(dir.Sub("lib/a.wav"));
    b->Name = "lib";
    services.Boxes.Texts.clear();
    services.Boxes.Answers = {MessageAnswer::Yes};
    frame->Collections().DumpCollectionTo(dir.Path(), b);
    EXPECT_EQ(test::ReadFileBytes(dir.Sub("lib/a.wav")), before);
    EXPECT_EQ(services.Boxes.Texts.back(), "Ready");

    // A loaded name that would leave the chosen folder is refused.
    for (std::string name :
         {std::string("../x"), std::string(".."), std::string("."), std::string(""), std::string("a\0b", 3)}) {
        // The name is set directly on the collection, past the name prompt. The one with a NUL is
        // built with its length, 3, because the string would otherwise end after "a".
        b->Name = name;
        services.Boxes.Texts.clear();
        frame->Collections().DumpCollectionTo(out, b);
        ASSERT_EQ(services.Boxes.Texts.size(), 1u);
        EXPECT_NE(services.Boxes.Texts[0].find("not usable as a folder name"), std::string::npos);
    }
    // out lies directly below dir, so "../x" would have landed here. The next line looks for "a",
    // what a system call would make of the name with the NUL.
    EXPECT_FALSE(fs::exists(dir.Sub("x")));
    EXPECT_FALSE(fs::exists(out + "/a"));
}

TEST_F(CollectionCommandsTest, ALoadedNameWithASlashIsRefusedByTheRowMenuDump)
{
    // A file written elsewhere with such a name.
    const std::string file = dir.Sub("bad.wavorix");
    {
        // A document of its own, written without menus or prompt, so the name reaches the file
        // unchecked and the main document is not involved.
        CWavoriaDoc other;
        other.AddCollection("../x");
        ASSERT_TRUE(SaveCollections(file, other));
    }
    frame->Collections().OpenCollectionsFile(file);
    ASSERT_EQ(RowNames(), Texts{"../x"});
    SelectCollection(0);
    services.Picker.Result = dir.MakeDir("out");
    // Takes the row menu's way into the dump, where the test above used the main menu and a direct
    // call; both have to refuse the name.
    list->RunListCommand(cmd::DumpCollectionRow);
    // Exactly one text: the refusal, with no "Ready" after it.
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_NE(services.Boxes.Texts[0].find("../x"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.Sub("x")));
}

TEST_F(CollectionCommandsTest, DeleteFromDiskRemovesTheRowAndEveryMembership)
{
    CAudioDataRecord* a = audios->RecordAt(0);
    // Copied before the deletion, because the record leaves its folders there and a should not be
    // read afterwards.
    const std::string path = a->Path;
    // Rows 1 and 2 are B and C, so with the scanned folder the record sits in three places before
    // it goes.
    for (int row : {1, 2}) AttachRecord(*list->CollectionAt(row), *a);

    services.Boxes.Answers = {MessageAnswer::No};
    // The result tells whether the file was deleted: 0 after No, 1 after Yes.
    EXPECT_EQ(frame->Files().DeleteRecordFromDisk(a), 0);
    EXPECT_TRUE(fs::exists(path));

    services.Boxes.Answers = {MessageAnswer::Yes};
    EXPECT_EQ(frame->Files().DeleteRecordFromDisk(a), 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(services.Boxes.Texts, (Texts{"Are you sure ? \r\nAction will definitely delete " + path + " from disk",
                                           "Are you sure ? \r\nAction will definitely delete " + path + " from disk",
                                           path + " deleted from disk"}));
    EXPECT_EQ(audios->RowCount(), 2);
    EXPECT_EQ(list->CollectionAt(1)->DisplayCount, 0);
    EXPECT_EQ(list->CollectionAt(2)->DisplayCount, 0);
    EXPECT_TRUE(list->CollectionAt(1)->Records.empty());
}

}  // namespace
}  // namespace wavoria
