/*
 * Checks the properties text made from a record and the dialog that shows it. The text is compared
 * before and after the file is read, with the time zone fixed so that the dates are the same on
 * every machine. The dialog is opened through the frame's file commands, and a timer set up
 * beforehand looks at it and closes it from inside its own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/FileCommands.h"
#include "app/MainFrame.h"
#include "collections/DlgDataRecordProperty.h"
#include "core/AudioFile.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

TEST(Properties, NineLinesWithTheFileFormatAndTheNumberOfHolders)
{
    test::TempDir dir;
    const std::string path = dir.Sub("stereo.wav");
    test::AudioRecipe recipe;
    recipe.Channels = 2;
    // Frames count once for both channels: 66150 / 44100 is 1.5 s, where counting single samples
    // would give half of that.
    recipe.Frames = 66150;  // 1.5 s at 44100 Hz
    test::WriteAudioFile(path, recipe);

    tag_Folder scanned("lib", dir.Path()), collection("Drums");
    CAudioDataRecord* record = CreateRecord(path, "stereo.wav", scanned);
    // The scanned folder holds the record already; the collection is the second holder, hence
    // "Refs = 2" below.
    AttachRecord(collection, *record);
    const std::string before = RecordPropertiesText(*record);
    EXPECT_NE(before.find("Created= \r\nModified= \r\nType= 00000000\r\nSamplerate= 0\r\nCannels= 0\r\nTime ms= 0\r\n"),
              std::string::npos)
        << "never read: no dates and zeros";

    // The dates are kept as numbers and shown in the local time of the
    // moment the text is made.
    const char* zone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned. nullopt keeps "not set"
    // apart from "set to an empty value".
    const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "UTC", 1);
    // Makes the C library take over the changed TZ before a date is converted.
    tzset();
    record->CreatedSec = 1489932309;   // 2017-03-19 14:05:09 UTC
    record->ModifiedSec = 1530432000;  // 2018-07-01 08:00:00 UTC

    AudioData data;
    // Only 1000 ms are asked for, yet the text below says 1500: the length in Info is that of the
    // whole file, not of the part read.
    ASSERT_EQ(ReadAudio(path, 1000, record->Info, data), 1);  // as the picture worker reads it
    EXPECT_EQ(RecordPropertiesText(*record),
              "Filename= stereo.wav\r\n"
              "Pathname= " +
                  path +
                  "\r\n"
                  "Created=  2017, March 19, 14:05:09 \r\n"
                  "Modified=  2018, July 01, 08:00:00 \r\n"
                  "Type= 00010002\r\n"
                  "Samplerate= 44100\r\n"
                  "Cannels= 2\r\n"
                  "Time ms= 1500\r\n"
                  "Refs = 2\r\n");
    // TZ belongs to the whole process, so later tests would see UTC if it were not put back, or
    // removed where it was not set before.
    if (savedZone)
        setenv("TZ", savedZone->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    AttachRecord(collection, *record);  // twice in one collection counts twice
    EXPECT_NE(RecordPropertiesText(*record).find("Refs = 3\r\n"), std::string::npos);
}

TEST(Properties, TheFramesDialogShowsTheRightClickedRecordAndClosesWithEscape)
{
    // Cleared before the frame is built, so settings left by another test can't shape it.
    test::ClearUserSettings();
    test::FakeServices services;
    CWavoriaDoc doc;
    doc.OnNewDocument();
    CMainFrame frame(doc, services.Get());
    tag_Folder folder("lib", "/lib");
    CAudioDataRecord* record = CreateRecord("/lib/kick.wav", "kick.wav", folder);

    CDlgDataRecordProperty& dialog = frame.PropertiesDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties"));
    QString shown;
    bool closeHadFocus = false;
    // Queued before the dialog opens, because ShowProperties returns only after it has closed. The
    // lambda runs in the dialog's event loop, notes the text and the focus while it is visible,
    // then sends Escape; without that the test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.TextField()->toPlainText();
        closeHadFocus = dialog.focusWidget() == dialog.CloseButton();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    frame.Files().ShowProperties(record);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Filename= kick.wav\nPathname= /lib/kick.wav\n")));
    // Nine lines, each with its own line end. The text field hands back "\n" where the record's
    // text has "\r\n".
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 9);
    EXPECT_TRUE(dialog.TextField()->isReadOnly());
    EXPECT_TRUE(closeHadFocus);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ShownRecord(), record);
}

}  // namespace
}  // namespace wavoria
