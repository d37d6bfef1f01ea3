/*
 * Checks how options travel between the user settings, the main window and the options dialog. A
 * frame loads them when it is built and writes them back when it is destroyed, so the tests put it
 * in an inner block and read the settings after that block. The dialog works on an Options object
 * directly: Prepare() fills the controls from it and accept() writes the choices back. Each test
 * that touches the stored settings clears them first, because they outlast a single test.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <cmath>

#include "app/DlgPreferencies.h"
#include "app/MainFrame.h"
#include "tests/gui/GuiFakes.h"

namespace wavoria {
namespace {

// Reads through a new settings object on each call. Inside the group the keys lose their
// "options/" prefix, and sorting makes the result independent of the storage order.
QStringList StoredKeys()
{
    auto settings = OpenUserSettings();
    settings->beginGroup(QStringLiteral("options"));
    QStringList keys = settings->allKeys();
    keys.sort();
    return keys;
}

TEST(Options, NothingStoredGivesTheDefaultsAndTheFrameWritesEveryStoredValue)
{
    test::ClearUserSettings();
    test::FakeServices services;
    CWavoriaDoc doc;
    {
        // The inner block matters: the frame writes the options when it is destroyed at the
        // closing brace, and the checks after it depend on that.
        CMainFrame frame(doc, services.Get());
        const Options& o = frame.CurrentOptions();
        EXPECT_EQ(o.PlaybkOnClick, 1);
        EXPECT_EQ(o.PlaybkOnMove, 1);
        EXPECT_EQ(o.Audio1Path, 0);
        EXPECT_EQ(o.AudioMs, 5000);
        EXPECT_EQ(o.ItemHeight, 40);
        EXPECT_EQ(o.FileTypes, "wav|aif|au|");
        EXPECT_EQ(o.ExtEditor, "TODO");
        EXPECT_EQ(o.ReopenAtStart, 1);
        EXPECT_EQ(o.FactColumns, 0u) << "a fresh start shows Name, Wave and Comment alone";
        EXPECT_EQ(o.SortByHeader, 1);
        EXPECT_EQ(o.UseLegacyFolderPicker, 0);
        EXPECT_EQ(o.PlayWholeFile, 0);
        EXPECT_EQ(o.SampleView, 1) << "the sample view shows at first";
        EXPECT_EQ(o.ChangedMask, 0u);
        EXPECT_TRUE(StoredKeys().isEmpty()) << "nothing is written before the window goes";
    }
    // The sort is case-sensitive, which puts "filetypes" after all the capitalised keys.
    // UseLegacyFolderPicker and ChangedMask are fields of Options but do not appear among the
    // stored keys.
    EXPECT_EQ(StoredKeys(), (QStringList{"Audio1Path", "AudioMs", "ExtEditor", "FactColumnWidths", "FactColumns",
                                         "ItemHeight", "LoopPreview", "MatchLoudness", "OutputDevice", "PlayWholeFile",
                                         "PlaybkOnClick", "PlaybkOnMove", "PreviewLevelDb", "ReopenAtStart",
                                         "SampleView", "SampleViewHeight", "SortByHeader", "filetypes"}));
    auto settings = OpenUserSettings();
    EXPECT_EQ(settings->value("options/AudioMs").toInt(), 5000);
    EXPECT_EQ(settings->value("options/PlaybkOnMove").toInt(), 1);
    EXPECT_EQ(settings->value("options/filetypes").toString(), QStringLiteral("wav|aif|au|"));
    EXPECT_EQ(settings->value("options/ExtEditor").toString(), QStringLiteral("TODO"));
}

TEST(Options, StoredValuesAreUsedAsTheyAreAndWrittenBackAtExit)
{
    test::ClearUserSettings();
    {
        // The block ends this settings object before the frame opens its own, so the values are
        // written out by then.
        auto settings = OpenUserSettings();
        settings->setValue("options/AudioMs", 5500);
        settings->setValue("options/ItemHeight", 33);
        settings->setValue("options/PlaybkOnClick", 0);
        settings->setValue("options/PlaybkOnMove", 0);
        settings->setValue("options/Audio1Path", 1);
        settings->setValue("options/filetypes", "wav|flac|");
        settings->setValue("options/ExtEditor", "/usr/bin/audacity");
        settings->setValue("options/OutputDevice", "JACK Audio Connection Kit: system");
        // Loading limits this value to the permitted range instead of falling back to the default,
        // unlike the height of -5 below, which is replaced by 0.
        settings->setValue("options/PreviewLevelDb", 99);  // out of range: the loudest there is
        settings->setValue("options/MatchLoudness", 1);
        settings->setValue("options/LoopPreview", 1);
        settings->setValue("options/PlayWholeFile", 1);
        settings->setValue("options/SampleViewHeight", -5);  // no height: the default
    }
    test::FakeServices services;
    CWavoriaDoc doc;
    {
        CMainFrame frame(doc, services.Get());
        EXPECT_EQ(frame.CurrentOptions().AudioMs, 5500);  // not rounded to what the options dialog offers
        EXPECT_EQ(frame.CurrentOptions().ItemHeight, 33);
        EXPECT_EQ(frame.CurrentOptions().PlaybkOnClick, 0);
        EXPECT_EQ(frame.CurrentOptions().PlaybkOnMove, 0);
        EXPECT_EQ(frame.CurrentOptions().Audio1Path, 1);
        EXPECT_EQ(frame.CurrentOptions().FileTypes, "wav|flac|");
        EXPECT_EQ(frame.CurrentOptions().ExtEditor, "/usr/bin/audacity");
        EXPECT_EQ(frame.CurrentOptions().OutputDevice, "JACK Audio Connection Kit: system");
        EXPECT_EQ(frame.CurrentOptions().PreviewLevelDb, Options::MaxPreviewLevelDb);
        EXPECT_EQ(frame.CurrentOptions().MatchLoudness, 1);
        EXPECT_EQ(frame.CurrentOptions().LoopPreview, 1);
        EXPECT_EQ(frame.CurrentOptions().PlayWholeFile, 1);
        EXPECT_EQ(frame.CurrentOptions().SampleViewHeight, 0);
        // These edits go into the frame's own options, with no dialog and no save call; the
        // frame's destruction alone has to store them.
        frame.EditOptions().AudioMs = 2000;
        frame.EditOptions().PreviewLevelDb = -12;
    }
    auto settings = OpenUserSettings();
    EXPECT_EQ(settings->value("options/AudioMs").toInt(), 2000);
    // Untouched values must come back as they were stored, so an odd height such as 33 survives a
    // full load and save.
    EXPECT_EQ(settings->value("options/ItemHeight").toInt(), 33);
    EXPECT_EQ(settings->value("options/PlaybkOnMove").toInt(), 0);
    EXPECT_EQ(settings->value("options/PreviewLevelDb").toInt(), -12);
    EXPECT_EQ(settings->value("options/OutputDevice").toString(), "JACK Audio Connection Kit: system");
}

// The preview output's controls: the devices offered with "system default"
// first, a device chosen before and gone kept as it was, the two boxes.
TEST(Options, TheOptionsDialogChoosesTheOutputDeviceAndTheLoudnessAndLoopBoxes)
{
    CDlgPreferencies dialog;
    dialog.SetOutputDevices({"ALSA: default", "JACK Audio Connection Kit: system"});
    Options o;
    // This device is missing from the list offered above, as if it had been unplugged since it was
    // chosen.
    o.OutputDevice = "ALSA: USB headset";
    dialog.Prepare(o);
    QComboBox* devices = dialog.OutputDeviceBox();
    // Four entries: the system default, the two devices offered and the missing one.
    ASSERT_EQ(devices->count(), 4);
    EXPECT_EQ(devices->itemText(0), "system default");
    // The "(not found)" suffix belongs to the display. accept() must store the bare name, or the
    // device would not be recognised when it returns.
    EXPECT_EQ(devices->currentText(), "ALSA: USB headset (not found)");
    dialog.accept();
    EXPECT_EQ(o.OutputDevice, "ALSA: USB headset") << "kept: it may come back";

    // Prepare() keeps hold of the options object, and accept() writes into it without being given
    // it again, so the object has to live until then.
    dialog.Prepare(o);
    // Index 0 is the system default and 1 the ALSA device, so 2 is the JACK one.
    dialog.OutputDeviceBox()->setCurrentIndex(2);
    dialog.MatchLoudnessBox()->setChecked(true);
    dialog.LoopPreviewBox()->setChecked(true);
    dialog.WholeFileBox()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(o.OutputDevice, "JACK Audio Connection Kit: system");
    EXPECT_EQ(o.MatchLoudness, 1);
    EXPECT_EQ(o.LoopPreview, 1);
    EXPECT_EQ(o.PlayWholeFile, 1);
    dialog.Prepare(o);
    dialog.OutputDeviceBox()->setCurrentIndex(0);
    dialog.accept();
    EXPECT_EQ(o.OutputDevice, "") << "the system default";
}

TEST(Options, AValueThatIsNoNumberTakesItsDefault)
{
    test::ClearUserSettings();
    {
        auto settings = OpenUserSettings();
        settings->setValue("options/AudioMs", "lots");
    }
    Options o;
    // Starts from a value that is neither stored nor the default, so 5000 can come from nowhere
    // but LoadOptions().
    o.AudioMs = 1;
    auto settings = OpenUserSettings();
    LoadOptions(o, *settings);
    EXPECT_EQ(o.AudioMs, 5000);
}

// The tool bar's level slider sets the level previews play at.
TEST(Options, TheLevelSliderSetsThePreviewGain)
{
    test::ClearUserSettings();
    test::FakeServices services;
    CWavoriaDoc doc;
    CMainFrame frame(doc, services.Get());
    // The slider is looked up by its object name, which therefore must not change.
    auto* slider = frame.findChild<QSlider*>(QStringLiteral("PreviewLevel"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), 0);
    // Each press of the left key lowers the level by one decibel, so six take it from 0 to -6, and
    // the options follow at once.
    for (int i = 0; i < 6; ++i) QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(frame.CurrentOptions().PreviewLevelDb, -6);
    tag_Folder folder("f", "/f");
    CAudioDataRecord* record = CreateRecord("/f/a.wav", "a.wav", folder);
    // Decibels become an amplitude factor: 10^(-6/20) is about 0.501, so -6 plays at roughly half
    // the amplitude.
    EXPECT_NEAR(frame.PreviewGain(*record), std::pow(10.0, -6 / 20.0), 1e-6);
}

}  // namespace
}  // namespace wavoria
