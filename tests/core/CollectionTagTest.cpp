/*
 * Checks FindCollectionTag from both sides: a text that holds a listed tag must yield that exact
 * tag, and one without must yield an empty result. Texts of the second kind also go through
 * RoundTrip, which stores them as a collection name and a record comment, saves, loads into a
 * second document and joins both as read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/CollectionFile.h"
#include "core/WavoriaDoc.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

class SilentBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string&, MessageButtons) override { return MessageAnswer::Ok; }
};

// Saves one collection named text holding one record commented text, loads
// the file back and answers "name|comment" as loaded.
std::string RoundTrip(const std::string& text)
{
    CWavoriaDoc saved;
    tag_Folder* c = saved.AddCollection(text);
    CreateRecord("/lib/a.wav", "a.wav", *c)->Comment = text;
    test::TempDir dir;
    const std::string path = dir.Sub("t.wavorix");
    // Failures come back as marker strings, so the caller's comparison fails and prints which step
    // went wrong.
    if (!SaveCollections(path, saved)) return "<not saved>";
    CWavoriaDoc loaded;
    SilentBoxes boxes;
    if (!LoadCollections(loaded, path, nullptr, boxes) || loaded.Collections.empty()) return "<not loaded>";
    const tag_Folder& back = *loaded.Collections.front();
    return back.Name + "|" + (back.Records.empty() ? std::string("<no record>") : back.Records.front()->Comment);
}

TEST(FindCollectionTag, NamesEveryTagTheFileUsesWhereverItStands)
{
    for (const char* tag : {"<collection>", "</collection>", "<count>", "</count>", "<name>", "</name>", "<file>",
                            "</file>", "<spn>", "</spn>", "<color>", "</color>", "<comment>", "</comment>"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(FindCollectionTag(tag), tag);
        EXPECT_EQ(FindCollectionTag(std::string("kick ") + tag + " snare"), tag);
        EXPECT_EQ(FindCollectionTag(std::string("line one\r\n") + tag), tag);
    }
}

TEST(FindCollectionTag, TextWithoutATagPassesAndSurvivesSaveAndLoad)
{
    // Near misses: a missing bracket, a capital letter, an inner space or an extra letter each
    // keep the text from matching a tag.
    for (const std::string text : {"", "Kick 01", "a < b > c", "<comment", "comment>", "<Comment>", "< /file>",
                                   "<filed>", "<>", "two\r\nlines - with spaces"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(FindCollectionTag(text).empty());
        if (!text.empty()) {
            EXPECT_EQ(RoundTrip(text), text + "|" + text);
        }
    }
}

}  // namespace
}  // namespace wavoria
