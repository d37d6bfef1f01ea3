/*
 * Holds FindUnsavableTexts to what a save and load really does: a document with no findings must
 * come back the same, and one with findings must not. Documents come from a table, from seeded
 * random pieces or from a stored file; the check runs on them, and SurvivesSaveAndLoad then
 * writes, reloads and compares them through Summary. One test looks at the order and repeats of
 * findings alone, without a save. The last needs no document and checks the question that
 * DescribeUnsavableTexts builds from a list of findings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/CollectionFile.h"
#include "core/CollectionTextCheck.h"
#include "core/WavoriaDoc.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using Field = UnsavableText::Field;
using test::TempDir;

// Answers Ok to whatever is asked, so a load that raises a message goes on without a user.
class SilentBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string&, MessageButtons) override { return MessageAnswer::Ok; }
};

// Built by count and character, because the literal "\0" taken as a C string has length zero and
// would add nothing when concatenated.
const std::string Zero(1, '\0');

// One line per collection: "Name: [path|colour|comment] ...".
std::vector<std::string> Summary(const CWavoriaDoc& doc)
{
    // These lines are what "unchanged" means in the tests: collection names, the order of
    // collections and records, and each record's path, colour and comment. A difference in
    // anything else goes unnoticed.
    std::vector<std::string> lines;
    for (const auto& c : doc.Collections) {
        std::string line = c->Name + ":";
        for (const RecordPtr& r : c->Records)
            line += " [" + r->Path + "|" + std::to_string(r->Color) + "|" + r->Comment + "]";
        lines.push_back(line);
    }
    return lines;
}

// Whether the document comes back unchanged from a real save (or, faster,
// the bytes a save writes, without its flush to disk) and load.
bool SurvivesSaveAndLoad(CWavoriaDoc& doc, const TempDir& dir, bool save = true)
{
    const std::string path = dir.Sub("check.wavorix");
    // The two branches report failure differently: SaveCollections by returning false, WriteFile
    // by returning an empty path.
    if (save ? !SaveCollections(path, doc) : dir.WriteFile("check.wavorix", FormatCollections(doc)).empty())
        return false;
    CWavoriaDoc loaded;
    SilentBoxes boxes;
    // A failed load counts as not surviving, the same as a load that gives different content.
    return LoadCollections(loaded, path, nullptr, boxes) && Summary(loaded) == Summary(doc);
}

// ---- which texts break the reader -------------------------------------------------

TEST(FindUnsavableTexts, NamesExactlyTheTextsThatTheReaderWouldTakeAsMarkup)
{
    const struct {
        Field What;
        std::string Text;
        bool Entries;        // the collection holds an entry (Name cases)
        std::string Reason;  // empty: the text survives
    } cases[] = {
        {Field::Name, "Kicks & <Snares>", true, ""},
        {Field::Name, "<collection><count><name></count></file><spn></spn></comment>", true, ""},
        {Field::Name, "a</name>b", true, "</name>"},
        {Field::Name, "a</collection>b", false, "</collection>"},
        {Field::Name, "ends in <file>", true, ""},           // the first entry's own "<spn>" comes first
        {Field::Name, "<file> then <spn>", true, "<file>"},  // the first entry's path starts in the name
        {Field::Name, "<file> then <spn>", false, ""},       // no entry to spoil
        {Field::Name, "<file>no entry</file>", true, ""},    // a skipped entry of its own
        {Field::Name, "<file><spn>x</spn><color>1</color><comment></comment></file>", false, "<file>"},
        {Field::Name, "tab" + Zero + "x", false, "a zero byte"},
        {Field::Path, "/lib/<spn>/<file>/</comment>/</name>/k.wav", true, ""},
        {Field::Path, "/lib/a</spn>b/k.wav", true, "</spn>"},
        {Field::Path, "/lib/a</file>b/k.wav", true, "</file>"},
        {Field::Path, "/lib/a</collection>b/k.wav", true, "</collection>"},
        {Field::Comment, "two\r\nlines with <comment> and </spn> and <file>", true, ""},
        {Field::Comment, "cut </comment> here", true, "</comment>"},
        {Field::Comment, "lost </file> entry", true, "</file>"},
        {Field::Comment, "see </collection><collection><count>0</count><name>Evil</name>", true, "</collection>"},
        {Field::Comment, "rest" + Zero + "gone", true, "a zero byte"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        CWavoriaDoc doc;
        // Plain neighbours on both sides let the comparison catch damage that spreads beyond the
        // collection under test, such as a following collection being swallowed.
        tag_Folder* before = doc.AddCollection("Before");
        CreateRecord("/lib/plain.wav", "plain.wav", *before)->Comment = "plain";
        tag_Folder* collection = doc.AddCollection(c.What == Field::Name ? c.Text : "Kicks");
        // Name and Comment cases keep this harmless path, so the text under test is the single
        // possible cause of a finding.
        std::string path = "/lib/k.wav";
        if (c.What == Field::Path) path = c.Text;
        if (c.Entries) {
            CAudioDataRecord* r = CreateRecord(path, "k.wav", *collection);
            if (c.What == Field::Comment) r->Comment = c.Text;
        }
        doc.AddCollection("After");

        const std::vector<UnsavableText> found = FindUnsavableTexts(doc);

        if (c.Reason.empty()) {
            EXPECT_TRUE(found.empty());
        } else {
            // A finding about a name belongs to the collection and carries an empty path; the
            // others carry the path of their record. Comparing with a one-element list also proves
            // that the plain neighbours are not reported.
            const UnsavableText expected{collection->Name, c.What, c.What == Field::Name ? "" : path, c.Reason};
            EXPECT_EQ(found, std::vector<UnsavableText>{expected});
        }
        // Ties the table to the real reader: a row with a wrong Reason fails here even if the
        // check agrees with the row, because an empty Reason demands an unchanged reload and any
        // other demands a changed one.
        EXPECT_EQ(SurvivesSaveAndLoad(doc, dir), c.Reason.empty());
    }
}

TEST(FindUnsavableTexts, NamesARecordOncePerCollectionAndFieldInFileOrder)
{
    CWavoriaDoc doc;
    tag_Folder* a = doc.AddCollection("A</name>");
    tag_Folder* b = doc.AddCollection("B");
    CAudioDataRecord* both = CreateRecord("/x</spn>/k.wav", "k.wav", *a);
    both->Comment = "</comment>";
    // The record already belongs to this collection from its creation. Attaching it again must not
    // lead to a second pair of findings under "A</name>".
    AttachRecord(*a, *both);
    // Sharing the record with another collection does repeat its findings, since it is written as
    // an entry there too.
    AttachRecord(*b, *both);
    CAudioDataRecord* comment = CreateRecord("/s.wav", "s.wav", *b);
    comment->Comment = "</file>";
    AttachRecord(*b, *comment);

    // Within a collection the name comes first, then the records in order, with path before
    // comment. "B" has a plain name and "/s.wav" a plain path, so neither has a row.
    const std::vector<UnsavableText> expected = {
        {"A</name>", Field::Name, "", "</name>"},
        {"A</name>", Field::Path, "/x</spn>/k.wav", "</spn>"},
        {"A</name>", Field::Comment, "/x</spn>/k.wav", "</comment>"},
        {"B", Field::Path, "/x</spn>/k.wav", "</spn>"},
        {"B", Field::Comment, "/x</spn>/k.wav", "</comment>"},
        {"B", Field::Comment, "/s.wav", "</file>"},
    };
    EXPECT_EQ(FindUnsavableTexts(doc), expected);
}

// Every document the check passes comes back unchanged from what a save
// writes and a load reads, and every document it flags does not: random
// names, paths and comments built from the tag strings, their pieces and
// plain text.
TEST(FindUnsavableTexts, AcceptsExactlyWhatSurvivesSaveAndLoad)
{
    // The first three pieces must stay free of markup, because the text generator below draws its
    // plain parts from indexes 0 to 2.
    const std::vector<std::string> pieces = {
        "a",
        "kick",
        " ",
        "\r\n",
        "<",
        ">",
        "/",
        "</",
        "spn>",
        "<file>",
        "</file>",
        "<spn>",
        "</spn>",
        "<color>",
        "</color>",
        "<comment>",
        "</comment>",
        "<name>",
        "</name>",
        "<count>",
        "</count>",
        "<collection>",
        "</collection>",
        "7",
        Zero,
    };
    // A fixed seed gives the same documents on each run, so a failing round can be repeated.
    // Adding or removing a draw shifts all the documents after it.
    std::mt19937 random(20261216);
    // Makes "t" plus zero to three pieces. plainOdds is out of ten: with 8, a draw of 0 to 7 picks
    // a plain piece, while 8 or 9 picks from the whole list, which can still give a plain one.
    auto text = [&](int plainOdds) {
        std::string t = "t";
        const int n = static_cast<int>(random() % 4);
        for (int i = 0; i < n; ++i)
            t += random() % 10 < static_cast<unsigned>(plainOdds) ? pieces[random() % 3]
                                                                  : pieces[random() % pieces.size()];
        return t;
    };
    TempDir dir;
    int flagged = 0, passed = 0;
    for (int round = 0; round < 600; ++round) {
        CWavoriaDoc doc;
        std::map<std::string, CAudioDataRecord*> byPath;  // one record per path, as the program keeps them
        const int collections = 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < collections; ++c) {
            tag_Folder* collection = doc.AddCollection(text(8));
            const int entries = static_cast<int>(random() % 4);
            for (int e = 0; e < entries; ++e) {
                const std::string path = "/lib/" + text(8);
                // Looking up a new path inserts a null pointer, and the reference lets the else
                // branch fill that same slot. A path drawn again, such as the bare "/lib/t",
                // attaches the existing record and keeps its first comment and colour.
                if (CAudioDataRecord*& r = byPath[path]) {
                    AttachRecord(*collection, *r);
                } else {
                    r = CreateRecord(path, "x.wav", *collection);
                    r->Comment = text(7);
                    // Gives -1, 0 or 1. The cast comes before the subtraction so that 0 becomes -1
                    // without unsigned wraparound.
                    r->Color = static_cast<std::int32_t>(random() % 3) - 1;
                }
            }
        }
        const bool accepted = FindUnsavableTexts(doc).empty();
        const bool survives = SurvivesSaveAndLoad(doc, dir, false);
        // Both directions matter: a flagged document that survives is as much a failure as an
        // accepted one that changes. The first mismatch stops the test and prints the document's
        // file text.
        ASSERT_EQ(accepted, survives) << "round " << round << ":\n" << FormatCollections(doc);
        (accepted ? passed : flagged) += 1;
    }
    // Both sides of the property were exercised.
    EXPECT_GT(flagged, 50) << passed;
    EXPECT_GT(passed, 50) << flagged;
}

// Found by the fuzzer: a collection file whose name, paths and comments each
// pass alone, but which does not come back as it was once saved. The check
// looks at the whole document too, and names the first text that is not plain.
TEST(FindUnsavableTexts, TextsThatPassAloneButNotTogetherAreNamed)
{
    // An array rather than a pointer, so that sizeof gives the full length. The literal is split
    // after \xA2 because a hex escape takes in every hex digit that follows, and the "ee" would
    // otherwise become part of it.
    const char bytes[] =
    "<collection><count>2ame>A\xC4\xD3name><file><spn>/a</comment>\x0D\x0A<</spn><color>1</color><com"
    "ment>one<color></comment></file><file><spn>/a<'spn><comment></copad.aif</spn><color>-1</color><c"
    "omment>slow attack</comfile></comment></file><ount>5</couloEor>99999999999</color><comment>tolle"
    "ction><count>0</count><name>ment>\x0D\x0A</file>\x0D\x0A<file>\x0Dpn>/sampl<communt></cop<spn>p<"
    "/spn><Color>-1</color><comment>slow attack</coe\x93nt thre><spn>/a</n</name>\x0D\x0Ame>A\xC4\xD3"
    "name><file><spn>/a</comment>\x0D\x0A<</spn><color>1</color><comment>one<color></comment></file><"
    "file><spn>/a<'spn><comment><\xFF\xFFl\x0D\x0A<spn>/samples/drums/kame>A\xC4\xD3name><ile><spn>/a"
    "</comment>\x0D\x0A<</spn><color>1</color><comment>one<color></comment></file><file><spn>/a<'spn>"
    "<commefile><spn>/a</comisk.wav</spn><color>08373248</color><comment><comment>punc\xFF\xFF\xFF\xFF"
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFFhy</comment>"
    "\x0D\x0A</file>\x0D\x0A<file>\x0D\x0A<spn>/sampl<communt></cop<spn>p</spn><color>-1</color><comm"
    "ent>slow attack</coe\x93nt thr\xA2" "ee</comment></file></collection>";
    TempDir dir;
    // The explicit length leaves out the terminating zero, which would otherwise end up in the
    // file as an extra byte.
    const std::string path = dir.WriteFile("found.wavorix", std::string(bytes, sizeof bytes - 1));
    SilentBoxes boxes;
    CWavoriaDoc doc;
    ASSERT_TRUE(LoadCollections(doc, path, nullptr, boxes));
    const std::vector<UnsavableText> found = FindUnsavableTexts(doc);
    EXPECT_FALSE(SurvivesSaveAndLoad(doc, dir, false));
    // Asserted rather than expected, because the next line reads found[0].
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Collection, doc.Collections.front()->Name);
}

// ---- the question ------------------------------------------------------------------

TEST(DescribeUnsavableTexts, ListsWhatIsAffectedAndAsksWhetherToSaveAnyway)
{
    const std::vector<UnsavableText> two = {
        {"Kicks</name>", Field::Name, "", "</name>"},
        {"Snares", Field::Comment, "/lib/s\r\n.wav", "a zero byte"},
    };
    EXPECT_EQ(DescribeUnsavableTexts(two),
              "Some texts cannot be saved as they are. The collection file stores names, paths and comments "
              "without escaping, so the next load would read these differently (cut short, moved or lost):\r\n"
              "\r\ncollection \"Kicks</name>\": its name holds \"</name>\""
              "\r\ncollection \"Snares\": the comment of /lib/s??.wav holds a zero byte"
              "\r\n\r\nSave anyway?");

    // Twelve findings against a limit of 10 leave ten listed lines and the closing "and 2 more".
    std::vector<UnsavableText> many(12, {"C", Field::Path, "/lib/" + std::string(300, 'p'), "</spn>"});
    const std::string text = DescribeUnsavableTexts(many, 10);
    std::size_t lines = 0;
    // Each search starts one past the last hit; starting at the hit itself would find it again
    // without end.
    for (std::size_t at = text.find("the path /lib/"); at != std::string::npos;
         at = text.find("the path /lib/", at + 1))
        ++lines;
    EXPECT_EQ(lines, 10u);
    EXPECT_NE(text.find("pp... holds"), std::string::npos);
    EXPECT_NE(text.find("\r\nand 2 more\r\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(300, 'p')), std::string::npos);  // a long path is cut
}

}  // namespace
}  // namespace wavoria
