// Find by name above the audio list: the words typed in the search field,
// in the chosen folder or in every folder of the last scan.

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <algorithm>
#include <filesystem>

#include "browse/AudioSearch.h"
#include "core/NameQuery.h"
#include "core/PathHelpers.h"
#include "resources/CommandIds.h"
#include "tests/gui/FindByNameFixture.h"

namespace wavoria {
namespace {

TEST(FindByNameMatch, WordsMatchByUnicodeCaseFolding)
{
    const struct {
        const char* Query;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"kick", "Big KICK 01.wav", true},
        {"KICK", "big kick 01.wav", true},
        {"kick  01", "Big KICK 01.wav", true},   // repeated blanks
        {" 01 kick ", "Big KICK 01.wav", true},  // any order, blanks at the ends
        {"kick 02", "Big KICK 01.wav", false},   // every word must occur
        {"ärger", "ÄRGER.wav", true},
        {"ÄRGER", "ärger.wav", true},
        {"Ärger", "Arger.wav", false},
        {"straße", "STRAẞE.wav", true},    // capital sharp s folds to ß
        {"strasse", "Straße.wav", false},  // simple folding: ß is not "ss"
        {"straße", "STRASSE.wav", false},
        {"σ", "ΣΑΣ.wav", true},
        {"ς", "σ.wav", true},             // final sigma folds to sigma
        {"k", "\xE2\x84\xAA.wav", true},  // the Kelvin sign folds to an ASCII k
        // Bytes that are not UTF-8: compared as the screen shows them.
        {"kick", "\xFF\xFE KICK.wav", true},
        {"caf", "Caf\xE9.wav", true},
        {"café", "Caf\xE9.wav", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameQuery(c.Query, FoldNameText).Matches(c.Name), c.Matches) << c.Query << " in " << c.Name;
}

// The search row shows its texts whole in the default font; TextsFit.* runs
// at twice the scale as well.
TEST(TextsFit, SearchRow)
{
    CAudioPane pane(nullptr);
    pane.resize(600, 300);  // the middle pane of the main window's first size
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const QToolButton* scope = pane.ScopeButton();
    EXPECT_GE(scope->width(), scope->sizeHint().width());
    EXPECT_GE(scope->sizeHint().width(), QFontMetrics(scope->font()).horizontalAdvance(scope->text()));
    const QLineEdit* field = pane.SearchField();
    EXPECT_GE(field->width(), QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()) + 8);
    EXPECT_LT(field->geometry().right(), scope->x()) << "side by side";
    EXPECT_LT(field->geometry().bottom(), pane.List()->y()) << "above the list";
    // The filter row: each control as wide as its text needs, all within the pane.
    for (QWidget* w : std::initializer_list<QWidget*>{pane.FormatFilter(), pane.RateFilter(), pane.ChannelsFilter(),
                                                      pane.BitsFilter(), pane.FromFilter(), pane.ToFilter()}) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        EXPECT_LE(w->geometry().right(), pane.width()) << w->objectName().toStdString();
        EXPECT_GT(w->y(), field->geometry().bottom());
        EXPECT_LT(w->geometry().bottom(), pane.List()->y());
    }
}

using FindByNameTest = test::FindByNameFixture;

TEST_F(FindByNameTest, CtrlFFocusesTheFieldAndEscGivesTheFolderBack)
{
    const QString statusBefore = frame->StatusText();
    audios->setFocus();
    QTest::keyClick(audios, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);

    QTest::keyClicks(field, QStringLiteral("KICK"));
    EXPECT_EQ(ListedNames(), QStringList{"Kick 01.wav"});
    EXPECT_EQ(frame->StatusText(), QStringLiteral("1 of 3 audios"));
    QTest::keyClicks(field, QStringLiteral("  x"));
    EXPECT_TRUE(ListedNames().isEmpty());
    EXPECT_EQ(frame->StatusText(), QStringLiteral("0 of 3 audios"));

    // Ctrl+F again from the list selects what the field holds, so typing replaces it.
    audios->setFocus();
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("snare"));
    EXPECT_EQ(field->text(), QStringLiteral("snare"));
    EXPECT_EQ(ListedNames(), QStringList{"Snare 01.wav"});

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), audios);
    EXPECT_EQ(ListedNames(), ChosenFolderNames());
    EXPECT_EQ(frame->StatusText(), statusBefore);
}

