// The file types beyond wav, aif and au: their boxes in the options dialog,
// a scan that lets them in, their pictures, previews and name tooltips.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidgetItem>
#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "app/DlgPreferencies.h"
#include "app/MainFrame.h"
#include "browse/AudioRowsModel.h"
#include "browse/LeftView.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "core/AudioFile.h"
#include "core/AudioFormats.h"
#include "extras/DialogUnits.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/LibraryAudio.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::FormatSample;

// Searches the whole widget tree below the dialog for the exact title. The result is null when no
// group has it, so callers check before they use it.
QGroupBox* Group(const QWidget& dialog, const QString& title)
{
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        if (g->title() == title) return g;
    return nullptr;
}

// Compares the whole text as the button stores it, so a mnemonic's ampersand would count as part
// of it. Null when there is no such button.
QPushButton* Button(const QWidget& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Tokens as the options store them: an ending such as "flac" becomes "flac|". The first three
// endings are skipped, which relies on ReadableFileEndings() beginning with wav, aif and au.
std::vector<std::string> FurtherTokens()
{
    std::vector<std::string> tokens;
    const std::vector<std::string> endings = ReadableFileEndings();
    for (std::size_t i = 3; i < endings.size(); ++i) tokens.push_back(endings[i] + "|");
    return tokens;
}

TEST(FileTypeBoxes, EachFurtherEndingHasABoxInRowsInsideTheGroupAndTheRestMovesDown)
{
    CDlgPreferencies dialog;
    const std::vector<std::string> further = FurtherTokens();
    ASSERT_FALSE(further.empty());
    ASSERT_EQ(dialog.TypeBoxCount(), 3 + static_cast<int>(further.size()));
    EXPECT_EQ(std::vector<std::string>(dialog.TypeTokens().begin(), dialog.TypeTokens().begin() + 3),
              (std::vector<std::string>{"wav|", "aif|", "au|"}));
    EXPECT_EQ(std::vector<std::string>(dialog.TypeTokens().begin() + 3, dialog.TypeTokens().end()), further);

    const QGroupBox* types = Group(dialog, QStringLiteral("file types"));
    const QGroupBox* height = Group(dialog, QStringLiteral("List Items Height"));
    ASSERT_TRUE(types && height);
    // The bottom of the first box's row is the line below which the further boxes have to start.
    const QRect definedRow = dialog.TypeBox(0)->geometry();
    // Sets keep equal positions once, so their sizes are the numbers of distinct rows and columns.
    std::set<int> rows, columns;
    for (int i = 0; i < dialog.TypeBoxCount(); ++i) {
        const QCheckBox* box = dialog.TypeBox(i);
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_EQ(box->text().toStdString() + "|", dialog.TypeTokens()[static_cast<std::size_t>(i)]);
        // geometry() is relative to the parent widget, so the two rectangles can be compared just
        // as long as box and group have the same parent.
        EXPECT_TRUE(types->geometry().contains(box->geometry())) << "inside the group's frame";
        if (i < 3) continue;
        EXPECT_GT(box->y(), definedRow.bottom()) << "below the defined boxes";
        rows.insert(box->y());
        columns.insert(box->x());
    }
    EXPECT_GE(columns.size(), 4u) << "several boxes a row";
    // Division rounded up: 10 further boxes in 4 columns need (10 + 3) / 4 = 3 rows, the last one
    // partly filled. A gap left in an earlier row could raise the row count above this.
    EXPECT_EQ(rows.size(), (further.size() + columns.size() - 1) / columns.size()) << "rows filled in turn";
    EXPECT_GE(height->y(), types->geometry().bottom()) << "what lay below the group moved down";
    EXPECT_GT(dialog.height(), DialogUnitsToPixelsY(185) + static_cast<int>(rows.size()) * DialogUnitsToPixelsY(11));
}

TEST(FileTypeBoxes, AFurtherBoxFollowsItsExactTokenAndIsStoredAfterTheDefinedOnes)
{
    const std::vector<std::string> further = FurtherTokens();
    // The cases below name these endings. Checking them first tells a missing format apart from a
    // box that follows its token wrongly.
    for (const char* needed : {"flac|", "mp3|", "aiff|", "snd|", "ogg|", "opus|"})
        ASSERT_NE(std::count(further.begin(), further.end(), needed), 0) << needed;
    // Stored goes into the options, Ticked is what the boxes then show, and AfterOk is what
    // accepting writes back. The text written follows the order of the boxes: "mp3|flac|aif|wav|"
    // comes back as "wav|aif|flac|mp3|". Tokens that tick no box are dropped, as "xflac|flac"
    // becoming empty shows.
    const struct {
        const char* Stored;
        std::set<std::string> Ticked;
        const char* AfterOk;
    } cases[] = {
        {"wav|flac|", {"wav|", "flac|"}, "wav|flac|"},
        {"mp3|flac|aif|wav|", {"wav|", "aif|", "flac|", "mp3|"}, "wav|aif|flac|mp3|"},
        {"opus|ogg|", {"ogg|", "opus|"}, "ogg|opus|"},
        {"aiff|", {"aiff|"}, "aiff|"},  // not the aif box: "aif|" occurs nowhere
        {"aif|", {"aif|"}, "aif|"},
        {"snd|", {"snd|"}, "snd|"},
        {"mau|", {"au|"}, "au|"},  // the defined boxes look for their text anywhere
        {"xflac|flac", {}, ""},    // neither a longer token nor text after the last bar
        {"wav|aif|au|", {"wav|", "aif|", "au|"}, "wav|aif|au|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        // Declared before the dialog, which writes its result back into this same object on
        // accept().
        Options options;
        options.FileTypes = c.Stored;
        CDlgPreferencies dialog;
        dialog.Prepare(options);
        std::set<std::string> ticked;
        // Tokens and boxes share one index, so the token at i names the box at i.
        for (int i = 0; i < dialog.TypeBoxCount(); ++i)
            if (dialog.TypeBox(i)->isChecked()) ticked.insert(dialog.TypeTokens()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(ticked, c.Ticked);
        dialog.accept();
        EXPECT_EQ(options.FileTypes, c.AfterOk);
    }
}

TEST(NameToolTip, TellsWhatThePictureWorkerReadAndNothingBefore)
{
    tag_Folder folder{"f", "/f"};
    CAudioDataRecord* record = CreateRecord("/f/a.flac", "a.flac", folder);
    AudioRowsModel rows;
    rows.ShowFolder(folder);
    const QModelIndex name = rows.index(0, AudioRowsModel::NameColumn);
    // The record's facts are still the default ones, and the model answers with an invalid value,
    // not with an empty text.
    EXPECT_FALSE(name.data(Qt::ToolTipRole).isValid()) << "not read yet";
    // The facts are set in the record directly, with no signal to the model, so the tooltip has to
    // be made from the record at the time it is asked for. 48000 Hz shows as 48 kHz and 2350 ms as
    // 2.35 s.
    record->Info = {0x170003, 48000, 2, 2350};
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), QStringLiteral("FLAC · 48 kHz · stereo · 24-bit · 2.35 s"));
    EXPECT_FALSE(rows.index(0, AudioRowsModel::WaveColumn).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(rows.index(0, AudioRowsModel::CommentColumn).data(Qt::ToolTipRole).isValid());
}

// A frame over a tiny library with one file of each format the audio
// library here writes, every file longer than the preview.
class EveryFormatScanTest : public ::testing::Test {
protected:
    // Sets up the document, then the frame with a real picture worker, then the sample files. The
    // scan is left to the test, since the file types have to be ticked before it.
    void SetUp() override
    {
        test::ClearUserSettings();
        ASSERT_TRUE(doc.OnNewDocument());
        UiServices ui = services.Get();
        // Has to be set before the frame is made, as the frame gets its services in the
        // constructor.
        ui.Pictures = &pictures;
        frame = std::make_unique<CMainFrame>(doc, ui);
        frame->SetDumpDir(dir.MakeDir("Dump"));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

        bool sub = false;
        // 1300 ms of sound leave something to cut off when the preview is limited to 1000 ms.
        for (const FormatSample& s : test::FormatSamples()) {
            const std::string path = dir.Sub(std::string(sub ? "lib/more/" : "lib/") + s.FileName);
            // A format that cannot be written here is noted and passed over. It is missing from
            // samples as well, so later counts compare with the files that exist.
            if (const std::string why = test::WriteWithLibrary(path, test::RecipeFor(s, 1300)); !why.empty()) {
                std::cout << "[ NOTE     ] " << s.FileName << " left out: " << why << '\n';
                continue;
            }
            // Holds a pointer to the sample, not a copy, so what FormatSamples() returns must last
            // as long as the test.
            samples[s.FileName] = &s;
            // Switches folders after a written file, not after one left out, so lib and lib/more
            // get files in turn and both have some once two are written.
            sub = !sub;
        }
    }

    // Ticks every file type box by mouse and sets a one-second preview by keys.
    void TickEveryTypeBox()
    {
        CDlgPreferencies& dialog = frame->OptionsDialog();
        // Queued before the command is run, because the dialog keeps RunCommand from returning
        // until it is closed. The clicks run in the dialog's event loop, and the one on OK ends
        // it.
        QTimer::singleShot(0, &dialog, [&] {
            for (int i = 0; i < dialog.TypeBoxCount(); ++i) {
                QCheckBox* box = dialog.TypeBox(i);
                // A click on a ticked box would clear it, so those are left alone. The point lies
                // near the left edge, on the tick mark and not in the empty space a wide box may
                // have beside its text.
                if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            }
            // Home goes to the slider's lowest value and Right one step up from there, so the
            // result does not depend on where the slider stood. The test checks that this gives
            // 1000 ms.
            QTest::keyClick(dialog.PreviewSlider(), Qt::Key_Home);
            QTest::keyClick(dialog.PreviewSlider(), Qt::Key_Right);
            QTest::mouseClick(Button(dialog, QStringLiteral("OK")), Qt::LeftButton);
        });
        frame->RunCommand(cmd::Options);
    }

    // An item below a collapsed parent has no visible rectangle to click in, so the parent has to
    // be expanded first.
    void ClickFolder(QTreeWidgetItem* item)
    {
        CLeftView* tree = frame->GetFolderTree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }

    // Every row of the list gets its picture; each shows what its file is,
    // and a click previews its first second as a 16-bit WAV.
    void ExpectRowsWork(std::set<std::string>& seen)
    {
        CWavoriaView* list = frame->GetAudioList();
        ASSERT_GT(list->RowCount(), 0);
        // Pictures are drawn for the rows in view: each row is scrolled to in turn.
        for (int r = 0; r < list->RowCount(); ++r) {
            list->scrollTo(list->model()->index(r, 0));
            const CAudioDataRecord* record = list->RecordAt(r);
            EXPECT_TRUE(test::WaitUntil([&] {
                // The state is read while the worker may be changing it. Failed ends the wait too,
                // so a bad picture shows up at once in the check for Ready further down and not as
                // a timeout here.
                const WavePictureState state = record->PictureState.load();
                return state == WavePictureState::Ready || state == WavePictureState::Failed;
            })) << record->Name
                << " got no picture";
        }

        AudioInfo previewed;
        // In place of playing, the first function reads the file it is given and leaves its facts
        // in previewed, so the checks see what would have been heard.
        list->Player()->SetSoundOutput({[&](const std::string& path) {
                                            AudioData data;
                                            return ReadAudio(path, NoLimit, previewed, data) == 1;
                                        },
                                        [](const void*, std::size_t) { return true; }});
        for (int r = 0; r < list->RowCount(); ++r) {
            const CAudioDataRecord* record = list->RecordAt(r);
            SCOPED_TRACE(record->Name);
            // Stops before the lookup below, where operator[] would add a null pointer for an
            // unknown name and the code would then follow it.
            ASSERT_EQ(samples.count(record->Name), 1u) << "only the written files are listed";
            const FormatSample& sample = *samples[record->Name];
            seen.insert(record->Name);
            EXPECT_EQ(record->PictureState.load(), WavePictureState::Ready);
            EXPECT_FALSE(record->HasFlag(AudioUnreadable));
            // The top four bits are left out of the comparison, as the sample's format is given
            // without them.
            EXPECT_EQ(record->Info.Format & 0x0FFFFFFF, sample.Format);
            EXPECT_EQ(record->Info.Channels, sample.Channels);
            const QModelIndex name = list->model()->index(r, AudioRowsModel::NameColumn);
            EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), QString::fromStdString(DescribeAudio(record->Info)));

            // Cleared before the click, so that facts left by the row before cannot pass for those
            // of a click that played nothing.
            previewed = {};
            list->scrollTo(name);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(name).center());
            // The preview changes the sample format but keeps rate and channels, and 1000 of the
            // 1300 ms remain.
            EXPECT_EQ(previewed.Format, WaveFormat16);
            EXPECT_EQ(previewed.SampleRate, record->Info.SampleRate);
            EXPECT_EQ(previewed.Channels, sample.Channels);
            EXPECT_EQ(previewed.LengthMs, 1000);
        }
        // The functions set above refer to the local variable previewed, so the player must not
        // keep them after this method.
        list->Player()->SetSoundOutput({});
    }

    // Members are destroyed in reverse order: the frame goes before the pictures, services and
    // document it uses, and the directory goes last.
    test::TempDir dir;
    CWavoriaDoc doc;
    test::FakeServices services;
    WavePictures pictures;
    std::unique_ptr<CMainFrame> frame;
    std::map<std::string, const FormatSample*> samples;  // by file name
};

