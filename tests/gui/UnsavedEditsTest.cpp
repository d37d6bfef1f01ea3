// Every change that the collection file stores asks before the program
// closes; a change it does not store (a comment on an audio no collection
// holds) lets the window close at once.
#include <QPlainTextEdit>
#include <functional>
#include <ostream>
#include <string>

#include "app/CollectionCommands.h"
#include "collections/DlgCollection.h"
#include "core/CollectionFile.h"
#include "resources/CommandIds.h"
#include "tests/gui/CollectionFixture.h"

namespace wavoria {
namespace {

// Declared ahead because the two types need each other: Gesture's function takes the fixture by
// reference, and the fixture names Gesture as its parameter type.
class UnsavedEditsTest;

// One edit and the name it goes by. Run plays the edit on the fixture and checks that it took
// effect, so a gesture that misses its target is told apart from a change that did not mark the
// document.
struct Gesture {
    const char* Case;
    std::function<void(UnsavedEditsTest&)> Run;
};

// GoogleTest finds this overload through the namespace of Gesture and prints a parameter with it.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const Gesture& g, std::ostream* os)
{
    *os << g.Case;
}

// The gestures are lambdas outside the class and reach only its public names, hence the using
// declarations in the public part. The TEST_F at the end shares this fixture but has no parameter,
// so neither it nor SetUp may call GetParam.
class UnsavedEditsTest : public test::CollectionFixture, public ::testing::WithParamInterface<Gesture> {
public:
    // What the gestures use.
    using CollectionFixture::AudioRow;
    using CollectionFixture::audios;
    using CollectionFixture::frame;
    using CollectionFixture::InAudioList;
    using CollectionFixture::list;
    using CollectionFixture::MemberNames;
    using CollectionFixture::RowCenter;
    using CollectionFixture::RowNames;
    using CollectionFixture::SelectAudios;
    using CollectionFixture::SelectCollection;
    using CollectionFixture::services;

    // B holds a.wav and b.wav, saved to a file and opened again: what a user
    // has after "Open Collections".
    void SetUp() override
    {
        test::CollectionFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a fixture that is half set up.
        if (HasFatalFailure()) return;
        // Index 1 is B. This pointer is for the document as it is before the file is opened;
        // afterwards the list is asked for the collection again.
        tag_Folder* b = list->CollectionAt(1);
        AttachRecord(*b, *audios->RecordAt(AudioRow("a.wav")));
        AttachRecord(*b, *audios->RecordAt(AudioRow("b.wav")));
        const std::string file = dir.Sub("kit.wavorix");
        ASSERT_TRUE(SaveCollections(file, doc));
        ASSERT_TRUE(frame->Collections().OpenCollectionsFile(file));
        // The gestures must start from an unmodified document. If the attaching above still
        // counted as a change, the tests would pass whatever a gesture did.
        ASSERT_FALSE(doc.IsModified());
        ASSERT_EQ(list->CollectionAt(1)->Records.size(), 2u);
    }

    // The collection window showing B, with its list.
    QAbstractItemView* OpenB()
    {
        list->ShowCollection(1);
        CDlgCollection& dlg = list->CollectionWindow();
        EXPECT_TRUE(dlg.HasWindow());
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and null is returned. The gestures check for it before they use the view.
        if (!dlg.HasWindow()) return nullptr;
        // Puts the window 40 pixels to the right of the main frame, so that neither covers the
        // other.
        dlg.Window()->move(frame->frameGeometry().right() + 40, frame->y());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
        return dlg.Window()->findChild<QAbstractItemView*>();
    }

