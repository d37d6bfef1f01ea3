/*
 * Checks which paths the collection reader accepts and how a save treats temporary files, using
 * real files in separate test folders. The load cases give CanReadCollectionFile and
 * LoadCollections the same path and size cap and expect the same answer from both. The save tests
 * fill a document, save it and compare the bytes on disk with FormatCollections of that document.
 * What remains beside the target is then checked, with leftovers backdated by MakeOld first,
 * because a recent one has to survive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/CollectionFile.h"
#include "core/WavoriaDoc.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace wavoria {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Answers Ok at once and keeps each text, so a test can compare both the wording and the number of
// messages.
class CountingBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageButtons) override
    {
        texts.push_back(text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> texts;
};

// Dot files are listed too, which is how a leftover temporary file shows up.
std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets both times one day (86400 s) back, on a link itself rather than on its target. A failed
// ASSERT here returns from this helper only; the calling test goes on.
void MakeOld(const std::string& path)
{
    const timespec times[2] = {{std::time(nullptr) - 86400, 0}, {std::time(nullptr) - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A document with one collection holding one record.
void Fill(CWavoriaDoc& doc)
{
    tag_Folder* c = doc.AddCollection("Kicks");
    CAudioDataRecord* r = CreateRecord("/lib/kick.wav", "kick.wav", *c);
    r->Comment = "punchy\r\nshort";
    r->Color = 255;
}

// ---- reading only what is a file, and not too much of it --------------------------

TEST(LoadCollections, ReadsOnlyRegularFilesWithinTheSizeCap)
{
    TempDir dir;
    const std::string block = "<collection>\r\n<count>0</count><name>Small</name>\r\n</collection>";
    const std::string small = dir.WriteFile("small.wavorix", block);
    const std::string pipe = dir.Sub("pipe.wavorix");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // no writer: a blocking open would wait forever
    // Just over the cap, without a byte on disk.
    const std::string huge = dir.WriteFile("huge.wavorix", block);
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(MaxCollectionFileBytes + 1)), 0);

    // The cap is inclusive: a cap of block.size() reads the small file, one byte less refuses it.
    // The two devices have no size that would exceed a cap, so they have to be refused for not
    // being regular files.
    const struct {
        std::string Path;
        std::uint64_t Cap;
        bool Read;
    } cases[] = {
        {small, MaxCollectionFileBytes, true},
        {small, block.size(), true},
        {small, block.size() - 1, false},
        {pipe, MaxCollectionFileBytes, false},
        {"/dev/zero", MaxCollectionFileBytes, false},
        {"/dev/null", MaxCollectionFileBytes, false},
        {huge, MaxCollectionFileBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " cap " + std::to_string(c.Cap));
        EXPECT_EQ(CanReadCollectionFile(c.Path, c.Cap), c.Read);
        CWavoriaDoc doc;
        CountingBoxes boxes;
        EXPECT_EQ(LoadCollections(doc, c.Path, nullptr, boxes, c.Cap), c.Read);
        // A refusal must come before the document is touched, so no half-read collection may
        // appear.
        EXPECT_EQ(doc.Collections.size(), c.Read ? 1u : 0u);
        EXPECT_EQ(boxes.texts, c.Read ? std::vector<std::string>{} : std::vector<std::string>{"coud not open file"});
    }
}

// ---- the temporary file of a save -------------------------------------------------

TEST(SaveCollections, ATargetNameOfTwoHundredFiftyBytesSavesAndReloads)
{
    TempDir dir;
    // 242 letters plus the 8 bytes of ".wavorix" make 250, close to the 255-byte limit for a name
    // on common Linux file systems. A temporary name made by lengthening the target name could
    // exceed it.
    std::string name(250 - 8, 'k');
    name += ".wavorix";
    ASSERT_EQ(name.size(), 250u);
    CWavoriaDoc doc;
    Fill(doc);
    const std::string path = dir.Sub(name);

    ASSERT_TRUE(SaveCollections(path, doc));

    EXPECT_EQ(ReadFileBytes(path), FormatCollections(doc));
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{name});  // no temporary file left
    CWavoriaDoc loaded;
    CountingBoxes boxes;
    ASSERT_TRUE(LoadCollections(loaded, path, nullptr, boxes));
    EXPECT_EQ(FormatCollections(loaded), FormatCollections(doc));
}

TEST(SaveCollections, ARelativeTargetIsSavedAndCleanedUpAfterInTheCurrentFolder)
{
    TempDir dir;
    MakeOld(dir.WriteFile(".wavoria-save-Old123", "<collection>"));
    // The current folder belongs to the whole process. It is put back before the first ASSERT that
    // follows the save, since an early return would leave later tests in the wrong folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    CWavoriaDoc doc;
    Fill(doc);
    const bool saved = SaveCollections("mine.wavorix", doc);
    fs::current_path(before);

    ASSERT_TRUE(saved);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"mine.wavorix"});
    EXPECT_EQ(ReadFileBytes(dir.Sub("mine.wavorix")), FormatCollections(doc));
}

TEST(SaveCollections, RemovesOnlyItsOwnOldUnlockedOrphansBesideTheTarget)
{
    TempDir dir;
    // Left by a save killed a day ago: removed.
    const std::string orphan = dir.WriteFile("lib/.wavoria-save-Ab3xY9", "<collection>");
    MakeOld(orphan);
    // Kept: not our pattern, too new (a save may just have made it), locked by
    // a save in progress, not a regular file, or in another folder.
    const std::vector<std::string> kept = {
        "lib/.wavoria-save-Ab3xY",
        "lib/.wavoria-save-Ab3xY9.bak",
        "lib/.wavoria-save-Ab3-Y9",
        "lib/wavoria-save-Ab3xY9",
        "lib/notes.txt",
        "lib/.wavoria-save-Recent",
        "lib/.wavoria-save-Locked",
        "lib/sub/.wavoria-save-Nested",
        "other/.wavoria-save-Abroad",
    };
    // The first four names each miss the pattern in one point: five characters instead of six, an
    // extra suffix, a dash among the six, no leading dot.
    for (const std::string& k : kept) {
        dir.WriteFile(k, "keep");
        // All but the recent one are made old, so age cannot be what keeps the others.
        if (k != "lib/.wavoria-save-Recent") MakeOld(dir.Sub(k));
    }
    dir.MakeDir("lib/.wavoria-save-Folder");
    MakeOld(dir.Sub("lib/.wavoria-save-Folder"));
    // The link points at the orphan, which the save removes. It dangles afterwards, but is_symlink
    // looks at the link itself and still finds it.
    ASSERT_EQ(symlink(orphan.c_str(), dir.Sub("lib/.wavoria-save-Linked").c_str()), 0);
    MakeOld(dir.Sub("lib/.wavoria-save-Linked"));
    // flock ties the lock to this open file, so it also blocks a second open of the file in the
    // same process. The descriptor must stay open until the save has returned.
    const int locked = open(dir.Sub("lib/.wavoria-save-Locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);

    CWavoriaDoc doc;
    Fill(doc);
    ASSERT_TRUE(SaveCollections(dir.Sub("lib/mine.wavorix"), doc));
    close(locked);

    EXPECT_FALSE(fs::exists(fs::symlink_status(orphan)));
    for (const std::string& k : kept) EXPECT_EQ(ReadFileBytes(dir.Sub(k)), "keep") << k;
    EXPECT_TRUE(fs::is_directory(dir.Sub("lib/.wavoria-save-Folder")));
    EXPECT_TRUE(fs::is_symlink(dir.Sub("lib/.wavoria-save-Linked")));
    EXPECT_EQ(ReadFileBytes(dir.Sub("lib/mine.wavorix")), FormatCollections(doc));
}

}  // namespace
}  // namespace wavoria