// Goes the way a user would: tick the boxes, scan, click both folders. The boxes come first
// because the scan lets in just the ticked types.
TEST_F(EveryFormatScanTest, TickedBoxesLetEveryFormatInWithItsPictureToolTipAndPreview)
{
    ASSERT_GT(samples.size(), 3u);
    TickEveryTypeBox();
    // Stored order is the three defined types, then the further ones in the order of their boxes.
    std::string every = "wav|aif|au|";
    for (const std::string& token : FurtherTokens()) every += token;
    EXPECT_EQ(frame->CurrentOptions().FileTypes, every);
    EXPECT_EQ(frame->CurrentOptions().AudioMs, 1000);

    frame->StartScan(dir.Sub("lib"));
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
    CLeftView* tree = frame->GetFolderTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    // The one child is lib/more, which got every other written file.
    ASSERT_EQ(top->childCount(), 1);

    // Filled by both calls of ExpectRowsWork, so its size at the end covers the two folders
    // together.
    std::set<std::string> seen;
    ClickFolder(top);
    ExpectRowsWork(seen);

    // The name cell tells the pointer resting on it what its file is.
    CWavoriaView* list = frame->GetAudioList();
    list->scrollTo(list->model()->index(0, 0));
    const QRect cell = list->visualRect(list->model()->index(0, AudioRowsModel::NameColumn));
    // Sent straight to the viewport, which spares the wait for the hover delay. The event needs
    // the point twice, in the viewport for finding the cell and on the screen for placing the tip.
    QHelpEvent hover(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(DescribeAudio(list->RecordAt(0)->Info)));
    QToolTip::hideText();

    // Without this the child has no rectangle on screen and the click would miss it.
    top->setExpanded(true);
    ClickFolder(top->child(0));
    ExpectRowsWork(seen);
    EXPECT_EQ(seen.size(), samples.size()) << "every written file was listed";
}

}  // namespace
}  // namespace wavoria