// Each keystroke narrows or widens; the rows always equal a fresh search.
TEST_F(FindByNameTest, TypingAndErasingAlwaysShowsExactlyTheMatches)
{
    for (bool library : {false, true}) {
        if (library) ClickScope();
        ASSERT_EQ(pane->ScopeButton()->isChecked(), library);
        const QStringList scope = library ? LibraryNames() : ChosenFolderNames();
        field->setFocus();
        for (QChar c : QStringLiteral("kick d")) {
            QTest::keyClick(field, c.toLatin1());
            const QStringList words = field->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QStringList expected;
            for (const QString& name : scope)
                if (std::all_of(words.begin(), words.end(),
                                [&](const QString& w) { return name.contains(w, Qt::CaseInsensitive); }))
                    expected << name;
            EXPECT_EQ(ListedNames(), expected) << field->text().toStdString() << " library " << library;
            EXPECT_EQ(frame->StatusText(), QStringLiteral("%1 of %2 audios").arg(expected.size()).arg(scope.size()));
        }
        for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(ListedNames(), library ? LibraryNames("k") : ChosenFolderNames("k"));
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(ListedNames(), ChosenFolderNames()) << "no words: the chosen folder";
    }
}

TEST_F(FindByNameTest, TheToggleSearchesEveryFolderInWalkOrderNamingEachRowsFolder)
{
    Type(QStringLiteral("kick"));
    ClickScope();
    EXPECT_EQ(ListedNames(), LibraryNames("kick"));
    ASSERT_EQ(ListedNames().size(), 3);
    EXPECT_EQ(frame->StatusText(), QStringLiteral("3 of 7 audios"));
    // The first line names the folder; the format follows once it was read.
    for (int row = 0; row < audios->RowCount(); ++row) {
        const QString folder = QString::fromStdString(CSonderRoutinen::GetDirectory(audios->RecordAt(row)->Path));
        EXPECT_EQ(audios->model()->index(row, 0).data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0),
                  folder);
    }
    // The tooltip the pointer brings up over a row.
    const int deep = RowOf("Sub kick.wav");
    ASSERT_GE(deep, 0);
    const QPoint at = RowCenter(audios, deep);
    QHelpEvent help(QEvent::ToolTip, at, audios->viewport()->mapToGlobal(at));
    QApplication::sendEvent(audios->viewport(), &help);
    EXPECT_EQ(QToolTip::text().section(QLatin1Char('\n'), 0, 0), QString::fromStdString(dir.Sub("lib/Drums/Deep")));
    QToolTip::hideText();

    ClickScope();
    EXPECT_EQ(ListedNames(), QStringList{"Kick 01.wav"});
    EXPECT_EQ(frame->StatusText(), QStringLiteral("1 of 3 audios"));
    EXPECT_FALSE(audios->model()->index(0, 0).data(Qt::ToolTipRole).toString().contains(QString::fromStdString(root)))
        << "one folder: no folder line";
}

TEST_F(FindByNameTest, ChoosingAFolderWhileSearching)
{
    // In the chosen folder: the search follows the tree.
    Type(QStringLiteral("snare"));
    ChooseFolder("Drums");
    EXPECT_EQ(ListedNames(), QStringList{"Snare fat.wav"});
    EXPECT_EQ(frame->StatusText(), QStringLiteral("1 of 2 audios"));

    // In the library: the rows stay, with their selection; the folder is
    // what the list shows once the search ends.
    ClickScope();
    EXPECT_EQ(ListedNames(), LibraryNames("snare"));
    audios->selectRow(1);
    ChooseFolder("Deep");
    EXPECT_EQ(ListedNames(), LibraryNames("snare"));
    EXPECT_TRUE(audios->selectionModel()->isRowSelected(1, {}));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(ListedNames(), QStringList{"Sub kick.wav"});
}

