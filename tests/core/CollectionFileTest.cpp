/*
 * Drives the writer, the reader and the element search with documents built in memory and files in
 * separate test folders. Written text is compared byte for byte, while loaded documents are
 * reduced by Summary to one readable line per collection. The save tests also look at what
 * surrounds the text: permission bits, symlinks, the modified flag and the folder listing. Most
 * load tests build their input with Block and Entry, which use the writer's layout, and then
 * disturb it in one place. FakeBoxes stands in for the user and shows whether a load complained.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/CollectionFile.h"
#include "core/WavoriaDoc.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace fs = std::filesystem;

namespace wavoria {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Entry i of both vectors belongs to the same call, so a test can check a message together with
// the buttons offered for it.
class FakeBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageButtons buttons) override
    {
        texts.push_back(text);
        // The parameter hides the member of the same name, hence this->.
        this->buttons.push_back(buttons);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> texts;
    std::vector<MessageButtons> buttons;
};

// The empty "Default Collection" block of a fresh document.
const std::string FreshDocumentText =
    "<collection>\r\n<count>0</count><name>Default Collection</name>\r\n</collection>";

// Spells out CR and LF, so a failed comparison prints on one line and shows which kind of break
// differs. Backslashes are not escaped, so the result is for comparing, not for turning back into
// the original.
std::string Visible(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// One line per collection: "Name: [path|colour|comment] ...".
std::vector<std::string> Summary(const CWavoriaDoc& doc)
{
    // Display names, counts and flags are left out; tests that depend on them check them
    // separately.
    std::vector<std::string> lines;
    for (const auto& c : doc.Collections) {
        // A collection without records stays as "Name:", the form the expected lists use for empty
        // blocks.
        std::string line = c->Name + ":";
        for (const RecordPtr& r : c->Records)
            line += " [" + r->Path + "|" + std::to_string(r->Color) + "|" + Visible(r->Comment) + "]";
        lines.push_back(line);
    }
    return lines;
}

// directory_iterator promises no order, so the names are sorted to allow comparison with a fixed
// list. Subfolders appear by name only; their contents need a call of their own.
std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows symlinks, so a link reports the mode of its target. The mask drops the file type bits.
// If stat fails, the zeroed struct gives 0 and the test carries on with the failure recorded.
mode_t ModeBits(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Loads text from a file in its own folder into doc.
bool LoadText(CWavoriaDoc& doc, const std::string& text, FakeBoxes& boxes, const FolderList* scanned = nullptr)
{
    TempDir dir;
    const std::string path = dir.WriteFile("c.wavorix", text);
    return LoadCollections(doc, path, scanned, boxes);
}

// ---- writing ------------------------------------------------------------------------

TEST(FormatCollections, FreshDocumentIsTheSeventySixByteDefaultBlock)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string text = FormatCollections(doc);
    // 14 bytes for the start tag and its break, 16 for the count, 31 for the name, 15 for the last
    // break and the end tag: 76. Nothing follows the end tag, so a final line break would make
    // this fail.
    EXPECT_EQ(text.size(), 76u);
    EXPECT_EQ(text, FreshDocumentText);
}

TEST(FormatCollections, DocumentWithoutCollectionsIsEmpty)
{
    // Without OnNewDocument there is no default collection, which is what makes the text empty.
    CWavoriaDoc doc;
    EXPECT_EQ(FormatCollections(doc), "");

    TempDir dir;
    const std::string path = dir.Sub("none.wavorix");
    // An empty text is still a successful save and must create the file. Reading it back is also
    // valid, as the EmptyFile load case shows.
    ASSERT_TRUE(SaveCollections(path, doc));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(FormatCollections, WritesEveryEntryOfEveryCollectionByteForByte)
{
    CWavoriaDoc doc;
    tag_Folder* drums = doc.AddCollection("Drums");
    CAudioDataRecord* kick = CreateRecord("/s/Kick 01.wav", "Kick 01.wav", *drums);
    CAudioDataRecord* snare = CreateRecord(
        "/s/Gr\xC3\xB6\xC3\x9F"
        "e/snare.aif",
        "snare.aif", *drums);
    // Written in decimal: 0x0080FF is 128 * 256 + 255 = 33023. The kick's colour is never set and
    // comes out as -1.
    snare->Color = 0x0080FF;
    snare->Comment = "line one\r\nline two";
    // Drums now lists kick, snare, kick, so the count is 3 although there are only two records.
    AttachRecord(*drums, *kick);  // written twice
    drums->DisplayCount = 99;     // the count written is the number of entries
    // The format has no escaping: the ampersand, angle brackets and quotes must appear in the file
    // as they are.
    doc.AddCollection("R&B <live> \"mix\"");

    const std::string expected =
        "<collection>\r\n<count>3</count><name>Drums</name>"
        "\r\n<file>\r\n<spn>/s/Kick 01.wav</spn><color>-1</color><comment></comment>\r\n</file>"
        "\r\n<file>\r\n<spn>/s/Gr\xC3\xB6\xC3\x9F"
        "e/snare.aif</spn><color>33023</color>"
        "<comment>line one\r\nline two</comment>\r\n</file>"
        "\r\n<file>\r\n<spn>/s/Kick 01.wav</spn><color>-1</color><comment></comment>\r\n</file>"
        "\r\n</collection>"
        "<collection>\r\n<count>0</count><name>R&B <live> \"mix\"</name>\r\n</collection>";
    EXPECT_EQ(Visible(FormatCollections(doc)), Visible(expected));
}

TEST(SaveCollections, WritesTheFormattedTextReplacingAnOldFileAndClearsModified)
{
    TempDir dir;
    const std::string path = dir.WriteFile("c.wavorix", std::string(500, 'x'));  // longer than the new text
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // A new document starts unmodified, so the flag is set by hand; otherwise the check that the
    // save clears it would prove nothing.
    doc.SetModifiedFlag();

    ASSERT_TRUE(SaveCollections(path, doc));
    // The new text has 76 bytes and the old one 500. Overwriting in place without shortening the
    // file would leave a tail of x here.
    EXPECT_EQ(ReadFileBytes(path), FreshDocumentText);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"c.wavorix"}) << "no working file left beside it";
}

TEST(SaveCollections, NewFileGetsTheUsualPermissions)
{
    TempDir dir;
    const std::string path = dir.Sub("new.wavorix");
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    // The umask applies to the whole process, so it is fixed for the save alone and restored
    // before any ASSERT can leave the test. With 022, the usual 0666 becomes 0644; a file created
    // private, as mkstemp does, would show 0600.
    const mode_t oldMask = umask(022);
    const bool saved = SaveCollections(path, doc);
    umask(oldMask);

    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeBits(path), 0644u) << "a collection file is an ordinary document, not a private temp file";
}

TEST(SaveCollections, KeepsThePermissionBitsOfTheFileItReplaces)
{
    // None of these equals 0644, so the default for a new file cannot pass by accident. 0664 also
    // has the group write bit, which a umask of 022 would strip if the bits were merely requested
    // on creation.
    for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0664}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string path = dir.WriteFile("c.wavorix", "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        CWavoriaDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());

        ASSERT_TRUE(SaveCollections(path, doc));
        EXPECT_EQ(ModeBits(path), mode);
        EXPECT_EQ(ReadFileBytes(path), FreshDocumentText);
    }
}

TEST(SaveCollections, ThroughASymlinkUpdatesTheTargetAndKeepsTheLink)
{
    TempDir dir;
    const std::string target = dir.WriteFile("store/real.wavorix", "old contents");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    dir.MakeDir("links");
    const std::string link = dir.Sub("links/mine.wavorix");
    // A relative target counts from the folder of the link, not from the current folder:
    // links/../store/real.wavorix.
    fs::create_symlink("../store/real.wavorix", link);  // relative, as users make them
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    ASSERT_TRUE(SaveCollections(link, doc));

    // Renaming a finished file onto the link's own path would replace the link with a regular
    // file, so the save has to work on the path behind it.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../store/real.wavorix");
    EXPECT_EQ(ReadFileBytes(target), FreshDocumentText);
    EXPECT_EQ(ModeBits(target), 0640u);
    // Both folders are listed because a working file could be left beside the target or beside the
    // link.
    EXPECT_EQ(ListDir(dir.Sub("store")), std::vector<std::string>{"real.wavorix"});
    EXPECT_EQ(ListDir(dir.Sub("links")), std::vector<std::string>{"mine.wavorix"});
}

TEST(SaveCollections, ThroughAChainOfSymlinksUpdatesTheLastTarget)
{
    TempDir dir;
    const std::string target = dir.WriteFile("real.wavorix", "old");
    // The chain mixes an absolute link (middle to real) with a relative one (first to middle).
    // Following only one step would turn middle.wavorix into a regular file and leave real.wavorix
    // old.
    fs::create_symlink(target, dir.Sub("middle.wavorix"));
    fs::create_symlink("middle.wavorix", dir.Sub("first.wavorix"));
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    ASSERT_TRUE(SaveCollections(dir.Sub("first.wavorix"), doc));

    EXPECT_TRUE(fs::is_symlink(dir.Sub("first.wavorix")));
    EXPECT_TRUE(fs::is_symlink(dir.Sub("middle.wavorix")));
    EXPECT_EQ(ReadFileBytes(target), FreshDocumentText);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"first.wavorix", "middle.wavorix", "real.wavorix"}));
}

// A link whose file was deleted: saving makes the file again where the link
// points, as an editor saving through the link would.
TEST(SaveCollections, ThroughADanglingSymlinkCreatesItsTarget)
{
    TempDir dir;
    dir.MakeDir("store");
    const std::string link = dir.Sub("mine.wavorix");
    // The folder store exists but the file in it does not. Resolving the link by a method that
    // demands an existing target would fail here.
    fs::create_symlink("store/gone.wavorix", link);
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    ASSERT_TRUE(SaveCollections(link, doc));

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(dir.Sub("store/gone.wavorix")), FreshDocumentText);
}

struct UnwritableCase {
    // Also used as the test name suffix, so it must be unique in the suite and consist of
    // characters googletest accepts in names.
    const char* label;
    const char* target;  // below the test folder
};

// googletest finds this by argument-dependent lookup and prints the label; without it the
// parameter would be shown as raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* os)
{
    *os << c.label;
}

class SaveCollectionsUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

// A save that does not reach the disk must not pretend it did: the document
// stays modified so the question at exit still comes.
TEST_P(SaveCollectionsUnwritable, ReturnsFalseKeepsModifiedAndLeavesTheDiskAlone)
{
    TempDir dir;
    dir.WriteFile("plain.txt", "plain");
    dir.WriteFile("folder.wavorix/inside.txt", "inside");
    // Taken after the setup, so comparing with it later reveals a leftover working file as well as
    // a "nowhere" folder created on the way.
    const std::vector<std::string> before = ListDir(dir.Path());
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // Adding a collection sets the modified flag, which the next check confirms before the save
    // gets a chance to clear it wrongly.
    doc.AddCollection("Unsaved");
    ASSERT_TRUE(doc.IsModified());

    EXPECT_FALSE(SaveCollections(dir.Sub(GetParam().target), doc));

    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ListDir(dir.Path()), before);
    // The directory that bears the target's name must neither be replaced nor receive a working
    // file.
    EXPECT_EQ(ListDir(dir.Sub("folder.wavorix")), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(ReadFileBytes(dir.Sub("folder.wavorix/inside.txt")), "inside");
    EXPECT_EQ(ReadFileBytes(dir.Sub("plain.txt")), "plain");
}

// Each target fails for a different reason: the parent folder is absent, the name belongs to a
// folder with a file in it, or a regular file stands where a folder is needed.
INSTANTIATE_TEST_SUITE_P(Targets, SaveCollectionsUnwritable,
                         ::testing::Values(UnwritableCase{"FolderDoesNotExist", "nowhere/c.wavorix"},
                                           UnwritableCase{"TargetIsADirectory", "folder.wavorix"},
                                           UnwritableCase{"ParentIsAFile", "plain.txt/c.wavorix"}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.label; });

// Lowers the size limit for files this process writes, so a write runs out
// of room part way like on a full disk; SIGXFSZ is ignored so write() fails
// with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Ignored before the limit drops, so no write can meet the lowered limit while the signal
        // would still end the process.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        // Only the soft limit changes. Lowering the hard one too would stop an unprivileged
        // process from raising it again in the destructor.
        lowered.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undoes the constructor in reverse order: the limit goes up first, and only then does the
    // signal get its old handler back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the old limit and handler a second time, whenever it happened to be
    // destroyed.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Tells whether the limit was really lowered. If not, a save would simply succeed, so the test
    // must check this first.
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST(SaveCollections, WriteThatRunsOutOfRoomLeavesTheOldFileIntact)
{
    TempDir dir;
    // The extra "Old" block makes the previous contents differ from anything this document formats
    // to, so equality later can only mean the file was left alone.
    const std::string oldText = FreshDocumentText + "<collection>\r\n<count>0</count><name>Old</name>\r\n</collection>";
    const std::string path = dir.WriteFile("c.wavorix", oldText);
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.AddCollection("A name long enough that the text does not fit");

    // Both start at the value that fails the checks below, so a save that never ran cannot pass
    // for one that was refused.
    bool saved = true;
    bool limited = false;
    {
        // 16 bytes hold the 14 of "<collection>\r\n" and two more. The limit counts for every file
        // the process writes, so the block ends before any check reports.
        FileSizeLimit limit(16);  // part of the text is written before the write fails
        limited = limit.ok();
        if (limited) saved = SaveCollections(path, doc);
    }
    ASSERT_TRUE(limited) << "could not lower RLIMIT_FSIZE";

    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadFileBytes(path), oldText);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"c.wavorix"});

    // With room again the same save goes through.
    ASSERT_TRUE(SaveCollections(path, doc));
    // The formatted text is taken from the document after the failure, so this also shows that the
    // failed save did not keep later ones from working.
    EXPECT_EQ(ReadFileBytes(path), FormatCollections(doc));
    EXPECT_FALSE(doc.IsModified());
}

// ---- reading ------------------------------------------------------------------------

TEST(LoadCollections, RoundTripRestoresNamesPathsColoursAndMultiLineComments)
{
    // The paths lie in a folder that is not expected to exist: a load must restore records from
    // the text alone, without needing the audio files.
    CWavoriaDoc saved;
    tag_Folder* drums = saved.AddCollection("Drums");
    tag_Folder* vox = saved.AddCollection("Vox & FX");
    saved.AddCollection("Empty");
    CAudioDataRecord* kick = CreateRecord("/nonexistent-wavoria/Kick 01.wav", "Kick 01.wav", *drums);
    kick->Comment = "first line\r\nsecond line";
    // Uses three different colour bytes, so a mix-up of their order on the way through the decimal
    // text would be noticed.
    kick->Color = 0x0040FF80;
    CAudioDataRecord* snare = CreateRecord("/nonexistent-wavoria/snare.aif", "snare.aif", *drums);
    // Breaks at both ends of a comment would disappear if the reader trimmed what it finds between
    // the tags.
    snare->Comment = "\r\nstarts and ends with a break\r\n";
    // Attached before "hey" is created, so kick is entry 0 of Vox and hey entry 1; the index
    // checks at the end rely on that.
    AttachRecord(*vox, *kick);
    CAudioDataRecord* hey = CreateRecord(
        "/nonexistent-wavoria/Gr\xC3\xBC\xC3\x9F"
        "e/hey.au",
        "hey.au", *vox);
    hey->Comment = "  blanks kept\t";
    // 0 is a real colour and must not come back as -1, the value of a record without one.
    hey->Color = 0;

    TempDir dir;
    const std::string path = dir.Sub("round.wavorix");
    ASSERT_TRUE(SaveCollections(path, saved));
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes, FormatCollections(saved));

    CWavoriaDoc loaded;
    FakeBoxes boxes;
    ASSERT_TRUE(LoadCollections(loaded, path, nullptr, boxes));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(Summary(loaded), Summary(saved));
    // Formatting the loaded document again also covers what Summary omits, such as the written
    // counts.
    EXPECT_EQ(FormatCollections(loaded), bytes);

    // The record shared by two collections is one record again.
    ASSERT_EQ(loaded.Collections.size(), 3u);
    // The file holds two separate entries with this path. Comparing pointers shows that the reader
    // joined them, where equal text would also fit two copies.
    const CAudioDataRecord* kickBack = loaded.Collections[0]->Records[0].get();
    EXPECT_EQ(loaded.Collections[1]->Records[0].get(), kickBack);
    EXPECT_EQ(kickBack->Containers.size(), 2u);
    // The file stores no names; this one is taken from the last part of the path.
    EXPECT_EQ(kickBack->Name, "Kick 01.wav");
    EXPECT_EQ(loaded.Collections[1]->Records[1]->Name, "hey.au");
    EXPECT_EQ(loaded.Collections[1]->DisplayCount, 2);
}

TEST(LoadCollections, AppendsAfterTheExistingCollectionsAndMarksTheDocumentModified)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    FakeBoxes boxes;
    // The document already has its default collection, so a load that replaced the contents
    // instead of adding to them would show in the summary.
    ASSERT_TRUE(LoadText(doc, "<collection>\r\n<count>0</count><name>Loaded</name>\r\n</collection>", boxes));

    EXPECT_EQ(Summary(doc), (std::vector<std::string>{"Default Collection:", "Loaded:"}));
    EXPECT_TRUE(doc.IsModified()) << "the caller clears the flag after a load, not the reader";
}

struct LoadCase {
    const char* label;
    // A std::string because one case has a zero byte inside the text, where a plain C string would
    // end.
    std::string text;
    std::vector<std::string> expected;  // Summary() of a document that held nothing before
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.label;
}

class LoadCollectionsContent : public ::testing::TestWithParam<LoadCase> {};

// The return value says that the file could be read, not that anything was found in it: even a
// text without a single valid block must give true and no message.
TEST_P(LoadCollectionsContent, ReadsWhatCanBeReadAndSkipsTheRest)
{
    const LoadCase& tc = GetParam();
    CWavoriaDoc doc;
    FakeBoxes boxes;
    ASSERT_TRUE(LoadText(doc, tc.text, boxes));
    EXPECT_EQ(Summary(doc), tc.expected);
    EXPECT_TRUE(boxes.texts.empty()) << "malformed content is never reported";
}

// An entry for path p with colour c and comment m, as the writer makes it.
std::string Entry(const std::string& p, const std::string& c = "-1", const std::string& m = "")
{
    // Values go in unchanged and without checks, which lets cases pass colours such as "12px".
    // With the defaults the result equals what is written for a record whose colour and comment
    // were never set.
    return "\r\n<file>\r\n<spn>" + p + "</spn><color>" + c + "</color><comment>" + m + "</comment>\r\n</file>";
}

// The count is text, so a case can pass "many", and it is not adjusted to the entries. Many cases
// put entries under a count of 0 and still expect all of them to load.
std::string Block(const std::string& name, const std::string& entries = "", const std::string& count = "0")
{
    return "<collection>\r\n<count>" + count + "</count><name>" + name + "</name>" + entries + "\r\n</collection>";
}

// Prefix for records whose files need not exist; it ends in a slash so that a file name can follow
// directly.
const std::string P = "/nonexistent-wavoria/";

// A block needs a count and then a name, an entry needs spn, color and comment in that order;
// whatever breaks this is dropped whole and reading goes on behind it. Damage stays at its level:
// an unclosed entry ends its block, an unclosed block ends the load. Colours take leading digits
// after blanks and a sign, so " \t42" gives 42, "12px" gives 12, and "abc" or "- 5" give 0.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadCollectionsContent,
    ::testing::Values(
        LoadCase{"EmptyFile", "", {}},
        LoadCase{"NoCollectionTag", "<count>1</count><name>X</name>" + Entry(P + "a.wav"), {}},
        LoadCase{"TagsAreCaseSensitive", "<Collection>\r\n<count>0</count><name>X</name>\r\n</Collection>", {}},
        LoadCase{"TextOutsideElementsIsIgnored",
                 "header junk\r\n" + Block("A") + "between" + Block("B", Entry(P + "b.wav"), "1") + "trailer",
                 {"A:", "B: [" + P + "b.wav|-1|]"}},
        LoadCase{"EntryOutsideABlockIsIgnored", Entry(P + "stray.wav") + Block("A"), {"A:"}},
        LoadCase{"CountNeedNotMatchOrBeANumber",
                 Block("Five", Entry(P + "1.wav") + Entry(P + "2.wav"), "5") + Block("Words", "", "many") +
                     "<collection><count></count><name></name></collection>",
                 {"Five: [" + P + "1.wav|-1|] [" + P + "2.wav|-1|]", "Words:", ":"}},
        LoadCase{"BlockWithoutCountIsSkippedWithItsEntries",
                 "<collection>\r\n<name>NoCount</name>" + Entry(P + "lost.wav") + "\r\n</collection>" + Block("Kept"),
                 {"Kept:"}},
        LoadCase{"BlockWithNameBeforeCountIsSkipped",
                 "<collection><name>Backwards</name><count>0</count>" + Entry(P + "lost.wav") + "</collection>",
                 {}},
        LoadCase{
            "BlockWithoutNameIsSkipped", "<collection><count>0</count>" + Entry(P + "lost.wav") + "</collection>", {}},
        LoadCase{
            "UnterminatedCountSkipsTheBlock", "<collection><count>0<name>A</name></collection>" + Block("B"), {"B:"}},
        LoadCase{"UnterminatedBlockEndsTheLoad",
                 Block("A") + "<collection>\r\n<count>0</count><name>B</name>" + Entry(P + "b.wav"),
                 {"A:"}},
        LoadCase{"EntryMissingAnElementIsSkipped",
                 Block("A", Entry(P + "1.wav") + "<file><spn>" + P + "nocolor.wav</spn><comment>x</comment></file>" +
                                "<file><color>1</color><comment>x</comment></file>" + "<file><spn>" + P +
                                "nocomment.wav</spn><color>1</color></file>" + Entry(P + "2.wav", "5", "ok")),
                 {"A: [" + P + "1.wav|-1|] [" + P + "2.wav|5|ok]"}},
        LoadCase{
            "EntryWithElementsOutOfOrderIsSkipped",
            Block("A", "<file><color>3</color><spn>" + P + "x.wav</spn><comment></comment></file>" + "<file><spn>" + P +
                           "y.wav</spn><comment></comment><color>3</color></file>" + Entry(P + "z.wav")),
            {"A: [" + P + "z.wav|-1|]"}},
        LoadCase{"UnterminatedEntryEndsItsBlockOnly",
                 Block("A", Entry(P + "1.wav") + "\r\n<file>\r\n<spn>" + P + "2.wav</spn><color>1</color>") +
                     Block("B", Entry(P + "3.wav")),
                 {"A: [" + P + "1.wav|-1|]", "B: [" + P + "3.wav|-1|]"}},
        LoadCase{"ZeroByteEndsTheText", Block("A") + std::string(1, '\0') + Block("B"), {"A:"}},
        LoadCase{"CommentKeepsBlanksAndLineBreaks",
                 Block("A", Entry(P + "a.wav", "-1", " \r\n two\r\n\r\nthree ")),
                 {"A: [" + P + "a.wav|-1| \\r\\n two\\r\\n\\r\\nthree ]"}},
        LoadCase{"ColourIsReadAsAtoiDoes",
                 Block("A", Entry(P + "1.wav", " \t42") + Entry(P + "2.wav", "+7") + Entry(P + "3.wav", "-1") +
                                Entry(P + "4.wav", "abc") + Entry(P + "5.wav", "12px") + Entry(P + "6.wav", "") +
                                Entry(P + "7.wav", "16777215") + Entry(P + "8.wav", "- 5")),
                 {"A: [" + P + "1.wav|42|] [" + P + "2.wav|7|] [" + P + "3.wav|-1|] [" + P + "4.wav|0|] [" + P +
                  "5.wav|12|] [" + P + "6.wav|0|] [" + P + "7.wav|16777215|] [" + P + "8.wav|0|]"}},
        LoadCase{"SamePathInTwoBlocksTakesTheLaterCommentAndColour",
                 Block("A", Entry(P + "s.wav", "1", "first")) + Block("B", Entry(P + "s.wav", "2", "second")),
                 {"A: [" + P + "s.wav|2|second]", "B: [" + P + "s.wav|2|second]"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.label; });

TEST(LoadCollections, SamePathTwiceInOneBlockIsOneRecordListedTwice)
{
    CWavoriaDoc doc;
    FakeBoxes boxes;
    // Both entries name the same path, so the second one finds the record made by the first and
    // overwrites its comment and colour.
    ASSERT_TRUE(LoadText(doc, Block("A", Entry(P + "d.wav", "1", "one") + Entry(P + "d.wav", "2", "two"), "2"), boxes));

    ASSERT_EQ(doc.Collections.size(), 1u);
    const tag_Folder* a = doc.Collections.front();
    ASSERT_EQ(a->Records.size(), 2u);
    EXPECT_EQ(a->Records[0], a->Records[1]);
    EXPECT_EQ(a->DisplayCount, 2);
    // Containers gets one item per listing, not per collection, so A stands in it twice. Code that
    // removes an entry has to keep both lists in step.
    EXPECT_EQ(a->Records[0]->Containers.size(), 2u);
    EXPECT_EQ(a->Records[0]->Comment, "two");
    EXPECT_EQ(a->Records[0]->Color, 2);
}

TEST(LoadCollections, SamePathInTwoBlocksIsOneRecordInBothCollections)
{
    CWavoriaDoc doc;
    FakeBoxes boxes;
    // A's block is complete before B is read, so the record for B's entry must be found in a
    // collection from this same load.
    ASSERT_TRUE(LoadText(doc, Block("A", Entry(P + "s.wav")) + Block("B", Entry(P + "s.wav")), boxes));

    ASSERT_EQ(doc.Collections.size(), 2u);
    const CAudioDataRecord* r = doc.Collections[0]->Records.at(0).get();
    EXPECT_EQ(doc.Collections[1]->Records.at(0).get(), r);
    // The containers follow the order of loading, and the pointers must be those of the document's
    // own collections.
    EXPECT_EQ(r->Containers, (std::vector<tag_Folder*>{doc.Collections[0], doc.Collections[1]}));
}

TEST(LoadCollections, TagStringsInsideFieldsDoNotSurviveARoundTrip)
{
    CWavoriaDoc saved;
    tag_Folder* c = saved.AddCollection("Tags");
    // The comment ends at the first </comment>, which leaves "kept" and loses the rest.
    CreateRecord(P + "cut.wav", "cut.wav", *c)->Comment = "kept</comment>dropped";
    CreateRecord(P + "lost.wav", "lost.wav", *c)->Comment = "breaks </file> the entry";
    CreateRecord(P + "fine.wav", "fine.wav", *c)->Comment = "fine";

    TempDir dir;
    const std::string path = dir.Sub("tags.wavorix");
    ASSERT_TRUE(SaveCollections(path, saved));
    CWavoriaDoc loaded;
    FakeBoxes boxes;
    ASSERT_TRUE(LoadCollections(loaded, path, nullptr, boxes));

    EXPECT_EQ(Summary(loaded),
              std::vector<std::string>{"Tags: [" + P + "cut.wav|-1|kept] [" + P + "fine.wav|-1|fine]"});
}

TEST(LoadCollections, RecordsAlreadyKnownByPathAreReusedNotDuplicated)
{
    TempDir dir;
    const std::string kicks = dir.MakeDir("Kicks");
    const std::string kick = kicks + "/Kick 01.wav";
    const std::string boom = kicks + "/Boom.aif";
    test::WriteAudioFile(kick, {});
    test::WriteAudioFile(boom, test::AudioRecipe{.Format = test::Aiff16});

    // The last scan's folder, as the main frame holds it.
    FolderList scanned;
    // scanned takes ownership; the returned pointer is used from here on to add records and to
    // compare containers.
    tag_Folder* folder = scanned.Append(std::make_unique<tag_Folder>("Kicks", kicks));
    CAudioDataRecord* kickRecord = CreateRecord(kick, "Kick 01.wav", *folder);
    CAudioDataRecord* boomRecord = CreateRecord(boom, "Boom.aif", *folder);
    // The load must replace this text in the very record the scan produced, so the scanned folder
    // sees the change too.
    kickRecord->Comment = "before";

    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // A record for the same path in a collection as well: the scanned folder is asked first.
    CAudioDataRecord* stray = CreateRecord(boom, "Boom.aif", *doc.Collections.front());
    // Missing at an earlier load, back on disk now: the mark stays.
    const std::string back = dir.WriteFile("held.wav", "");
    CAudioDataRecord* held = CreateRecord(back, "held.wav", *doc.Collections.front());
    // Set by hand although the file exists, to tell a reused record from one that was checked
    // against the disk again.
    held->SetFlag(FileMissing);

    // Each entry takes a different way: kick is known from the scan, boom from both the scan and a
    // collection, held.wav from a collection only, and new.wav from nowhere.
    const std::string text = Block(
        "Loaded", Entry(kick, "255", "after") + Entry(boom) + Entry(back, "-1", "again") + Entry(P + "new.wav"), "4");
    FakeBoxes boxes;
    ASSERT_TRUE(LoadText(doc, text, boxes, &scanned));

    ASSERT_EQ(doc.Collections.size(), 2u);
    const tag_Folder* loaded = doc.Collections[1];
    ASSERT_EQ(loaded->Records.size(), 4u);
    EXPECT_EQ(loaded->Records[0].get(), kickRecord);
    EXPECT_EQ(loaded->Records[1].get(), boomRecord);
    // Two records exist for this path, so the order of the search decides which one is used.
    EXPECT_NE(loaded->Records[1].get(), stray);
    EXPECT_EQ(loaded->Records[2].get(), held);
    // The scanned folder comes first, as the record was created in it; loading adds the new
    // collection behind it and does not move the record.
    EXPECT_EQ(kickRecord->Containers, (std::vector<tag_Folder*>{folder, doc.Collections[1]}));
    EXPECT_EQ(folder->DisplayCount, 2) << "the scanned folder itself is unchanged";
    EXPECT_EQ(kickRecord->Comment, "after");
    EXPECT_EQ(kickRecord->Color, 255);
    EXPECT_FALSE(kickRecord->HasFlag(FileMissing));
    EXPECT_FALSE(boomRecord->HasFlag(FileMissing));
    // A reused record takes its comment and colour from the file, but its missing mark is left as
    // it was.
    EXPECT_TRUE(held->HasFlag(FileMissing));
    EXPECT_EQ(held->Comment, "again");

    const CAudioDataRecord* fresh = loaded->Records[3].get();
    EXPECT_EQ(fresh->Name, "new.wav");
    EXPECT_TRUE(fresh->HasFlag(FileMissing));
    // Once loaded, the new record can be found by its path like any other, which is what lets
    // later entries reuse it.
    EXPECT_EQ(FindRecordByPath(doc.Collections, P + "new.wav"), fresh);
}

// ---- the existence test ----------------------------------------------------------

struct ExistenceCase {
    const char* label;
    const char* spn;  // "{dir}" stands for the fixture folder
    // Only an absent path counts as missing. A folder or a pipe is there, even though neither can
    // be played.
    bool missing;
    const char* name;
};

void PrintTo(const ExistenceCase& c, std::ostream* os)
{
    *os << c.label;
}

class LoadCollectionsExistence : public ::testing::TestWithParam<ExistenceCase> {};

TEST_P(LoadCollectionsExistence, MarksOnlyPathsThatAreNotThere)
{
    const ExistenceCase& tc = GetParam();
    TempDir dir;
    test::WriteAudioFile(dir.Sub("here.wav"), {});
    test::WriteAudioFile(dir.Sub("here.au"), test::AudioRecipe{.Format = test::Au16});
    dir.MakeDir("folder");
    ASSERT_EQ(mkfifo(dir.Sub("pipe.wav").c_str(), 0644), 0);

    std::string spn = tc.spn;
    // The folder is known only when the test runs, after the case table was written, so its
    // 5-character marker is replaced here. The empty path has no marker and stays empty.
    if (const auto at = spn.find("{dir}"); at != std::string::npos) spn.replace(at, 5, dir.Path());

    CWavoriaDoc doc;
    FakeBoxes boxes;
    ASSERT_TRUE(LoadCollections(doc, dir.WriteFile("c.wavorix", Block("A", Entry(spn, "3", "note"))), nullptr, boxes));

    ASSERT_EQ(doc.Collections.size(), 1u);
    ASSERT_EQ(doc.Collections.front()->Records.size(), 1u) << "a path that is not there still becomes a record";
    const CAudioDataRecord& r = *doc.Collections.front()->Records.front();
    EXPECT_EQ(r.Path, spn);
    // The name is what follows the last slash, so the empty path gives an empty name.
    EXPECT_EQ(r.Name, tc.name);
    EXPECT_EQ(r.HasFlag(FileMissing), tc.missing);
    // Loading a collection does not judge the audio: even the folder and the pipe, which hold no
    // samples, must come out without this flag.
    EXPECT_FALSE(r.HasFlag(AudioUnreadable));
    EXPECT_EQ(r.Comment, "note");
    EXPECT_EQ(r.Color, 3);
}

// "FileUsedAsFolder" fails with ENOTDIR instead of ENOENT, and both have to count as missing.
INSTANTIATE_TEST_SUITE_P(Paths, LoadCollectionsExistence,
                         ::testing::Values(ExistenceCase{"ExistingWav", "{dir}/here.wav", false, "here.wav"},
                                           ExistenceCase{"ExistingAu", "{dir}/here.au", false, "here.au"},
                                           ExistenceCase{"MissingFile", "{dir}/gone.wav", true, "gone.wav"},
                                           ExistenceCase{"MissingFolder", "{dir}/nofolder/x.wav", true, "x.wav"},
                                           ExistenceCase{"FileUsedAsFolder", "{dir}/here.wav/x.wav", true, "x.wav"},
                                           ExistenceCase{"EmptyPath", "", true, ""},
                                           ExistenceCase{"ExistingFolder", "{dir}/folder", false, "folder"},
                                           // Opening must neither block on nor count a pipe nobody writes to.
                                           ExistenceCase{"NamedPipe", "{dir}/pipe.wav", false, "pipe.wav"}),
                         [](const ::testing::TestParamInfo<ExistenceCase>& info) { return info.param.label; });

TEST(LoadCollections, UnreadableExistingFileIsNotMissing)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    TempDir dir;
    const std::string locked = dir.WriteFile("locked.wav", "RIFF");
    // Without permission bits, opening the file fails while stat on it still succeeds. A reader
    // that took each failed open for absence would mark it missing.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);

    CWavoriaDoc doc;
    FakeBoxes boxes;
    ASSERT_TRUE(LoadText(doc, Block("A", Entry(locked)), boxes));
    ASSERT_EQ(doc.Collections.size(), 1u);
    ASSERT_EQ(doc.Collections.front()->Records.size(), 1u);
    EXPECT_FALSE(doc.Collections.front()->Records.front()->HasFlag(FileMissing));
}

// ---- a file that cannot be opened ------------------------------------------------

TEST(LoadCollections, FileThatCannotBeOpenedShowsTheMessageAndLeavesTheDocument)
{
    TempDir dir;
    dir.MakeDir("a folder.wavorix");
    dir.WriteFile("plain", "x");
    // Four different failures: no such file, a folder, a regular file used as a folder, and an
    // empty path. A folder needs its own case because POSIX lets open() succeed on one for
    // reading.
    const std::string unreadable[] = {dir.Sub("missing.wavorix"), dir.Sub("a folder.wavorix"),
                                      dir.Sub("plain/c.wavorix"), ""};
    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        CWavoriaDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        FakeBoxes boxes;

        EXPECT_FALSE(LoadCollections(doc, path, nullptr, boxes));

        // The text is compared to the letter, and a single entry means the message was shown once,
        // not repeated by an outer caller.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"coud not open file"});
        EXPECT_EQ(boxes.buttons, std::vector<MessageButtons>{MessageButtons::Ok});
        EXPECT_EQ(Summary(doc), std::vector<std::string>{"Default Collection:"});
        // Loading normally sets this flag, so a refused load has to return before it reaches that
        // step.
        EXPECT_FALSE(doc.IsModified());
    }
}

// ---- the element search ----------------------------------------------------------

struct ExtractCase {
    const char* label;
    std::string text;
    const char* startTag;
    const char* endTag;
    // Signed, since the same variable comes back as -1 when no complete element was found.
    std::ptrdiff_t pos;
    std::string contentAfter;  // the content starts as "old"
    std::ptrdiff_t posAfter;
};

void PrintTo(const ExtractCase& c, std::ostream* os)
{
    *os << c.label;
}

class ExtractElementTest : public ::testing::TestWithParam<ExtractCase> {};

// content and pos are both input and output. After a hit, pos is just behind the end tag, so a
// caller can pass it in again to get the next element.
TEST_P(ExtractElementTest, FindsTheElementAndMovesThePosition)
{
    const ExtractCase& tc = GetParam();
    // A value that no case has between its tags, to tell untouched content from content that was
    // emptied.
    std::string content = "old";
    std::ptrdiff_t pos = tc.pos;
    ExtractElement(tc.text, tc.startTag, tc.endTag, content, pos);
    EXPECT_EQ(Visible(content), Visible(tc.contentAfter));
    EXPECT_EQ(pos, tc.posAfter);
}

// In "ab<a>xy</a>cd" the start tag is at 2, the content at 5 and the end tag at 7, so pos becomes
// 7 + 4 = 11. A missing start tag keeps the old content, a missing end tag empties it; both set
// pos to -1. The last case shows that the end tag is searched from the beginning of the start tag:
// "a>" is found at 1, pos becomes 1 + 2 = 3, and since the content would start at 3, it is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractElementTest,
    ::testing::Values(ExtractCase{"WholeText", "<a>x</a>", "<a>", "</a>", 0, "x", 8},
                      ExtractCase{"TextAround", "ab<a>xy</a>cd", "<a>", "</a>", 0, "xy", 11},
                      ExtractCase{"SearchStartsAtPos", "<a>1</a><a>2</a>", "<a>", "</a>", 1, "2", 16},
                      ExtractCase{"PosOnTheStartTag", "<a>1</a><a>2</a>", "<a>", "</a>", 8, "2", 16},
                      ExtractCase{"EndTagBeforeTheStartTagIsIgnored", "</a><a>x</a>", "<a>", "</a>", 0, "x", 12},
                      ExtractCase{"FirstEndTagWins", "<a>1</a>2</a>", "<a>", "</a>", 0, "1", 8},
                      ExtractCase{"NoNesting", "<a><a>x</a></a>", "<a>", "</a>", 0, "<a>x", 11},
                      ExtractCase{"EmptyElement", "<a></a>", "<a>", "</a>", 0, "", 7},
                      ExtractCase{"NoTrimming", "<a> x\r\n y </a>", "<a>", "</a>", 0, " x\r\n y ", 14},
                      ExtractCase{"NoStartTagKeepsContent", "no tags here", "<a>", "</a>", 0, "old", -1},
                      ExtractCase{"StartTagIsCaseSensitive", "<A>x</A>", "<a>", "</a>", 0, "old", -1},
                      ExtractCase{"StartTagOnlyBeforePos", "<a>x</a> tail", "<a>", "</a>", 1, "old", -1},
                      ExtractCase{"NoEndTagEmptiesContent", "<a>xyz", "<a>", "</a>", 0, "", -1},
                      ExtractCase{"PosAtTheEnd", "<a>x</a>", "<a>", "</a>", 8, "old", -1},
                      ExtractCase{"PosBeyondTheEnd", "<a>x</a>", "<a>", "</a>", 100, "old", -1},
                      ExtractCase{"EmptyText", "", "<a>", "</a>", 0, "old", -1},
                      ExtractCase{"EndTagInsideTheStartTag", "<a>x", "<a>", "a>", 0, "", 3}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return info.param.label; });

}  // namespace
}  // namespace wavoria
