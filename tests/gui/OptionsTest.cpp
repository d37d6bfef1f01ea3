/*
 * Follows the options through their whole life: read from the user settings when the main frame is
 * built, held in memory while it lives, and written back when it is destroyed. The tests therefore
 * keep the frame in an inner scope and look at the settings once that scope has ended. The last
 * test calls the loading function directly, without a frame.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include "app/MainFrame.h"
#include "tests/gui/GuiFakes.h"

namespace wavoria {
namespace {

// Inside the group, allKeys returns names without the "options/" prefix. The sort is
// case-sensitive, which puts "filetypes" after all the capitalised names.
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
        EXPECT_EQ(o.ChangedMask, 0u);
        EXPECT_TRUE(StoredKeys().isEmpty()) << "nothing is written before the window goes";
    }
    // UseLegacyFolderPicker and ChangedMask are missing from the list on purpose of the check:
    // they have values in memory but are not stored.
    EXPECT_EQ(StoredKeys(), (QStringList{"Audio1Path", "AudioMs", "ExtEditor", "FactColumnWidths", "FactColumns",
                                         "ItemHeight", "PlaybkOnClick", "PlaybkOnMove", "ReopenAtStart",
                                         "SortByHeader", "filetypes"}));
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
        // The inner scope ends the use of this settings object, so its values are written out
        // before the frame reads them.
        auto settings = OpenUserSettings();
        settings->setValue("options/AudioMs", 5500);
        // 33 is no multiple of 10, so the dialog's slider has no position for it; loading must
        // keep it all the same.
        settings->setValue("options/ItemHeight", 33);
        settings->setValue("options/PlaybkOnClick", 0);
        settings->setValue("options/PlaybkOnMove", 0);
        settings->setValue("options/Audio1Path", 1);
        settings->setValue("options/filetypes", "wav|flac|");
        settings->setValue("options/ExtEditor", "/usr/bin/audacity");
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
        // Changes one value in memory only. At exit this one has to be stored as 2000, while the
        // untouched ones come back as they were loaded.
        frame.EditOptions().AudioMs = 2000;
    }
    auto settings = OpenUserSettings();
    EXPECT_EQ(settings->value("options/AudioMs").toInt(), 2000);
    EXPECT_EQ(settings->value("options/ItemHeight").toInt(), 33);
    EXPECT_EQ(settings->value("options/PlaybkOnMove").toInt(), 0);
}

TEST(Options, AValueThatIsNoNumberTakesItsDefault)
{
    test::ClearUserSettings();
    {
        auto settings = OpenUserSettings();
        settings->setValue("options/AudioMs", "lots");
    }
    Options o;
    // Set to something other than the default, so that 5000 afterwards proves that loading
    // replaced it. Neither the old 1 nor the 0 of a failed number conversion may remain.
    o.AudioMs = 1;
    auto settings = OpenUserSettings();
    LoadOptions(o, *settings);
    EXPECT_EQ(o.AudioMs, 5000);
}

}  // namespace
}  // namespace wavoria