TEST_F(FindByNameTest, ARescanWhileSearchingShowsTheMatchesOfTheNewScan)
{
    Type(QStringLiteral("kick"));
    ClickScope();
    ASSERT_EQ(audios->RowCount(), 3);
    const RecordPtr before = audios->RecordAt(0)->shared_from_this();
    dir.WriteFile("lib/Other/kick three.wav", "");
    Scan();

    EXPECT_EQ(field->text(), QStringLiteral("kick")) << "the search stays";
    EXPECT_EQ(ListedNames(), LibraryNames("kick"));
    ASSERT_EQ(audios->RowCount(), 4);
    EXPECT_EQ(frame->StatusText(), QStringLiteral("4 of 8 audios"));
    EXPECT_FALSE(before->IsAlive());
    for (int row = 0; row < audios->RowCount(); ++row) {
        EXPECT_TRUE(audios->RecordAt(row)->IsAlive()) << row;
        EXPECT_NE(audios->RecordAt(row), before.get()) << row;
    }
    ClickScope();
    EXPECT_EQ(ListedNames(), ChosenFolderNames("kick"));
}

TEST_F(FindByNameTest, DeletingAFoundFileTakesItsRowAndCountsItNoMore)
{
    Type(QStringLiteral("kick"));
    ClickScope();
    const int row = RowOf("Sub kick.wav");
    ASSERT_GE(row, 0);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, RowCenter(audios, row),
                           audios->viewport()->mapToGlobal(RowCenter(audios, row)));
    QApplication::sendEvent(audios->viewport(), &menu);
    ASSERT_EQ(audios->RightClickRow(), row);
    audios->PopupMenu()->close();
    services.Boxes.Answers = {MessageAnswer::Yes, MessageAnswer::Ok};
    audios->RunListCommand(cmd::DeleteFromDisk);

    EXPECT_FALSE(std::filesystem::exists(dir.Sub("lib/Drums/Deep/Sub kick.wav")));
    EXPECT_EQ(ListedNames(), LibraryNames("kick"));
    EXPECT_EQ(audios->RowCount(), 2);
    EXPECT_EQ(frame->StatusText(), QStringLiteral("2 of 6 audios"));
    QTest::keyClicks(field, QStringLiteral(" deep"));
    EXPECT_EQ(ListedNames(), QStringList{"KICK deep.wav"});
    EXPECT_EQ(frame->StatusText(), QStringLiteral("1 of 6 audios"));
}

// The names are gathered in slices (here a folder per slice); a keystroke
// before the end finishes the gathering and finds exactly the matches, and
// a rescan meanwhile starts it anew.
TEST_F(FindByNameTest, TheNamesAreGatheredInSlicesAndFinishedByAKeystroke)
{
    AudioSearch& search = *pane->Search();
    search.SetGatherSliceForTesting(0);
    ClickScope();
    search.LibraryChanged();  // as after a check walk: the index is made anew
    search.PrepareSoon();
    EXPECT_FALSE(search.Prepared()) << "not all in one go";
    ASSERT_TRUE(test::WaitUntil([&] { return search.Prepared(); }));
    Type(QStringLiteral("kick"));
    EXPECT_EQ(ListedNames(), LibraryNames("kick"));
    QTest::keyClick(field, Qt::Key_Escape);

    dir.WriteFile("lib/Other/kick three.wav", "");
    search.LibraryChanged();
    search.PrepareSoon();
    QCoreApplication::processEvents();
    ASSERT_FALSE(search.Prepared());
    Scan();
    search.PrepareSoon();
    ASSERT_FALSE(search.Prepared());
    QTest::keyClick(field, Qt::Key_K);
    EXPECT_TRUE(search.Prepared());
    QTest::keyClicks(field, QStringLiteral("ick"));
    EXPECT_EQ(ListedNames(), LibraryNames("kick"));
    ASSERT_EQ(ListedNames().size(), 4);
    EXPECT_EQ(frame->StatusText(), QStringLiteral("4 of 8 audios"));
    for (int row = 0; row < audios->RowCount(); ++row) EXPECT_TRUE(audios->RecordAt(row)->IsAlive()) << row;
}

}  // namespace
}  // namespace wavoria
