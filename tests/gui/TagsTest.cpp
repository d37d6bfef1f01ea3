// Tags: the editor on the selected rows (Ctrl+T, the context menu), the
// Tags column, the tags filter beside the search field, and the tags kept
// in the library index.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/WavoriaApp.h"
#include "browse/TagsDialog.h"
#include "resources/CommandIds.h"
#include "tests/gui/FindByNameFixture.h"

namespace wavoria {
namespace {

// Drives tag editing through the window and through the document, then checks what the list
// column, the filter and the tag list make of it. The window tests pick rows by file name, open
// the editor or call ChangeTags directly, and read the result back from widgets and records. The
// index tests instead run two application objects, one after the other, on the same working
// directory and library, so whatever the second one knows of tags was kept by the first.
class TagsTest : public test::FindByNameFixture {
protected:
    // Clears first, because each name is then added to the selection with Select; without that,
    // rows from an earlier call would be edited too.
    void SelectRows(const QStringList& names)
    {
        audios->clearSelection();
        for (const QString& name : names)
            audios->selectionModel()->select(audios->model()->index(RowOf(name), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Returns null when no editor came up, so callers assert on it before use. The editor must not
    // block: the tests go on working with it after the key click has returned.
    CTagsDialog* OpenEditor()
    {
        audios->setFocus();
        QTest::keyClick(audios, Qt::Key_T, Qt::ControlModifier);
        return frame->findChild<CTagsDialog*>();
    }
    static QStringList Items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    // setText replaces whatever the field held, so text left by a refused tag cannot mix into the
    // next one.
    static void Add(CTagsDialog* editor, const QString& tag)
    {
        editor->TagField()->setText(tag);
        QTest::keyClick(editor->TagField(), Qt::Key_Return);
    }
    // A record holds only its TagSet; the document's tags turn that into names. The name must be
    // that of a listed row.
    std::vector<std::string> TagsOf(const char* name) const
    {
        return doc.Tags().Names(audios->RecordAt(RowOf(QString::fromLatin1(name)))->TagSet);
    }
    // Works on a copy. With both sides sorted, a comparison ignores the order of rows but still
    // notices missing or doubled names.
    static QStringList Sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    const QString kick = QStringLiteral("Kick 01.wav"), snare = QStringLiteral("Snare 01.wav"),
                  hat = QStringLiteral("hat.wav");
};

TEST_F(TagsTest, TheEditorShowsWhatAllAndWhatSomeCarryAndActsOnEveryFile)
{
    SelectRows({kick});
    CTagsDialog* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Add(editor, QStringLiteral("acoustic"));
    editor->close();
    // Handles what the close left pending before the next OpenEditor, whose findChild takes the
    // first editor it meets under the frame.
    QApplication::processEvents();

    SelectRows({kick, snare});
    editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Tags of 2 audios"));
    // Kick carries acoustic and Snare nothing, so the two share no tag and acoustic is partial.
    EXPECT_EQ(Items(editor->SharedList()), QStringList{});
    EXPECT_EQ(Items(editor->PartialList()), QStringList{"acoustic"});
    Add(editor, QStringLiteral("  dark "));  // trimmed
    EXPECT_EQ(Items(editor->SharedList()), QStringList{"dark"});
    EXPECT_EQ(TagsOf("Kick 01.wav"), (std::vector<std::string>{"acoustic", "dark"}));
    EXPECT_EQ(TagsOf("Snare 01.wav"), std::vector<std::string>{"dark"});
    EXPECT_EQ(TagsOf("hat.wav"), std::vector<std::string>{});

    // Removing what only some carry takes it off those.
    editor->PartialList()->item(0)->setSelected(true);
    QTest::mouseClick(editor->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(TagsOf("Kick 01.wav"), std::vector<std::string>{"dark"});
    EXPECT_EQ(Items(editor->PartialList()), QStringList{});
    EXPECT_FALSE(doc.IsModified()) << "collection files hold no tags";

    // What cannot be a tag is refused, with the reason.
    const struct {
        QString Text;
        const char* Message;
    } refused[] = {
        {QString(), "A tag cannot be empty."},
        {QString(101, QLatin1Char('x')), "A tag can be 100 characters long at most."},
        {QStringLiteral("two\tparts"), "A tag cannot hold control characters (tabs, line breaks)."},
    };
    for (const auto& r : refused) {
        // Emptied for each case, so the comparison proves that this text alone raised exactly one
        // message.
        services.Boxes.Texts.clear();
        Add(editor, r.Text);
        EXPECT_EQ(services.Boxes.Texts, std::vector<std::string>{r.Message}) << r.Message;
    }
    // None of the three refused texts reached the files: dark is still all they share.
    EXPECT_EQ(Items(editor->SharedList()), QStringList{"dark"});
    editor->close();
}

TEST_F(TagsTest, TheTagsColumnAndTheFilterAskAllOrAnyOfTheTypedTags)
{
    doc.ChangeTags({audios->RecordAt(RowOf(kick))}, {"kick", "dark"}, {});
    doc.ChangeTags({audios->RecordAt(RowOf(snare))}, {"dark"}, {});
    // The column's distance from the first fact column is also its command's distance from the
    // first column command.
    frame->Action(cmd::FactColumnFirst + AudioRowsModel::TagsColumn - AudioRowsModel::FirstFactColumn)->trigger();
    EXPECT_FALSE(audios->isColumnHidden(AudioRowsModel::TagsColumn));
    // Given as kick, dark but shown in alphabetical order.
    EXPECT_EQ(audios->model()->index(RowOf(kick), AudioRowsModel::TagsColumn).data().toString(),
              QStringLiteral("dark, kick"));

    QLineEdit* tags = pane->TagsFilter();
    const struct {
        const char* Typed;
        bool Any;
        QStringList Shown;
    } cases[] = {
        {"dark", false, {kick, snare}},
        {"dark, kick", false, {kick}},
        {"kick,dark", true, {kick, snare}},
        {"dark, nothing-has-this", false, {}},
        {"dark, nothing-has-this", true, {kick, snare}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Index 0 asks for all typed tags, 1 for any. A tag nobody carries therefore empties the
        // list under 0 and changes nothing under 1.
        pane->TagsMatch()->setCurrentIndex(c.Any ? 1 : 0);
        tags->setText(QString::fromLatin1(c.Typed));
        EXPECT_EQ(Sorted(ListedNames()), Sorted(c.Shown));
    }
    // With the words typed too, and in every folder.
    pane->TagsMatch()->setCurrentIndex(0);
    tags->setText(QStringLiteral("dark"));
    // Words and tags must both match: Kick 01.wav carries dark too, but drops out here.
    Type(QStringLiteral("snare"));
    EXPECT_EQ(ListedNames(), QStringList{snare});
    ClickScope();
    EXPECT_EQ(ListedNames(), QStringList{snare}) << "Snare fat.wav carries no tags";
    // A tag given later brings its files in.
    doc.ChangeTags({FindRecordByPath(frame->Folders(), dir.Sub("lib/Drums/Snare fat.wav"))}, {"dark"}, {});
    // The filter is not touched again; the change of tags alone has to refresh the list.
    EXPECT_EQ(Sorted(ListedNames()), Sorted({snare, QStringLiteral("Snare fat.wav")}));
    field->clear();
    tags->clear();
    ClickScope();
    EXPECT_EQ(ListedNames(), ChosenFolderNames()) << "nothing asked: the folder as it is";
}

TEST_F(TagsTest, TheTagListCountsEachTagsFilesAndAClickShowsThemFromEveryFolder)
{
    auto* list = frame->findChild<QListWidget*>(QStringLiteral("TagList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    doc.ChangeTags({audios->RecordAt(RowOf(kick)), audios->RecordAt(RowOf(snare))}, {"dark"}, {});
    doc.ChangeTags({audios->RecordAt(RowOf(kick))}, {"kick"}, {});
    doc.ChangeTags({FindRecordByPath(frame->Folders(), dir.Sub("lib/Drums/KICK deep.wav"))}, {"kick"}, {});
    EXPECT_EQ(Items(list), (QStringList{"dark (2)", "kick (2)"}));
    // Item 1 is "kick (2)". The click must put the bare tag into the filter, without its count,
    // and widen the scope, since KICK deep.wav lies in another folder.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(pane->ScopeButton()->isChecked());
    EXPECT_EQ(pane->TagsFilter()->text(), QStringLiteral("kick"));
    EXPECT_EQ(Sorted(ListedNames()), Sorted({kick, QStringLiteral("KICK deep.wav")}));
    // Kick 01.wav loses both tags, leaving dark on the snare and kick on KICK deep.wav, one file
    // each.
    doc.ChangeTags({audios->RecordAt(RowOf(kick))}, {}, {"kick", "dark"});
    EXPECT_EQ(Items(list), (QStringList{"dark (1)", "kick (1)"}));
}

class TagsIndexTest : public ::testing::Test {
protected:
    void SetUp() override { test::ClearUserSettings(); }
    CommandLine Line()
    {
        return ParseCommandLine(
            {QStringLiteral("wavoria"), QStringLiteral("--working-dir=") + QString::fromStdString(work.Path())});
    }
    // A failed wait ends only this helper, not the test that called it.
    static void Scan(CWavoriaApp& app, const std::string& root)
    {
        app.MainFrame()->StartScan(root);
        ASSERT_TRUE(test::WaitUntil([&] { return app.MainFrame()->ScanRunning() == 0; }));
    }
    // Tests look records up anew after each scan instead of keeping pointers across it.
    static CAudioDataRecord* Find(CWavoriaApp& app, const std::string& path)
    {
        return FindRecordByPath(app.MainFrame()->Scan().Folders(), path);
    }
    test::TempDir work, dir;
    test::FakeServices services;
};

// Two files of the same name in two packs keep their own tags.
TEST_F(TagsIndexTest, TagsComeBackAfterARescanAndAtTheNextStartEachOnItsOwnFile)
{
    // Empty files will do, as only their paths matter here: the names are equal, so a lookup by
    // name alone would mix up the two tag sets.
    const std::string kickA = dir.WriteFile("lib/a/kick.wav", "");
    const std::string kickB = dir.WriteFile("lib/b/kick.wav", "");
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, dir.Sub("lib"));
        app.Doc()->ChangeTags({Find(app, kickA)}, {"acoustic", "dry"}, {});
        app.Doc()->ChangeTags({Find(app, kickB)}, {"808"}, {});
        // The same folder again within one run: the tags must outlast the rescan before a restart
        // is tried.
        Scan(app, dir.Sub("lib"));
        EXPECT_EQ(app.Doc()->Tags().Names(Find(app, kickA)->TagSet), (std::vector<std::string>{"acoustic", "dry"}));
        // Exits inside the block, so the first application is finished and destroyed before the
        // second starts on its working directory.
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    Scan(app, dir.Sub("lib"));
    EXPECT_EQ(app.Doc()->Tags().Names(Find(app, kickA)->TagSet), (std::vector<std::string>{"acoustic", "dry"}));
    EXPECT_EQ(app.Doc()->Tags().Names(Find(app, kickB)->TagSet), std::vector<std::string>{"808"});
    EXPECT_EQ(app.ExitInstance(0), 0);
}

}  // namespace
}  // namespace wavoria
