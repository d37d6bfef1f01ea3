/*
 * Runs ScanFolderTree over small trees built in a temporary directory and checks what it reports,
 * in which order and with which parents; the date text and the extension test are then checked on
 * their own. A RecordingTarget set as ctx.Frame answers the walk and remembers its reports, which
 * the fixture turns into "folder ..." and "file ..." lines relative to the root, so that a whole
 * walk compares as one list. A test builds its tree first, then walks, then reads the target,
 * whose list keeps growing until it is cleared or replaced. The date tests change the time zone of
 * the whole process and put it back afterwards.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stop_token>
#include <string>
#include <vector>

#include "core/FolderScan.h"
#include "tests/core/RecordingTarget.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

namespace fs = std::filesystem;
using test::RecordingTarget;
using test::Report;
using test::TempDir;

// The walk the file system's own order gives: each folder's entries as
// readdir returns them, a .wav entry reported as a file, a folder reported
// and then walked before its next sibling.
void ListInReaddirOrder(const std::string& dir, const std::string& rel, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    // A fatal assertion in a helper returns from that helper only, so callers go on with an
    // incomplete list although the test is already marked as failed.
    ASSERT_NE(d, nullptr) << dir;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // The names are collected and the handle closed before the recursion below, so one directory
    // stream is open at a time however deep the tree is.
    closedir(d);
    for (const auto& name : names) {
        const std::string childRel = rel.empty() ? name : rel + "/" + name;
        // Simpler than the scan's own rule: "Kick.01.wav" would be listed here but is refused by
        // the scan, which takes the extension from the first dot. Trees compared with this list
        // need names on which both agree.
        if (name.size() > 4 && name.ends_with(".wav")) out.push_back("file " + childRel);
        // Not an else branch, since a folder named like a wav file gives both lines, file first.
        // The test follows links and nothing remembers visited folders, so trees with link loops
        // must not be listed this way.
        if (fs::is_directory(dir + "/" + name)) {
            out.push_back("folder " + childRel);
            ListInReaddirOrder(dir + "/" + name, childRel, out);
        }
    }
}

// Fixture for the walk tests. Googletest builds a new object for each test, so tree, target and
// cancel flag start fresh every time.
class FolderScan : public ::testing::Test {
protected:
    // Each call makes a new context but shares the target and the cancel flag: a second call adds
    // to the earlier reports, and after a cancel any later walk in the same test starts out
    // cancelled. The default types end with a bar because text after the last bar does not count
    // as a type.
    void Walk(bool onePath = false, const std::string& fileTypes = "wav|aif|au|")
    {
        ScanContext ctx;
        ctx.Frame = &target;
        ctx.OnePath = onePath;
        ctx.FileTypes = fileTypes;
        // The token shares its state with the fixture's source, so a request_stop() made inside
        // the target's AfterReport callback is visible to the walk already running.
        ctx.Cancel = cancel.get_token();
        ScanFolderTree(ctx, root);
    }

    std::vector<std::string> Lines() const { return target.Lines(root); }

    TempDir dir;
    // Initialised through dir, which must therefore stay declared above it.
    std::string root = dir.MakeDir("root");
    RecordingTarget target;
    std::stop_source cancel;  // the test owns the walk's flag, as the scan worker does
};

// ---------------------------------------------------------------------------
// The walk

TEST_F(FolderScan, ReportsDepthFirstInTheFileSystemsOrder)
{
    // 7 and 12 share no factor, so this gives each number from 0 to 11 once but out of order (0,
    // 7, 2, 9, ...); creation order and name order then differ.
    for (int i = 0; i < 12; ++i) dir.WriteFile("root/take" + std::to_string((i * 7) % 12) + ".wav", "x");
    dir.WriteFile("root/notes.txt", "x");
    dir.WriteFile("root/drums/kick.wav", "x");
    dir.WriteFile("root/drums/snare.wav", "x");
    dir.WriteFile("root/drums/readme", "x");
    dir.WriteFile("root/drums/deep/er/hat.wav", "x");
    dir.WriteFile("root/pads/pad.wav", "x");
    dir.MakeDir("root/empty");
    dir.WriteFile("root/.hidden/secret.wav", "x");  // hidden folders are walked too

    Walk();

    // The root's line is added by hand, because ListInReaddirOrder lists only what lies below the
    // folder it is given.
    std::vector<std::string> expected{"folder ."};
    ListInReaddirOrder(root, "", expected);
    EXPECT_EQ(Lines(), expected);
    // Guards the comparison itself: if both lists left out hidden folders they would still be
    // equal.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "file .hidden/secret.wav"), expected.end());
}

// What the target returns for a folder must come back in the requests below it: its Item as
// ParentItem of subfolders, its Folder as the destination of files. The six reports are the root,
// Sub, Inner and one file in each.
TEST_F(FolderScan, RequestsNameTheParentAndTheFolderMadeForIt)
{
    dir.WriteFile("root/a.wav", "x");
    dir.WriteFile("root/Sub/b.WAV", "x");
    dir.WriteFile("root/Sub/Inner/c.au", "x");

    Walk();
    ASSERT_EQ(target.Reports.size(), 6u);

    const Report& top = target.Reports.front();
    EXPECT_TRUE(top.IsFolder);
    EXPECT_EQ(top.Path, root);
    EXPECT_EQ(top.Name, root) << "the chosen folder shows its full path";
    EXPECT_EQ(top.ParentItem, nullptr);

    const Report* a = target.Find(root + "/a.wav", false);
    const Report* sub = target.Find(root + "/Sub", true);
    const Report* b = target.Find(root + "/Sub/b.WAV", false);
    const Report* inner = target.Find(root + "/Sub/Inner", true);
    const Report* c = target.Find(root + "/Sub/Inner/c.au", false);
    // Find gives null for a missing report, so this must hold before the pointers are used. They
    // point into target.Reports and would dangle if another walk made that vector grow.
    ASSERT_TRUE(a && sub && b && inner && c);
    EXPECT_EQ(a->Name, "a.wav");
    EXPECT_EQ(a->Folder, top.Folder);
    EXPECT_EQ(sub->Name, "Sub");
    EXPECT_EQ(sub->ParentItem, top.Item);
    EXPECT_EQ(b->Name, "b.WAV");
    EXPECT_EQ(b->Folder, sub->Folder);
    EXPECT_EQ(inner->ParentItem, sub->Item);
    EXPECT_EQ(c->Folder, inner->Folder);

    for (const auto& r : target.Reports) {
        SCOPED_TRACE(r.Path);
        EXPECT_TRUE(r.ReplyWasBlank);
        EXPECT_EQ(r.InsertAfter, nullptr);
        if (!r.IsFolder) {
            EXPECT_TRUE(r.HadDates);
            ASSERT_NE(r.Record, nullptr);
            EXPECT_EQ(r.Record->Path, r.Path);
            // The target creates the record without passing it any dates, so the walk has to fill
            // them in after the reply.
            EXPECT_NE(r.Record->ModifiedSec, CAudioDataRecord::NoDate);
            EXPECT_NE(r.Record->CreatedSec, CAudioDataRecord::NoDate);
        }
    }
    // Files count only for the folder that directly holds them: b.WAV counts for Sub, c.au for
    // Inner.
    EXPECT_EQ(sub->Folder->DisplayCount, 1);
}

// With OnePath the subfolders are still walked but not reported, so the count is one root plus six
// files.
TEST_F(FolderScan, OnePathReportsOnlyTheRootAndEveryFileIntoIt)
{
    for (const char* f : {"s1/a.wav", "s1/b.wav", "s1/c.wav", "s2/d.wav", "s2/e.wav", "s2/f.wav"})
        dir.WriteFile(std::string("root/") + f, "x");

    Walk(true);

    ASSERT_EQ(target.Reports.size(), 7u);
    EXPECT_TRUE(target.Reports[0].IsFolder);
    EXPECT_EQ(target.Reports[0].Path, root);
    std::vector<std::string> names;
    for (std::size_t i = 1; i < target.Reports.size(); ++i) {
        const Report& r = target.Reports[i];
        EXPECT_FALSE(r.IsFolder) << r.Path;
        EXPECT_EQ(r.Folder, target.Reports[0].Folder) << r.Path;
        names.push_back(r.Name);
    }
    // Sorted because the order of s1 and s2, and of the files in them, is up to the file system.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"}));
    EXPECT_EQ(target.Reports[0].Folder->DisplayCount, 6);
}

// A folder whose name passes the extension test gives two reports: first as a file in its parent,
// then as a folder that takes its own contents. With OnePath the second report drops out, but the
// folder is still entered.
TEST_F(FolderScan, FolderWithAnAudioNameIsReportedAsFileAndWalked)
{
    dir.WriteFile("root/loops.wav/inside.wav", "x");

    Walk();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"folder .", "file loops.wav", "folder loops.wav",
                                                 "file loops.wav/inside.wav"}));
    EXPECT_EQ(target.Reports[1].Folder, target.Reports[0].Folder);
    EXPECT_EQ(target.Reports[3].Folder, target.Reports[2].Folder);

    // A new target is needed, since the second walk would otherwise append to the first walk's
    // reports.
    target = RecordingTarget();
    Walk(true);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"folder .", "file loops.wav", "file loops.wav/inside.wav"}));
}

// Escape during a walk: what is being walked finishes its list, folders met
// afterwards still show, but none is entered.
TEST_F(FolderScan, CancelLetsTheCurrentFoldersFinishButEntersNoMore)
{
    for (const char* f : {"r1.wav", "r2.wav", "r3.wav", "a/x.wav", "a/y.wav", "a/z.wav", "a/sub1/deep.wav",
                          "a/sub2/deep.wav", "b/b.wav", "c/c.wav", "d/d.wav"})
        dir.WriteFile(std::string("root/") + f, "x");

    const std::string a = root + "/a";
    std::size_t cancelledAt = 0;
    target.AfterReport = [&](const Report& r) {
        // The stop flag doubles as a once-only guard, so cancelledAt keeps the index of the first
        // report below a. The callback runs after the report is stored, hence size() - 1.
        if (!cancel.stop_requested() && r.Path.rfind(a + "/", 0) == 0) {  // the first report from inside a
            cancel.request_stop();
            cancelledAt = target.Reports.size() - 1;
        }
    };
    Walk();
    // Index 0 is the root, so a value above 0 proves that the callback fired.
    ASSERT_GT(cancelledAt, 0u);
    const auto lines = Lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    auto indexOf = [&](const std::string& line) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };

    // Everything directly in the two folders being walked is still reported.
    for (const char* line :
         {"file r1.wav", "file r2.wav", "file r3.wav", "folder a", "folder b", "folder c", "folder d", "file a/x.wav",
          "file a/y.wav", "file a/z.wav", "folder a/sub1", "folder a/sub2"})
        EXPECT_TRUE(has(line)) << line;
    // Folders met after the cancel are not entered; those walked before are complete.
    EXPECT_FALSE(has("file a/sub1/deep.wav"));
    EXPECT_FALSE(has("file a/sub2/deep.wav"));
    // Whether b, c and d come before a depends on the file system, so the expectation follows from
    // the report order. With "folder .", "folder b", "file b/b.wav", "folder a", "file a/x.wav",
    // cancelledAt is 4: b stands at 1 and must have its file, while a folder listed later must
    // not.
    for (const char* f : {"b", "c", "d"}) {
        const std::string folder = std::string("folder ") + f;
        const std::string file = std::string("file ") + f + "/" + f + ".wav";
        EXPECT_EQ(has(file), indexOf(folder) < cancelledAt) << f;
    }
}

// The root is reported before the flag stops anything, so the target still gets a top folder even
// from a cancelled walk.
TEST_F(FolderScan, CancelledBeforeTheStartReportsOnlyTheRoot)
{
    dir.WriteFile("root/a.wav", "x");
    dir.WriteFile("root/sub/b.wav", "x");
    cancel.request_stop();
    Walk();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"folder ."}));
}

TEST_F(FolderScan, FolderThatCannotBeListedIsSkipped)
{
    dir.WriteFile("root/open/a.wav", "x");
    dir.WriteFile("root/locked/hidden.wav", "x");
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);
    // Permission bits do not keep root out, so the test could show nothing when run as root.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";

    Walk();
    const auto lines = Lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("folder locked"));
    EXPECT_FALSE(has("file locked/hidden.wav"));
    EXPECT_TRUE(has("file open/a.wav"));
}

TEST_F(FolderScan, MissingRootReportsOnlyItself)
{
    // The folder is never created; its report must come before the attempt to list it, and the
    // failed listing adds nothing.
    root = dir.Sub("gone");
    Walk();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"folder ."}));
}

TEST_F(FolderScan, FollowsLinksButEntersNoFolderTwice)
{
    dir.WriteFile("outside/o.wav", "x");
    dir.WriteFile("root/sub/s.wav", "x");
    fs::create_directory_symlink(root, root + "/sub/back");            // a loop up to the root
    fs::create_directory_symlink(".", root + "/sub/self");             // a loop onto itself
    fs::create_directory_symlink(dir.Sub("outside"), root + "/ext");   // a sample pack kept elsewhere
    fs::create_directory_symlink(dir.Sub("outside"), root + "/ext2");  // the same pack again
    fs::create_symlink(dir.Sub("nowhere.wav"), root + "/ghost.wav");   // dangling
    fs::create_symlink(dir.Sub("outside/o.wav"), root + "/alias.wav");

    Walk();
    const auto lines = Lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    for (const char* line : {"folder sub", "file sub/s.wav", "folder sub/back", "folder sub/self", "folder ext",
                             "folder ext2", "file ghost.wav", "file alias.wav"})
        EXPECT_TRUE(has(line)) << line;
    // The two bools add up to 1 only if exactly one link was walked; which one depends on the
    // listing order.
    EXPECT_EQ(has("file ext/o.wav") + has("file ext2/o.wav"), 1) << "the pack is walked once";
    for (const auto& line : lines) {
        // The trailing slash matters: the link itself may be reported as "folder sub/back", but
        // nothing below it.
        EXPECT_EQ(line.find("sub/back/"), std::string::npos) << line;
        EXPECT_EQ(line.find("sub/self/"), std::string::npos) << line;
    }
    const Report* ghost = target.Find(root + "/ghost.wav", false);
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost->Record, nullptr);
    // The link's target does not exist, so following it yields no date, yet the record must still
    // get one.
    EXPECT_NE(ghost->Record->ModifiedSec, CAudioDataRecord::NoDate);
}

// A context kept by its owner from one scan to the next must walk the same
// tree again, not take it for a folder it has already entered.
TEST_F(FolderScan, SameContextWalksAgain)
{
    dir.WriteFile("root/a.wav", "x");
    dir.WriteFile("root/sub/b.wav", "x");
    // Built here instead of through Walk, which makes a new context each time and would hide state
    // left over from the first scan.
    ScanContext ctx;
    ctx.Frame = &target;
    ScanFolderTree(ctx, root);
    const auto first = Lines();
    ASSERT_EQ(first.size(), 4u);
    // Only the reports are cleared; folders and items made by the first walk stay alive in the
    // target.
    target.Reports.clear();
    ScanFolderTree(ctx, root);
    EXPECT_EQ(Lines(), first);
}

TEST_F(FolderScan, FileTypesDecideWhatIsReported)
{
    for (const char* f : {"a.wav", "b.AIF", "c.au", "d.aiff", "e.mp3", "Kick.01.wav", "noise", "take."})
        dir.WriteFile(std::string("root/") + f, "x");
    struct Case {
        const char* Types;
        std::vector<std::string> Files;
    };
    // The third list lacks its closing bar, so "au" is no type there and c.au drops out.
    // "Kick.01.wav" is in no result because its extension is "01.wav", and "aif" does not take in
    // "aiff".
    const Case cases[] = {
        {"wav|aif|au|", {"a.wav", "b.AIF", "c.au"}},
        {"mp3|aiff|", {"d.aiff", "e.mp3"}},
        {"wav|aif|au", {"a.wav", "b.AIF"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Types);
        target = RecordingTarget();
        Walk(false, c.Types);
        std::vector<std::string> files;
        for (const auto& r : target.Reports)
            if (!r.IsFolder) files.push_back(r.Name);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.Files);
    }
}

TEST_F(FolderScan, TheWalkGoesOnWhenTheTargetMakesNoRecord)
{
    dir.WriteFile("root/a.wav", "x");
    dir.WriteFile("root/sub/b.wav", "x");
    target.MakeRecords = false;  // no record back: only its dates are skipped
    Walk();
    std::vector<std::string> expected{"folder ."};
    ListInReaddirOrder(root, "", expected);
    // Makes sure the expected list really holds a file in the root and one in a subfolder, so the
    // walk is seen to go on after a reply without a record.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(Lines(), expected);
}

// ---------------------------------------------------------------------------
// Dates

class FolderScanDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string, because the setenv in UseZone may overwrite or free
        // what getenv points to.
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        UseZone("UTC");
    }
    void TearDown() override
    {
        // An unset TZ and an empty one mean different things to the C library, so a variable that
        // was not set is removed again, not set to "".
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // tzset makes the C library read TZ again; localtime_r, for one, is not required to do so by
    // itself. The zone stays in force until the next call or TearDown.
    static void UseZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

constexpr std::int64_t March19th2017 = 1489932309;  // 2017-03-19 14:05:09 UTC

TEST_F(FolderScanDates, FormatsLocalTimeWithEnglishMonths)
{
    struct Case {
        const char* Zone;
        std::int64_t Seconds;
        const char* Text;
    };
    // POSIX zone strings count hours west of UTC, so the sign looks reversed: "XYZ-2" turns
    // 14:05:09 into 16:05:09, and "XYZ+5" puts second 0 at 19:00 on the day before. The blanks at
    // both ends of the text are part of the expected result.
    const Case cases[] = {
        {"UTC", March19th2017, " 2017, March 19, 14:05:09 "},
        {"UTC", 0, " 1970, January 01, 00:00:00 "},
        {"UTC", 951782400, " 2000, February 29, 00:00:00 "},
        {"UTC", 1700000000, " 2023, November 14, 22:13:20 "},
        {"UTC", 1000000000, " 2001, September 09, 01:46:40 "},
        {"XYZ-2", March19th2017, " 2017, March 19, 16:05:09 "},  // two hours east
        {"XYZ+5", 0, " 1969, December 31, 19:00:00 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Zone) + " " + std::to_string(c.Seconds));
        UseZone(c.Zone);
        EXPECT_EQ(FormatFileTime(c.Seconds), c.Text);
    }
}

// A record holds seconds, not text, so the same record shows another hour once the zone changes.
// Because 0 is a valid time, "no date" needs a value of its own.
TEST_F(FolderScanDates, RecordKeepsBothDatesAndShowsThemAsText)
{
    tag_Folder folder("f");
    CAudioDataRecord* record = CreateRecord("/x/a.wav", "a.wav", folder);
    EXPECT_EQ(DateText(record->CreatedSec), "") << "never read";
    EXPECT_EQ(DateText(record->ModifiedSec), "") << "never read";
    SetRecordDates(FileDates{0, March19th2017}, *record);
    EXPECT_EQ(record->CreatedSec, 0);
    EXPECT_EQ(record->ModifiedSec, March19th2017);
    EXPECT_EQ(DateText(record->CreatedSec), " 1970, January 01, 00:00:00 ") << "the epoch is a date, not none";
    EXPECT_EQ(DateText(record->ModifiedSec), " 2017, March 19, 14:05:09 ");
    UseZone("XYZ-2");  // shown in the zone of the moment it is shown
    EXPECT_EQ(DateText(record->ModifiedSec), " 2017, March 19, 16:05:09 ");
}

TEST_F(FolderScanDates, WalkWritesTheFileDatesIntoTheRecord)
{
    TempDir dir;
    const std::string root = dir.MakeDir("root");
    const std::string file = dir.WriteFile("root/old.wav", "x");
    // utimensat takes the access time first and the modification time second; setting both to one
    // value leaves no doubt which is read. This must happen before the walk, which reads the dates
    // as it goes.
    const timespec times[2] = {{March19th2017, 0}, {March19th2017, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    RecordingTarget target;
    ScanContext ctx;
    ctx.Frame = &target;
    ScanFolderTree(ctx, root);
    const Report* r = target.Find(file, false);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->HadDates);
    EXPECT_EQ(r->Dates.ModifiedSec, March19th2017);
    ASSERT_NE(r->Record, nullptr);
    EXPECT_EQ(r->Record->ModifiedSec, March19th2017);
    EXPECT_EQ(DateText(r->Record->ModifiedSec), " 2017, March 19, 14:05:09 ");
    // The birth time cannot be set; where the file system keeps none, the
    // modification time stands in. Either way the text has the same shape.
    static const std::regex shape(
        " [0-9]{4}, (January|February|March|April|May|June|July|August|September|October|November|December) "
        "[0-9]{2}, [0-9]{2}:[0-9]{2}:[0-9]{2} ");
    const std::string created = DateText(r->Record->CreatedSec);
    EXPECT_TRUE(std::regex_match(created, shape)) << '"' << created << '"';
    // The creation time cannot be known in advance, so the record is compared with what the
    // request carried.
    EXPECT_EQ(r->Record->CreatedSec, r->Dates.CreatedSec);
}

// ---------------------------------------------------------------------------
// File types

TEST(MatchesFileType, AcceptsOnlyTheListedExtensions)
{
    struct Case {
        const char* Types;
        const char* Name;
        int Accepted;
    };
    // The bar closes a type, and an empty token ends the list: "|wav|" accepts nothing and
    // "wav||au|" never gets to "au". Only the name's extension is lowered before comparing, so
    // "WAV|" does not even match "x.WAV". Whole extensions are compared, hence no match for "x.wa"
    // or "x.wavx".
    const Case cases[] = {
        {"wav|aif|au|", "Snare.WAV", 1},
        {"wav|aif|au|", "kick.wav", 1},
        {"wav|aif|au|", "pad.aif", 1},
        {"wav|aif|au|", "Pad.AiF", 1},
        {"wav|aif|au|", "x.au", 1},
        {"wav|aif|au|", ".wav", 1},  // the extension is all after the first dot
        {"wav|aif|au|", "Kick.01.wav", 0},
        {"wav|aif|au|", "pad.aiff", 0},
        {"wav|aif|au|", "x.wa", 0},
        {"wav|aif|au|", "x.wavx", 0},
        {"wav|aif|au|", "x.a", 0},
        {"wav|aif|au|", "noise", 0},
        {"wav|aif|au|", "take.", 0},
        {"wav|aif|au|", "", 0},
        {"wav|aif|au", "x.au", 0},  // text after the last bar is no type
        {"wav|aif|au", "x.aif", 1},
        {"wav||au|", "x.wav", 1},
        {"wav||au|", "x.au", 0},  // the walk ends at the empty token
        {"|wav|", "x.wav", 0},
        {"", "x.wav", 0},
        {"wav", "x.wav", 0},
        {"WAV|", "x.wav", 0},  // types are kept in lower case
        {"WAV|", "x.WAV", 0},
        {"01.wav|", "Kick.01.wav", 1},
        {"wav|aif|au|", "a b.wav", 1},
    };
    ScanContext ctx;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Types) + " / " + c.Name);
        ctx.FileTypes = c.Types;
        EXPECT_EQ(MatchesFileType(ctx, c.Name), c.Accepted);
    }
}

}  // namespace
}  // namespace wavoria
