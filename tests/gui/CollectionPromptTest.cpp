/*
 * Checks the modal name prompt and the in-place comment editor, above all what both do with text
 * that holds a tag of the collection file. A prompt blocks inside Ask, so AskWith queues the
 * user's actions beforehand and they run in the dialog's own event loop. The prompt refuses a bad
 * name and stays open, while the editor refuses a bad comment, closes and leaves the record as it
 * was. Refusals are read from a fake message box.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "collections/DlgPromt.h"
#include "core/AudioRecords.h"
#include "core/WavoriaDoc.h"
#include "extras/Editor.h"
#include "tests/gui/GuiFakes.h"

namespace wavoria {
namespace {

// Runs the prompt modally; act runs inside its event loop, once it shows.
int AskWith(CDlgPromt& dlg, const std::string& prompt, const std::function<void()>& act)
{
    // Has to be queued before Ask, which does not return until the dialog is left. The captured
    // references stay valid for the same reason, and dlg as context drops the call if the dialog
    // is gone.
    QTimer::singleShot(0, &dlg, [&] {
        if (QTest::qWaitForWindowExposed(&dlg)) act();
        if (dlg.isVisible()) dlg.reject();  // never hang a test
    });
    return dlg.Ask(prompt);
}

// The ways a user can leave the prompt. The first two give the result 1, the last two give 2.
enum class Leave { OkButton, EnterKey, CancelButton, EscKey };

struct PromptCase {
    const char* Name;
    const char* Typed;
    Leave How;
    int Result;
    // What Answer() gives afterwards. For a cancelled prompt that is the answer of the earlier
    // prompt, "before", not the typed text.
    const char* Answer;
};

class PromptLeaving : public ::testing::TestWithParam<PromptCase> {};

// Asks twice with one dialog. The first prompt is answered with "before", so the second shows both
// that a cancel keeps an older answer and that title and focus are set anew.
TEST_P(PromptLeaving, GivesTheResultAndTheAnswer)
{
    const PromptCase& c = GetParam();
    test::FakeMessageBoxes boxes;
    CDlgPromt dlg(&boxes);
    // A first prompt, answered, gives the answer a cancel must keep.
    bool fieldEmptyWithFocus = false;
    ASSERT_EQ(AskWith(dlg, "first name",
                      [&] {
                          // Stored here and checked after the prompt has closed, since the field's
                          // state on opening can be seen just from inside the event loop.
                          fieldEmptyWithFocus = dlg.Field()->text().isEmpty() && dlg.focusWidget() == dlg.Field();
                          QTest::keyClicks(dlg.Field(), QStringLiteral("before"));
                          QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
                      }),
              1);
    ASSERT_EQ(dlg.Answer(), "before");
    EXPECT_TRUE(fieldEmptyWithFocus);
    dlg.Field()->clear();  // the field keeps its text from one Ask to the next

    QString title;
    bool fieldHasFocus = false;
    const int result = AskWith(dlg, "enter new name", [&] {
        title = dlg.windowTitle();
        fieldHasFocus = dlg.focusWidget() == dlg.Field();
        QTest::keyClicks(dlg.Field(), QString::fromUtf8(c.Typed));
        switch (c.How) {
            case Leave::OkButton:
                QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
                break;
            case Leave::EnterKey:
                QTest::keyClick(dlg.Field(), Qt::Key_Return);
                break;
            case Leave::CancelButton:
                QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
                break;
            case Leave::EscKey:
                QTest::keyClick(dlg.Field(), Qt::Key_Escape);
                break;
        }
    });
    EXPECT_EQ(title, QStringLiteral("enter new name")) << "each Ask shows its own prompt";
    EXPECT_TRUE(fieldHasFocus);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(dlg.Answer(), c.Answer);
    // No case holds a collection tag; "<b>" in the first one is ordinary text and must not bring
    // up a message.
    EXPECT_TRUE(boxes.Texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Prompt, PromptLeaving,
    ::testing::Values(PromptCase{"OkTakesTheTextAsTyped", "  Drums - 808 <b> ", Leave::OkButton, 1,
                                 "  Drums - 808 <b> "},
                      PromptCase{"EnterIsOk", "Pads", Leave::EnterKey, 1, "Pads"},
                      PromptCase{"OkWithNothingTypedGivesAnEmptyAnswer", "", Leave::OkButton, 1, ""},
                      PromptCase{"CancelKeepsTheOldAnswer", "typed", Leave::CancelButton, 2, "before"},
                      PromptCase{"EscIsCancel", "typed", Leave::EscKey, 2, "before"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Prompt, ANameHoldingACollectionTagIsRefusedAndThePromptStaysOpenToMendIt)
{
    test::FakeMessageBoxes boxes;
    CDlgPromt dlg(&boxes);
    bool stillOpen = false;
    QString keptText;
    const int result = AskWith(dlg, "New collection: Enter name", [&] {
        QTest::keyClicks(dlg.Field(), "Kicks</name>");
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        // The click is handled before mouseClick returns, so a prompt that had accepted the name
        // would be hidden by now. The same Ask goes on and gives 1 after the second click.
        stillOpen = dlg.isVisible();
        keptText = dlg.Field()->text();
        dlg.Field()->setText(QStringLiteral("Kicks"));
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(keptText, QStringLiteral("Kicks</name>")) << "the user mends what was typed";
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], CDlgPromt::RefusedNameText("</name>"));
    // Checks the wording itself, since the line above compares the text with the function that
    // builds it.
    EXPECT_NE(boxes.Texts[0].find("\"</name>\""), std::string::npos);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dlg.Answer(), "Kicks");
}

TEST(Prompt, CancelAfterARefusalLeavesTheAnswerAlone)
{
    test::FakeMessageBoxes boxes;
    CDlgPromt dlg(&boxes);
    const int result = AskWith(dlg, "enter new name", [&] {
        QTest::keyClicks(dlg.Field(), "<file>");
        // Enter is refused just as the button is, so the prompt is still there for the Cancel
        // click.
        QTest::keyClick(dlg.Field(), Qt::Key_Return);
        QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(dlg.Answer(), "");
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

// The in-place editor over a plain parent, writing through a document.
class EditorRefusal : public ::testing::Test {
protected:
    // The record starts with the comment "old", so a refused edit can be told from one that stored
    // something.
    EditorRefusal()
    {
        record = CreateRecord("/lib/a.wav", "a.wav", folder);
        record->Comment = "old";
        parent.resize(400, 200);
        parent.show();
    }
    // Opens the editor on the record and replaces its text. A failed ASSERT leaves this helper
    // alone, not the calling test.
    void Type(const QString& text)
    {
        ASSERT_EQ(editor.StartEdit(&parent, QRect(10, 10, 200, 60), record), 1);
        editor.Window()->clear();
        editor.Window()->setFocus();
        QTest::keyClicks(editor.Window(), text);
    }

    CWavoriaDoc doc;
    test::FakeMessageBoxes boxes;
    CEditor editor{&doc, &boxes};
    tag_Folder folder{"f", "/lib"};
    CAudioDataRecord* record = nullptr;
    QWidget parent;
};

TEST_F(EditorRefusal, ACommentHoldingATagIsNotStoredAndTheUserIsTold)
{
    Type(QStringLiteral("snare</comment>"));
    // Gives 1 although the comment is refused: the edit has ended and the window is gone, and the
    // boxes are what tells of the refusal.
    EXPECT_EQ(editor.EndEdit(), 1);
    EXPECT_EQ(record->Comment, "old");
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(editor.Window(), nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], CEditor::RefusedCommentText("</comment>"));
    EXPECT_EQ(boxes.Buttons[0], MessageButtons::Ok);
}

TEST_F(EditorRefusal, AnOrdinaryCommentWithAnglesAndTwoLinesIsStoredSilently)
{
    Type(QStringLiteral("a <b> - c"));
    // Return starts a new line instead of ending the edit, and the break is stored as "\r\n". The
    // second line ends in "comment>", which without its "<" is no tag.
    QTest::keyClick(editor.Window(), Qt::Key_Return);
    QTest::keyClicks(editor.Window(), QStringLiteral("comment>"));
    editor.EndEdit();
    EXPECT_EQ(record->Comment, "a <b> - c\r\ncomment>");
    EXPECT_TRUE(boxes.Texts.empty());
}

}  // namespace
}  // namespace wavoria
