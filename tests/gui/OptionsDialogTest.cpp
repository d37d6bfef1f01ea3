/*
 * Tests the preferences dialog at three levels. A table of cases runs it modally: each case fills
 * the options, changes controls, presses OK or Cancel and compares what was stored and which
 * change bits were set. The second test works on a dialog that is prepared and shown without a
 * modal loop, to follow single keys and the editor chooser. The third opens it through the main
 * frame and checks that new values take effect on rows and wave pictures.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "app/DlgPreferencies.h"
#include "app/MainFrame.h"
#include "browse/WavoriaView.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"

namespace wavoria {
namespace {

// Matches the visible text exactly and returns null when no button has it.
QPushButton* Button(QDialog& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(OptionsDialog, WhatTheControlsShowAndWhatOkStores)
{
    // Change runs while the dialog is open, Ok picks the closing button, and Check sees the
    // options afterwards. In these cases only row height, preview length and the one-path box
    // raise a bit in Mask; file types, playback, reopening, sorting and the editor are stored with
    // a mask of 0.
    const struct {
        const char* Name;
        Options Before;
        std::function<void(CDlgPreferencies&)> Change;
        bool Ok;
        std::function<void(const Options&)> Check;
        std::uint32_t Mask;
    } cases[] = {
        {"cancel stores nothing", Options{}, [](CDlgPreferencies& d) { d.PreviewSlider()->setValue(2); }, false,
         [](const Options& o) { EXPECT_EQ(o.AudioMs, 5000); }, 0},
        {"OK without a change rewrites the types in their order",
         [] {
             // The string is rebuilt from the ticked boxes in their fixed order, so "aif|wav|"
             // comes back as "wav|aif|".
             Options o;
             o.FileTypes = "aif|wav|";
             return o;
         }(),
         [](CDlgPreferencies&) {}, true, [](const Options& o) { EXPECT_EQ(o.FileTypes, "wav|aif|"); }, 0},
        {"a stored height of 45 becomes 40",
         [] {
             // The slider counts steps of 10: 45 / 10 gives step 4, which is stored as 40. Since
             // 40 differs from 45, the change bit is set although nobody touched the slider.
             Options o;
             o.ItemHeight = 45;
             return o;
         }(),
         [](CDlgPreferencies& d) {
             EXPECT_EQ(d.HeightSlider()->value(), 4);
             EXPECT_EQ(d.HeightText()->text(), QStringLiteral("40"));
         },
         true, [](const Options& o) { EXPECT_EQ(o.ItemHeight, 40); }, ItemHeightChanged},
        {"a stored 5500 ms shows 5 and stores 5000",
         [] {
             // The same rounding in whole seconds: 5500 / 1000 gives 5, stored as 5000, which
             // again counts as a change.
             Options o;
             o.AudioMs = 5500;
             return o;
         }(),
         [](CDlgPreferencies& d) { EXPECT_EQ(d.PreviewText()->text(), QStringLiteral("5")); }, true,
         [](const Options& o) { EXPECT_EQ(o.AudioMs, 5000); }, AudioMsChanged},
        {"no preview at all", Options{}, [](CDlgPreferencies& d) { d.PreviewSlider()->setValue(0); }, true,
         [](const Options& o) { EXPECT_EQ(o.AudioMs, 0); }, AudioMsChanged},
        {"no types at all", Options{},
         [](CDlgPreferencies& d) {
             // With no box ticked the stored string is empty, without a stray separator.
             for (int i = 0; i < 3; ++i) d.TypeBox(i)->setChecked(false);
         },
         true, [](const Options& o) { EXPECT_EQ(o.FileTypes, ""); }, 0},
        {"a token ending in au ticks the au box",
         [] {
             // A box is ticked when a stored token ends in its type, so "mau" ticks au. OK then
             // writes the box's own name, and "mau|" turns into "au|".
             Options o;
             o.FileTypes = "mau|";
             return o;
         }(),
         [](CDlgPreferencies& d) {
             EXPECT_FALSE(d.TypeBox(0)->isChecked());
             EXPECT_TRUE(d.TypeBox(2)->isChecked());
         },
         true, [](const Options& o) { EXPECT_EQ(o.FileTypes, "au|"); }, 0},
        {"the one-path box alone", Options{}, [](CDlgPreferencies& d) { d.OnePathBox()->setChecked(true); }, true,
         [](const Options& o) { EXPECT_EQ(o.Audio1Path, 1); }, Audio1PathChanged},
        {"play when the selection moves: shown and stored",
         [] {
             Options o;
             // The default is 1, so the option is cleared first to let the click switch it on. The
             // click option must stay at 1, which shows that the two boxes are independent.
             o.PlaybkOnMove = 0;
             return o;
         }(),
         [](CDlgPreferencies& d) {
             EXPECT_EQ(d.PlaybackOnMoveBox()->text(), QStringLiteral("play when the selection moves"));
             EXPECT_FALSE(d.PlaybackOnMoveBox()->isChecked());
             EXPECT_TRUE(d.PlaybackOnClickBox()->isChecked());
             QTest::mouseClick(d.PlaybackOnMoveBox(), Qt::LeftButton);
         },
         true,
         [](const Options& o) {
             EXPECT_EQ(o.PlaybkOnMove, 1);
             EXPECT_EQ(o.PlaybkOnClick, 1);
         },
         0},
        {"reopening at start is switched off by a click", Options{},
         [](CDlgPreferencies& d) {
             EXPECT_TRUE(d.ReopenBox()->isChecked());
             QTest::mouseClick(d.ReopenBox(), Qt::LeftButton);
         },
         true, [](const Options& o) { EXPECT_EQ(o.ReopenAtStart, 0); }, 0},
        {"reopening at start is switched on again",
         [] {
             Options o;
             // Starts from the opposite of the default, so that together with the case above both
             // directions of the box are covered.
             o.ReopenAtStart = 0;
             return o;
         }(),
         [](CDlgPreferencies& d) {
             EXPECT_FALSE(d.ReopenBox()->isChecked());
             EXPECT_EQ(d.ReopenBox()->text(), QStringLiteral("reopen the last folder and collection file at start"));
             QTest::mouseClick(d.ReopenBox(), Qt::LeftButton);
         },
         true, [](const Options& o) { EXPECT_EQ(o.ReopenAtStart, 1); }, 0},
        {"sorting by a header click is switched off by a click", Options{},
         [](CDlgPreferencies& d) {
             EXPECT_TRUE(d.SortByHeaderBox()->isChecked());
             EXPECT_EQ(d.SortByHeaderBox()->text(), QStringLiteral("a click on a column header sorts"));
             QTest::mouseClick(d.SortByHeaderBox(), Qt::LeftButton);
         },
         true, [](const Options& o) { EXPECT_EQ(o.SortByHeader, 0); }, 0},
        {"playback on click and the editor", Options{},
         [](CDlgPreferencies& d) {
             d.PlaybackOnClickBox()->setChecked(false);
             d.EditorPath()->setText(QStringLiteral("/usr/bin/sweep"));
         },
         true,
         [](const Options& o) {
             EXPECT_EQ(o.PlaybkOnClick, 0);
             EXPECT_EQ(o.PlaybkOnMove, 1) << "the move box keeps its own value";
             EXPECT_EQ(o.ExtEditor, "/usr/bin/sweep");
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Options options = c.Before;
        // A leftover bit would show up in the cases that expect a mask of 0.
        options.ChangedMask = 0x80;  // reset at every opening
        CDlgPreferencies dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferencies"));
        // DoModal blocks until the dialog closes, so the changes and the button click are queued
        // beforehand and run once its event loop turns. Without that click the test would hang.
        QTimer::singleShot(0, &dialog, [&] {
            c.Change(dialog);
            QTest::mouseClick(Button(dialog, c.Ok ? QStringLiteral("OK") : QStringLiteral("Cancel")), Qt::LeftButton);
        });
        // OK returns 1 and Cancel returns 2.
        EXPECT_EQ(dialog.DoModal(options), c.Ok ? 1 : 2);
        c.Check(options);
        EXPECT_EQ(options.ChangedMask, c.Mask);
    }
}

TEST(OptionsDialog, SliderKeysAndTheEditorChooserUpdateTheDialog)
{
    Options options;
    CDlgPreferencies dialog;
    // Fills the controls from the options without entering a modal loop, so keys and clicks can be
    // sent directly.
    dialog.Prepare(options);
    dialog.show();
    // The default of 5000 ms shows as 5, and one arrow key adds one second.
    QTest::keyClick(dialog.PreviewSlider(), Qt::Key_Right);
    EXPECT_EQ(dialog.PreviewSeconds(), 6);
    EXPECT_EQ(dialog.PreviewText()->text(), QStringLiteral("6"));
    // Home jumps to the slider's lowest position, which is 1 step or a height of 10, so a height
    // of 0 can't be set here. The preview slider does go down to 0.
    QTest::keyClick(dialog.HeightSlider(), Qt::Key_Home);
    EXPECT_EQ(dialog.HeightSteps(), 1);
    EXPECT_EQ(dialog.HeightText()->text(), QStringLiteral("10"));

    // The chooser is replaced so that no file dialog opens; an empty string stands for a cancelled
    // one.
    dialog.SetEditorChooser([] { return QString(); });  // cancelled: unchanged
    QTest::mouseClick(Button(dialog, QStringLiteral("Set Path")), Qt::LeftButton);
    EXPECT_EQ(dialog.EditorPath()->text(), QStringLiteral("TODO"));
    dialog.SetEditorChooser([] { return QStringLiteral("/opt/editor"); });
    QTest::mouseClick(Button(dialog, QStringLiteral("Set Path")), Qt::LeftButton);
    EXPECT_EQ(dialog.EditorPath()->text(), QStringLiteral("/opt/editor"));
    EXPECT_EQ(options.ExtEditor, "TODO") << "nothing is stored before OK";
    dialog.reject();
}

TEST(OptionsDialog, TheFrameAppliesANewPreviewLengthAndRowHeightAtOnce)
{
    test::ClearUserSettings();
    test::FakeServices services;
    CWavoriaDoc doc;
    // Gives the document its default collection, which is used through front() below.
    doc.OnNewDocument();
    CMainFrame frame(doc, services.Get());
    // The folder is put into the scan's list by hand, so no scan has to run. One record belongs to
    // it and the other only to a collection, to tell apart which pictures are dropped.
    tag_Folder* scanned = frame.Scan().Folders().Append(std::make_unique<tag_Folder>("/lib", "/lib"));
    CAudioDataRecord* inFolder = CreateRecord("/lib/a.wav", "a.wav", *scanned);
    CAudioDataRecord* onlyCollected = CreateRecord("/x/b.wav", "b.wav", *doc.Collections.front());
    inFolder->WavePicture = std::make_unique<WaveBitmap>();
    onlyCollected->WavePicture = std::make_unique<WaveBitmap>();

    CDlgPreferencies& dialog = frame.OptionsDialog();
    // Queued before the command runs, because the command blocks while the dialog is open.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.PreviewSlider()->setValue(2);
        dialog.HeightSlider()->setValue(2);
        QTest::mouseClick(Button(dialog, QStringLiteral("OK")), Qt::LeftButton);
    });
    frame.RunCommand(cmd::Options);
    EXPECT_EQ(frame.CurrentOptions().AudioMs, 2000);
    EXPECT_EQ(frame.CurrentOptions().ItemHeight, 20);
    // A new preview length discards the pictures of records in scanned folders, while a record
    // held only by a collection keeps its picture.
    EXPECT_EQ(inFolder->WavePicture, nullptr) << "drawn again for the new length";
    EXPECT_NE(onlyCollected->WavePicture, nullptr);
    EXPECT_EQ(frame.GetAudioList()->verticalHeader()->defaultSectionSize(), 20);
}

}  // namespace
}  // namespace wavoria
