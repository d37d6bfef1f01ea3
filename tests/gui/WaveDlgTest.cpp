/*
 * Drives the wave dialog through its own menu, buttons and keys, and judges it by the pixels of
 * its view, the lines of its text box and the files it writes. The fixture puts a function in
 * place of the file dialog: it records each question and returns Answer, so a test sets Answer
 * first and then chooses a menu entry. Sample files are made in a temporary folder from recipes,
 * which lets the expected rows, times and samples be worked out. Two tests stand apart from the
 * fixture: one opens the real file dialog, the other reaches the wave dialog through the main
 * frame.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/MainFrame.h"
#include "browse/WaveDlg.h"
#include "core/AudioFile.h"
#include "extras/DialogUnits.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// The colour of the curves. qRgb sets the alpha to 255, as do the pixels of an RGB32 image, so
// whole values can be compared.
const QRgb Red = qRgb(255, 0, 0);

// The wave dialog shown on its own, its file dialogs answered by Answer.
class WaveDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be set before a menu entry is chosen; otherwise a test would not control which
        // path the dialog gets.
        dialog.SetFileChooser([this](const WaveFileQuestion& question) {
            Asked.push_back(question);
            return Answer;
        });
        dialog.Show(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.Window()));
    }

    // Chooses the "File" menu's entry with the text.
    void Choose(const QString& text)
    {
        ASSERT_TRUE(dialog.MenuBar());
        // The text must match exactly. The entry is triggered directly, without opening the menu,
        // and a missing entry fails the test instead of passing unnoticed.
        for (QAction* popup : dialog.MenuBar()->actions())
            for (QAction* entry : popup->menu()->actions())
                if (entry->text() == text) return entry->trigger();
        FAIL() << "no menu entry " << text.toStdString();
    }

    // Answer keeps this path afterwards. A test that saves next must set Answer again, or the save
    // would go to the file just opened.
    void Open(const std::string& path)
    {
        Answer = path;
        Choose(QStringLiteral("Open"));
    }

    // Empty parts are kept: a text that ends in a line break gives an empty last string, and an
    // empty box gives one empty string, not an empty list.
    QStringList Lines() const { return dialog.TextBox()->toPlainText().split(QLatin1Char('\n')); }

    // The rows of the view that hold a red pixel, top to bottom.
    std::vector<int> RedRows() const
    {
        // Grabbing makes the view paint itself again, and a painting with samples adds a time line
        // to the text box. Tests that check the lines therefore read them before they look at
        // pixels.
        const QImage shown = dialog.WaveView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<int> rows;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) == Red) {
                    rows.push_back(y);
                    // One red pixel is enough, so a row is listed once and front() and back() are
                    // the top and bottom of what is drawn.
                    break;
                }
        return rows;
    }

    bool ViewIsBlack() const
    {
        // The conversion to RGB32 gives the pixels a fixed alpha, so that the comparison with
        // opaque black depends on the colour alone.
        const QImage shown = dialog.WaveView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != qRgb(0, 0, 0)) return false;
        return true;
    }

    test::TempDir dir;
    CWaveDlg dialog;
    // The path the next file question gets. Empty, as at the start, stands for a cancelled dialog.
    std::string Answer;
    // The questions in the order they were asked, for the test that checks their contents.
    std::vector<WaveFileQuestion> Asked;
};

// The time differs from run to run, so only the form of the line is checked. The anchors rule out
// other text on the same line.
const QRegularExpression TimeLine(QStringLiteral("^Zeichnen in \\d+ ms$"));

TEST_F(WaveDlgTest, WindowMenuAndControlsAsLaidOut)
{
    // The positions are given in dialog units and converted with the same function, so the checks
    // do not depend on the font or scale in use.
    QDialog* window = dialog.Window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Wave Dialog"));
    EXPECT_FALSE(window->isModal());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)) << "no close box";

    const QList<QAction*> popups = dialog.MenuBar()->actions();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->text(), QStringLiteral("File"));
    QStringList texts;
    QList<int> commands;
    for (QAction* entry : popups[0]->menu()->actions()) {
        // Texts and command ids are collected side by side in menu order, so the two comparisons
        // below also tie each text to its command.
        texts << entry->text();
        commands << entry->data().toInt();
    }
    EXPECT_EQ(texts, (QStringList{"Open", "Safe As"}));
    EXPECT_EQ(commands, (QList<int>{cmd::WaveOpen, cmd::WaveSaveAs}));
    // Pins the numbers themselves; the comparison above would still hold if a constant changed.
    EXPECT_EQ(cmd::WaveOpen, 32773);
    EXPECT_EQ(cmd::WaveSaveAs, 32794);

    EXPECT_EQ(dialog.CloseButton()->text(), QStringLiteral("CLOSE"));
    EXPECT_EQ(window->focusWidget(), dialog.CloseButton());
    EXPECT_EQ(dialog.WaveView()->geometry(), DialogUnitsToPixels(35, 38, 246, 76));
    // The text box and the button may have grown for their texts, never shrunk.
    const QRect text = dialog.TextBox()->geometry();
    // The corner must match exactly, while width and height are lower bounds.
    EXPECT_EQ(text.topLeft(), DialogUnitsToPixels(7, 125, 215, 53).topLeft());
    EXPECT_GE(text.width(), DialogUnitsToPixels(7, 125, 215, 53).width());
    EXPECT_GE(text.height(), DialogUnitsToPixels(7, 125, 215, 53).height());
    EXPECT_TRUE(dialog.TextBox()->isReadOnly());
    const QRect button = dialog.CloseButton()->geometry();
    EXPECT_GE(button.width(), DialogUnitsToPixels(50, 14).width());
    EXPECT_GE(button.height(), DialogUnitsToPixels(50, 14).height());
    EXPECT_NEAR(button.bottom(), text.bottom(), 1) << "the button's bottom stays level with the box's";
    EXPECT_GT(button.left(), text.right());
    const QSize client = dialog.CloseButton()->parentWidget()->size();
    EXPECT_GE(client.width(), DialogUnitsToPixels(316, 185).width());
    EXPECT_GE(client.height(), DialogUnitsToPixels(316, 185).height());
    // QRect::right() is left + width - 1, the last column inside the button.
    EXPECT_LE(button.right(), client.width());

    EXPECT_TRUE(dialog.TextBox()->toPlainText().isEmpty());
    EXPECT_TRUE(ViewIsBlack());
}

TEST_F(WaveDlgTest, OpenDrawsTheFileAndListsItsFormat)
{
    // The view is 369 x 124 pixels: mono about the middle row 62, stereo's
    // channels about rows 31 and 93 in the upper and lower half.
    const struct {
        const char* Name;
        test::AudioRecipe Recipe;
        // The fourth number of a recipe counts frames, not samples, so the time does not depend on
        // the channels: 110250 frames at 44100 per second give 2500 ms, 11025 at 22050 give 500
        // ms.
        QStringList FormatLines;
        // Mono at 0.8 swings 0.8 * 62 = 49.6 rows about row 62, from 12.4 to 111.6. In stereo a
        // channel has 31 rows to each side: the upper curve starts at 31 - 24.8 = 6.2, and the
        // lower one ends at 105, about 12 rows below its middle at 93.
        int LowestRed, HighestRed;  // the red rows' range; -1: no red at all
        bool RowsAboutTheMiddle;    // red rows on row 62 (one curve) or not (two)
    } cases[] = {
        {"mono.wav",
         {test::Wav16, 44100, 1, 44100, test::Signal::Sine, 441.0, 0.8},
         {"dwType= 00010002", "Samplerate=44100", "Channels=1", "Time(ms)=1000"},
         12,
         112,
         true},
        {"stereo.wav",
         {test::Wav16, 44100, 2, 110250, test::Signal::Sine, 441.0, 0.8},
         {"dwType= 00010002", "Samplerate=44100", "Channels=2", "Time(ms)=2500"},
         6,
         105,
         false},
        {"three.aif",
         {test::Aiff24, 22050, 3, 11025, test::Signal::Sine, 441.0, 0.8},
         {"dwType= 00020003", "Samplerate=22050", "Channels=3", "Time(ms)=500"},
         -1,
         -1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.Sub(c.Name);
        test::WriteAudioFile(path, c.Recipe);
        // Old text that the opening has to replace; if it stayed, the count and order of the lines
        // below would not fit.
        dialog.SetText("left from before", false);
        Open(path);

        const QStringList lines = Lines();
        // The seven are an empty line, the time line, four format lines and the empty string after
        // the last line break. ASSERT, because the lines are indexed next.
        ASSERT_EQ(lines.size(), 7) << dialog.TextBox()->toPlainText().toStdString();
        EXPECT_EQ(lines[0], QString());
        EXPECT_TRUE(TimeLine.match(lines[1]).hasMatch()) << lines[1].toStdString();
        EXPECT_EQ(lines.mid(2, 4), c.FormatLines);
        EXPECT_EQ(lines[6], QString());

        EXPECT_EQ(dialog.Picture().size(), dialog.WaveView()->size());
        const std::vector<int> red = RedRows();
        // Three channels get no curve, so there are no rows to compare.
        if (c.LowestRed < 0) {
            EXPECT_TRUE(red.empty());
            continue;
        }
        ASSERT_FALSE(red.empty());
        // One row of tolerance allows for rounding between sample values and pixel rows.
        EXPECT_NEAR(red.front(), c.LowestRed, 1);
        EXPECT_NEAR(red.back(), c.HighestRed, 1);
        // A mono curve crosses the middle row. In stereo the upper curve ends near row 31 + 24.8 =
        // 55.8 and the lower one starts near 81, so row 62 stays free.
        EXPECT_EQ(std::find(red.begin(), red.end(), 62) != red.end(), c.RowsAboutTheMiddle);
    }
}

TEST_F(WaveDlgTest, MoreThanTwoChannelsShowTheirTextAtTheTopLeft)
{
    const std::string path = dir.Sub("quad.wav");
    test::WriteAudioFile(path, {test::Wav16, 8000, 4, 800, test::Signal::Sine, 441.0, 0.5});
    Open(path);
    EXPECT_TRUE(TimeLine.match(Lines()[1]).hasMatch());

    // Black letters on a white ground from (10, 1), nothing left of them.
    const QImage shown = dialog.WaveView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QFontMetrics metrics(QApplication::font());
    // The area is measured with the application font and widened by one pixel on each side, to
    // allow for letter edges that reach slightly past it.
    const QRect textArea = QRect(10, 1, metrics.horizontalAdvance(QStringLiteral("zu viele Kanäle")), metrics.height())
                               .adjusted(-1, -1, 1, 1);
    int white = 0, black = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            if (!textArea.contains(x, y)) {
                // ASSERT stops at the first wrong pixel, whose position is printed; EXPECT could
                // report thousands.
                ASSERT_EQ(p, qRgb(0, 0, 0)) << x << "," << y;
                continue;
            }
            // Each comparison adds 0 or 1. The grey pixels of smoothed letters count for neither
            // colour.
            white += p == qRgb(255, 255, 255);
            black += p == qRgb(0, 0, 0);
        }
    }
    EXPECT_GT(white, textArea.width() * textArea.height() / 2);
    EXPECT_GT(black, 10);
}

TEST_F(WaveDlgTest, OnlyTheFirstFiveSecondsAreDrawnAndSaved)
{
    // Seven seconds: +0.5 for the first five, -0.5 after them.
    const int rate = 8000;
    AudioData source;
    // The time is left at 0 here, so the 7000 ms expected later must come from the file's length.
    source.Info = {WaveFormat16, rate, 1, 0};
    // 56000 samples in all, of which the first 40000 are positive. The change of sign makes
    // anything read past five seconds visible, both in the picture and in the saved file.
    for (int f = 0; f < 7 * rate; ++f) source.Samples.push_back(f < 5 * rate ? 0.5 : -0.5);
    source.SampleCount = static_cast<std::int32_t>(source.Samples.size());
    const std::string path = dir.Sub("long.wav");
    ASSERT_EQ(WriteWave(path, source.Info, source), 1);

    Open(path);
    // The text tells the length of the whole file, although fewer samples are drawn and saved.
    EXPECT_EQ(Lines()[5], QStringLiteral("Time(ms)=7000"));
    const std::vector<int> red = RedRows();
    ASSERT_FALSE(red.empty());
    // 62 - 0.5 * 62 = 31. The negative part would lie at row 93.
    EXPECT_EQ(red.front(), 31);  // +0.5
    EXPECT_LE(red.back(), 62) << "nothing of the negative part below the middle";

    const std::string saved = dir.Sub("cut.wav");
    Answer = saved;
    Choose(QStringLiteral("Safe As"));
    AudioData back;
    // Read without a limit, so the length found is that of the saved file and not a cut made by
    // this reading.
    ASSERT_EQ(ReadAudio(saved, NoLimit, back.Info, back), 1);
    EXPECT_EQ(back.Info, (AudioInfo{WaveFormat16, rate, 1, 5000}));
    ASSERT_EQ(back.SampleCount, 5 * rate);
    // One step of 16 bits is allowed. A single sample from after the fifth second would be off by
    // 1.0.
    for (double v : back.Samples) ASSERT_NEAR(v, 0.5, 1.0 / 32768);
}

TEST_F(WaveDlgTest, SaveAsWritesTheSamplesReadAsA16BitWav)
{
    // The sources differ in container, sample width and channels, while the saved file is a 16 bit
    // wave each time. The three channel file shows that samples can be saved even when no curve is
    // drawn for them.
    const struct {
        const char* Name;
        test::AudioRecipe Recipe;
    } cases[] = {
        {"stereo24.aif", {test::Aiff24, 22050, 2, 33075, test::Signal::Sine, 441.0, 0.7}},
        {"mono.au", {test::Au16, 11025, 1, 5000, test::Signal::Pulses, 0.0, 0.9}},
        {"three.wav", {test::Wav16, 48000, 3, 4800, test::Signal::Sine, 1000.0, 0.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.Sub(c.Name);
        test::WriteAudioFile(path, c.Recipe);
        Open(path);
        // The source's full name stays in front, as in mono.au.saved.wav, so the save cannot
        // replace the file it came from.
        const std::string saved = dir.Sub(std::string(c.Name) + ".saved.wav");
        Answer = saved;
        Choose(QStringLiteral("Safe As"));

        AudioData back;
        ASSERT_EQ(ReadAudio(saved, NoLimit, back.Info, back), 1);
        EXPECT_EQ(back.Info.Format, WaveFormat16);
        EXPECT_EQ(back.Info.SampleRate, c.Recipe.SampleRate);
        EXPECT_EQ(back.Info.Channels, c.Recipe.Channels);
        const std::vector<double> expected = test::MakeSamples(c.Recipe);
        // The sizes must agree before the loop below indexes both lists with the same number.
        ASSERT_EQ(back.Samples.size(), expected.size());
        // Two trips through 16 bits, each scaled by 32767 / 32768 on writing.
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(back.Samples[i], expected[i], 3.0 / 32768) << i;
    }
}

TEST_F(WaveDlgTest, FailedReadsCancelsAndSavesWithoutSamplesChangeNothingSilently)
{
    // Before any file: the values are all 0.
    const std::string junk = dir.WriteFile("notes.wav", "not audio at all");
    Open(junk);
    // Six lines instead of seven: without samples nothing is drawn, so the time line is missing
    // while the format block still appears.
    EXPECT_EQ(Lines(), (QStringList{"", "dwType= 00000000", "Samplerate=0", "Channels=0", "Time(ms)=0", ""}));
    EXPECT_TRUE(ViewIsBlack());

    // Saving without samples writes nothing.
    Answer = dir.Sub("nothing.wav");
    Choose(QStringLiteral("Safe As"));
    EXPECT_FALSE(std::filesystem::exists(dir.Sub("nothing.wav")));

    const std::string good = dir.Sub("good.wav");
    test::WriteAudioFile(good, {test::Wav16, 32000, 2, 16000, test::Signal::Sine, 441.0, 0.5});
    Open(good);
    // Makes sure that there is a curve to lose; without it the black view after the next failed
    // read would prove nothing.
    ASSERT_FALSE(ViewIsBlack());

    // A file that cannot be read: black, no time line, the last values again.
    Open(junk);
    // The values are those of good.wav, 16000 frames at 32000 being 500 ms. A failed read drops
    // the samples but leaves the format fields as they were.
    EXPECT_EQ(Lines(), (QStringList{"", "dwType= 00010002", "Samplerate=32000", "Channels=2", "Time(ms)=500", ""}));
    EXPECT_TRUE(ViewIsBlack());

    // Cancelled dialogs do nothing at all.
    Open(good);
    // Taken before the view is looked at again, since that may add a line and spoil the
    // comparison.
    const QString before = dialog.TextBox()->toPlainText();
    // An empty path is how the file question reports a cancel.
    Answer.clear();
    Choose(QStringLiteral("Open"));
    Choose(QStringLiteral("Safe As"));
    EXPECT_EQ(dialog.TextBox()->toPlainText(), before);
    EXPECT_FALSE(ViewIsBlack());

    // A path that cannot be written: silence.
    Answer = dir.Sub("no/such/folder/x.wav");
    Choose(QStringLiteral("Safe As"));
    EXPECT_FALSE(std::filesystem::exists(Answer));
    // The dialog stays open after the failed write, so the user can choose another place.
    EXPECT_FALSE(dialog.Window()->isHidden());
}

TEST_F(WaveDlgTest, EveryPaintingWithSamplesAddsATimeLine)
{
    // repaint() paints before it returns, unlike update(), so the text box can be checked on the
    // next line.
    dialog.WaveView()->repaint();
    EXPECT_TRUE(dialog.TextBox()->toPlainText().isEmpty()) << "no samples: no line";

    const std::string path = dir.Sub("mono.wav");
    test::WriteAudioFile(path, {});
    Open(path);
    ASSERT_EQ(Lines().size(), 7);
    dialog.WaveView()->repaint();  // as when the window is uncovered
    const QStringList lines = Lines();
    // The format block ends in a line break and the new time line brings one of its own in front.
    // Index 6 therefore stays empty and the new text stands at index 7.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[6], QString()) << "after the format block's closing line break";
    EXPECT_TRUE(TimeLine.match(lines[7]).hasMatch()) << lines[7].toStdString();
}

TEST_F(WaveDlgTest, EscAndCloseDestroyTheWindowAndReleaseTheSamplesEnterDoesNothing)
{
    const std::string path = dir.Sub("stereo.wav");
    test::WriteAudioFile(path, {test::Wav16, 44100, 2, 4410, test::Signal::Sine, 441.0, 0.5});
    // Both ways of closing must leave the same state, so they run through the same checks. The
    // window shown at the end of the first round serves the second.
    const std::function<void()> ways[] = {
        [this] { QTest::keyClick(dialog.Window(), Qt::Key_Escape); },
        [this] { QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton); },
    };
    for (const auto& close : ways) {
        Open(path);
        // In a QDialog, Enter normally presses the default button, which here could close the
        // window. Both keys are tried, one on the window and one on the button that has the focus
        // at first.
        QTest::keyClick(dialog.Window(), Qt::Key_Return);
        QTest::keyClick(dialog.CloseButton(), Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(dialog.HasWindow()) << "Enter closes nothing";
        ASSERT_TRUE(dialog.Window()->isVisible());
        // 4410 frames of two channels: SampleCount counts the samples of both channels together.
        EXPECT_EQ(dialog.Audio().SampleCount, 8820);

        // A QPointer turns null when its object is destroyed, so it can tell a hidden window from
        // a deleted one.
        QPointer<QDialog> window = dialog.Window();
        close();
        EXPECT_FALSE(dialog.HasWindow());
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(dialog.Audio().Samples.empty());
        EXPECT_EQ(dialog.Audio().SampleCount, 0);
        // 4410 frames at 44100 are 100 ms. Closing releases the samples but not the format fields.
        EXPECT_EQ(dialog.Audio().Info, (AudioInfo{WaveFormat16, 44100, 2, 100})) << "the values stay";
        // The window is deleted by a posted event that has not been handled yet, which is why it
        // could still be asked for its visibility above. Sending these events now completes the
        // deletion within the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());

        // Shown again: a new window with an empty text box and a black view.
        dialog.Show(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.Window()));
        EXPECT_TRUE(dialog.TextBox()->toPlainText().isEmpty());
        EXPECT_TRUE(ViewIsBlack());
    }
}

TEST_F(WaveDlgTest, FileDialogsAskWithTheDefinedFilterNameAndExtension)
{
    // Answer is empty, so both questions count as cancelled and are merely recorded: Open first,
    // the save second.
    Choose(QStringLiteral("Open"));
    Choose(QStringLiteral("Safe As"));
    ASSERT_EQ(Asked.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Asked[i].Save, i == 1);
        EXPECT_EQ(Asked[i].Filter, "audio Files (*.wav; *.aif)|*.wav; *.aif|All Files (*.*)|*.*||");
        EXPECT_EQ(Asked[i].InitialName, "*.wav");
        EXPECT_EQ(Asked[i].DefaultExtension, "wav");
    }

    // The filter text holds pairs of description and patterns divided by bars. Qt wants the
    // patterns in brackets with spaces between them, and *.* becomes *, which also matches names
    // without a dot.
    EXPECT_EQ(NameFiltersOf(WaveFileFilter),
              (QStringList{"audio Files (*.wav; *.aif) (*.wav *.aif)", "All Files (*.*) (*)"}));
    EXPECT_EQ(NameFiltersOf("Collections (*.wavorix)|*.wavorix||"),
              (QStringList{"Collections (*.wavorix) (*.wavorix)"}));
    EXPECT_TRUE(NameFiltersOf("").isEmpty());
}

// The program's own file dialog, as the user meets it.
TEST(WaveDlgFileDialog, ShowsTheFilterDescriptionsAndTakesOnlyWhatItMay)
{
    test::TempDir dir;
    test::WriteAudioFile(dir.Sub("a.wav"), {});
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList shownFilters;
        QString name, suffix;
        // Directory is neither of the modes expected below, so a dialog that was never reached
        // cannot pass by its starting value. The true of confirmsOverwrite does the same for the
        // save round.
        QFileDialog::FileMode mode = QFileDialog::Directory;
        QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
        bool confirmsOverwrite = true;
        // AskWaveFile blocks until its dialog closes, so the check has to be queued before the
        // call and runs inside the dialog's own event loop. The captured variables are still alive
        // then.
        QTimer::singleShot(0, [&] {
            auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!fileDialog) {
                ADD_FAILURE() << "no file dialog";
                // Another modal window would keep the call from returning, so it is closed and the
                // test can go on to report the failure.
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            // These object names belong to the widgets of Qt's own file dialog; a native dialog of
            // the platform would not have them.
            if (auto* types = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
            if (auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name = nameEdit->text();
            suffix = fileDialog->defaultSuffix();
            mode = fileDialog->fileMode();
            accept = fileDialog->acceptMode();
            confirmsOverwrite = !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
            // Closes the dialog as a cancel, which lets AskWaveFile return, with an empty path.
            fileDialog->reject();
        });
        EXPECT_EQ(AskWaveFile(nullptr, {save, WaveFileFilter, "*.wav", "wav"}), "") << "cancelled";
        // The box shows the descriptions alone, without the second pair of brackets that
        // NameFiltersOf adds for Qt.
        EXPECT_EQ(shownFilters, (QStringList{"audio Files (*.wav; *.aif)", "All Files (*.*)"}));
        EXPECT_EQ(name, QStringLiteral("*.wav"));
        EXPECT_EQ(suffix, QStringLiteral("wav"));
        EXPECT_EQ(mode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        EXPECT_EQ(accept, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_FALSE(confirmsOverwrite && save) << "an existing file is replaced without asking";
    }
}

// Run at the default scale here and at twice the scale in a process of its
// own (tests/CMakeLists.txt).
TEST_F(WaveDlgTest, TextsFitTheirControls)
{
    const QPushButton* button = dialog.CloseButton();
    // The size hint is what the style needs for the text with its frame, so a smaller button could
    // cut the text off.
    EXPECT_GE(button->width(), button->sizeHint().width());
    EXPECT_GE(button->height(), button->sizeHint().height());

    for (QAction* popup : dialog.MenuBar()->actions()) {
        const QRect title = dialog.MenuBar()->actionGeometry(popup);
        EXPECT_GE(title.width(), dialog.MenuBar()->fontMetrics().horizontalAdvance(popup->text()));
        EXPECT_LE(title.right(), dialog.Window()->width());
        const QMenu* menu = popup->menu();
        for (QAction* entry : menu->actions())
            EXPECT_GE(menu->actionGeometry(entry).width(), menu->fontMetrics().horizontalAdvance(entry->text()));
    }

    // After an open the whole text shows without scrolling, also with long values.
    const std::string path = dir.Sub("wide.wav");
    // 192000 * 3 / 2 frames are one and a half seconds. The high rate makes the sample rate line a
    // digit longer than usual.
    test::WriteAudioFile(path, {test::Wav24, 192000, 3, 192000 * 3 / 2, test::Signal::Silence, 0.0, 0.0});
    Open(path);
    ASSERT_EQ(Lines().size(), 7);
    EXPECT_EQ(Lines()[3], QStringLiteral("Samplerate=192000"));
    QPlainTextEdit* box = dialog.TextBox();
    QApplication::processEvents();  // the scroll bars follow the layout
    // A maximum of 0 means that there is nothing to scroll to, so the whole text is visible.
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0)
        << Lines().size() << " lines, box " << box->height() << " viewport " << box->viewport()->height() << " line "
        << box->fontMetrics().lineSpacing() << " margin " << box->document()->documentMargin();
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    const QFontMetrics boxMetrics(box->font());
    // The document keeps its margin on both sides, hence twice the value.
    const int margins = 2 * static_cast<int>(box->document()->documentMargin());
    for (const QString& line : Lines())
        EXPECT_LE(boxMetrics.horizontalAdvance(line) + margins, box->viewport()->width()) << line.toStdString();
    EXPECT_LE(Lines().size() * boxMetrics.lineSpacing() + margins, box->viewport()->height());

    // The wave view's one text, drawn at (10, 1) in the picture's font.
    const QFontMetrics viewMetrics(QApplication::font());
    // The text starts at x = 10, so that offset counts towards the width it needs.
    EXPECT_LE(10 + viewMetrics.horizontalAdvance(QStringLiteral("zu viele Kanäle")), dialog.WaveView()->width());
    EXPECT_LE(1 + viewMetrics.height(), dialog.WaveView()->height());
}

TEST(WaveDlgFrame, CtrlAltShiftWShowsTheFramesOneDialog)
{
    test::ClearUserSettings();
    test::FakeServices services;
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // The frame is declared after the document and the services it works with, so it is destroyed
    // before them.
    CMainFrame frame(doc, services.Get());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    EXPECT_TRUE(frame.Action(cmd::WaveDialog)->isEnabled());
    QTest::keyClick(&frame, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    CWaveDlg& dialog = frame.WaveDialog();
    ASSERT_TRUE(dialog.HasWindow());
    EXPECT_TRUE(dialog.Window()->isVisible());
    EXPECT_EQ(dialog.Window()->parentWidget(), &frame);
    // Compared only while this window exists. After Esc a new window might get the same address,
    // so the later checks ask for a visible window and not for a different pointer.
    QDialog* first = dialog.Window();

    frame.RunCommand(cmd::WaveDialog);  // shown already: the same window
    EXPECT_EQ(dialog.Window(), first);

    QTest::keyClick(dialog.Window(), Qt::Key_Escape);
    // Esc ends the window but not the CWaveDlg, so the reference taken above stays valid and can
    // be compared after the next command.
    EXPECT_FALSE(dialog.HasWindow());
    frame.RunCommand(cmd::WaveDialog);
    EXPECT_EQ(&frame.WaveDialog(), &dialog) << "one object for the whole run";
    ASSERT_TRUE(dialog.HasWindow());
    EXPECT_TRUE(dialog.Window()->isVisible());
    // None of the steps, opening twice and closing included, brought up a message box.
    EXPECT_TRUE(services.Boxes.Texts.empty());
}

}  // namespace
}  // namespace wavoria