    // Closes the main window, answering Cancel: true when it asked first.
    bool CloseAsks()
    {
        // Drops the texts of earlier boxes, so that the comparison below sees the questions of
        // this close alone.
        services.Boxes.Texts.clear();
        services.Boxes.Answers = {MessageAnswer::Cancel};
        const bool closed = frame->close();
        // The whole list is compared: exactly one box with exactly this text counts as asking.
        // With another question, or two, asked is false, and if the window then stayed open the
        // check below fails too.
        const bool asked = services.Boxes.Texts == std::vector<std::string>{"Save changes to Database?"};
        EXPECT_EQ(closed, !asked) << "Cancel keeps the window open";
        return asked;
    }
};

TEST_P(UnsavedEditsTest, AGestureThatChangesTheFileAsksAtExit)
{
    // An ASSERT that fails inside the gesture leaves only the lambda, so the two checks below
    // still run and may fail as a consequence. The first failure reported is the one to look at.
    GetParam().Run(*this);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(CloseAsks());
}

// The function at the end names the tests by their index, because a GoogleTest name may hold only
// letters, digits and underscores, while the Case texts have spaces. Moving a gesture therefore
// renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(
    Gestures, UnsavedEditsTest,
    ::testing::Values(
        Gesture{"a comment typed in the collection window",
         [](UnsavedEditsTest& t) {
             QAbstractItemView* rows = t.OpenB();
             ASSERT_NE(rows, nullptr);
             // Column 2 holds the comment. The double click opens an editor inside the view, which
             // is why it is looked up as a child of the view.
             QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {},
                                rows->visualRect(rows->model()->index(0, 2)).center());
             auto* editor = rows->findChild<QPlainTextEdit*>(QStringLiteral("CommentEditor"));
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor, "tight kick");
             QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, t.RowCenter(rows, 1));  // stores it
             EXPECT_EQ(t.list->CollectionAt(1)->Records[0]->Comment, "tight kick");
         }},
        Gesture{"a comment typed in the audio list on a member",
         [](UnsavedEditsTest& t) {
             // The row is looked up once and used again for the check after the edit, which
             // therefore also relies on the row staying where it is.
             const int row = t.AudioRow("a.wav");
             QTest::mouseDClick(t.audios->viewport(), Qt::LeftButton, {},
                                t.audios->visualRect(t.audios->model()->index(row, 2)).center());
             auto* editor = t.audios->findChild<QPlainTextEdit*>(QStringLiteral("CommentEditor"));
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor, "tight kick");
             QTest::mouseClick(t.audios->viewport(), Qt::LeftButton, {}, t.RowCenter(t.audios, t.AudioRow("c.wav")));
             EXPECT_EQ(t.audios->RecordAt(row)->Comment, "tight kick");
         }},
        Gesture{"audios removed with the minus key",
         [](UnsavedEditsTest& t) {
             QAbstractItemView* rows = t.OpenB();
             ASSERT_NE(rows, nullptr);
             rows->selectionModel()->select(rows->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             QTest::keyClick(rows, Qt::Key_Minus);
             EXPECT_EQ(t.list->CollectionAt(1)->Records.size(), 1u);
             EXPECT_EQ(rows->model()->rowCount(), 1) << "the window follows";
         }},
        Gesture{"a collection removed",
         [](UnsavedEditsTest& t) {
             // Index 2 lies between B and D, so the names left over show that this collection went
             // and no other.
             t.SelectCollection(2);
             t.frame->Action(cmd::RemoveCollection)->trigger();
             EXPECT_EQ(t.RowNames(), (std::vector<std::string>{"Default Collection", "B", "D"}));
         }},
        Gesture{"audios dragged onto a collection",
         [](UnsavedEditsTest& t) {
             t.SelectAudios({t.AudioRow("c.wav")});
             const QPoint from = t.RowCenter(t.audios, t.AudioRow("c.wav"));
             // The events of a drag go to the widget where the button was pressed, so the target,
             // row 3 of the collection list, has to be given in the audio list's coordinates.
             const QPoint over = t.InAudioList(t.RowCenter(t.list, 3));
             QTest::mousePress(t.audios->viewport(), Qt::LeftButton, {}, from);
             // The drag is played in steps: a short move away from the press, a move over the
             // target, then the release at that same point.
             QTest::mouseMove(t.audios->viewport(), from + QPoint(0, 8));
             QTest::mouseMove(t.audios->viewport(), over);
             QTest::mouseRelease(t.audios->viewport(), Qt::LeftButton, {}, over);
             EXPECT_EQ(t.MemberNames(t.list->CollectionAt(3)), std::vector<std::string>{"c.wav"});
             EXPECT_EQ(t.list->model()->index(3, 0).data().toString(), QStringLiteral("D (1)"));
         }},
        Gesture{"a collection renamed",
         [](UnsavedEditsTest& t) {
             t.SelectCollection(1);
             t.list->setFocus();
             // The answer has to be in place before the call, because the prompt is answered while
             // RenameCollection runs.
             t.services.Prompt.Answer = "Kicks";
             t.list->RenameCollection();
             // The number is the count of members: a.wav and b.wav from SetUp stay in the renamed
             // collection.
             EXPECT_EQ(t.list->model()->index(1, 0).data().toString(), QStringLiteral("Kicks (2)"));
         }}),
    [](const ::testing::TestParamInfo<Gesture>& info) { return std::to_string(info.index); });

// The counterpart of the gestures: SetUp attached only a.wav and b.wav, so c.wav belongs to no
// collection.
TEST_F(UnsavedEditsTest, ACommentOnAnAudioNoCollectionHoldsClosesWithoutAQuestion)
{
    const int row = AudioRow("c.wav");
    audios->EditComment(row);
    ASSERT_NE(audios->CommentEditor().Window(), nullptr);
    QTest::keyClicks(audios->CommentEditor().Window(), "not in the file");
    audios->CommentEditor().EndEdit();
    // Shows that the comment did arrive in the record. Otherwise an edit that got lost would also
    // leave the document unmodified and the test would pass for the wrong reason.
    EXPECT_EQ(audios->RecordAt(row)->Comment, "not in the file");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(CloseAsks());
}

}  // namespace
}  // namespace wavoria
