#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NameQuery.h"

namespace wavoria {
namespace {

using Words = std::vector<std::string>;

// A stand-in for Unicode folding that knows two letters and counts its calls.
struct CountingFold {
    int* Calls;
    std::string operator()(std::string_view text) const
    {
        ++*Calls;
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.substr(i, 2) == "\xC3\x84") {  // Ä -> ä
                out += "\xC3\xA4";
                ++i;
            } else if (text.substr(i, 2) == "\xC3\x9F") {  // ß -> ss, longer than it was
                out += "ss";
                ++i;
            } else {
                out += (text[i] >= 'A' && text[i] <= 'Z') ? char(text[i] - 'A' + 'a') : text[i];
            }
        }
        return out;
    }
};

TEST(NameQuery, WordsAreSplitAtRunsOfBlanksAndFoldedOnce)
{
    int calls = 0;
    const struct {
        const char* Text;
        Words Expected;
        int FoldCalls;
    } cases[] = {
        {"", {}, 0},
        {"   \t ", {}, 0},
        {"Kick", {"kick"}, 0},
        {"  kick   SNARE\t01 ", {"kick", "snare", "01"}, 0},
        {"\xC3\x84rger  kick", {"\xC3\xA4rger", "kick"}, 1},  // only the word that is not ASCII
    };
    for (const auto& c : cases) {
        calls = 0;
        const NameQuery q(c.Text, CountingFold{&calls});
        EXPECT_EQ(q.Words(), c.Expected) << c.Text;
        EXPECT_EQ(q.Empty(), c.Expected.empty()) << c.Text;
        EXPECT_EQ(calls, c.FoldCalls) << c.Text;
    }
}

TEST(NameQuery, AsciiNamesAreComparedInPlaceAndOthersFoldedOnce)
{
    int calls = 0;
    const struct {
        const char* Query;
        const char* Name;
        bool Matches;
        int FoldCalls;  // for this name
    } cases[] = {
        {"kick", "Big KICK 01.wav", true, 0},
        {"kick", "Big Kic.wav", false, 0},
        {"kick 01", "Big KICK 01.wav", true, 0},
        {"kick 02", "Big KICK 01.wav", false, 0},
        {"aab", "xaaab", true, 0},          // a false start overlaps the match
        {"kick", "kic", false, 0},          // word longer than the name
        {"wav", "kick.wav", true, 0},       // at the very end
        {"ick", "k\xC3\x84kick", true, 0},  // found in place: no folding needed
        {"\xC3\xA4rger", "\xC3\x84RGER.wav", true, 1},
        {"\xC3\xA4rger kick", "\xC3\x84RGER.wav", false, 1},  // folded once for both words
        {"snare", "\xC3\x84.wav", false, 1},
        {"\xC3\xA4", "plain.wav", false, 0},  // a non-ASCII word is never in an ASCII name
    };
    for (const auto& c : cases) {
        const NameQuery q(c.Query, CountingFold{&calls});
        calls = 0;
        EXPECT_EQ(q.Matches(c.Name), c.Matches) << c.Query << " in " << c.Name;
        EXPECT_EQ(calls, c.FoldCalls) << c.Query << " in " << c.Name;
    }
    EXPECT_TRUE(NameQuery("", CountingFold{&calls}).Matches("anything"));
}

TEST(NameQuery, ANarrowerQueryKeepsEveryWordOfTheWiderOne)
{
    int calls = 0;
    const struct {
        const char* Narrow;
        const char* Wide;
        bool Narrows;
    } cases[] = {
        {"k", "", true},           {"ki", "k", true},           {"kick", "kic", true},
        {"kick sn", "kick", true}, {"kick sn", "kick s", true}, {"xkickx", "kick", true},
        {"kic", "kick", false},    {"snare", "kick", false},    {"kick", "kick sn", false},
        {"", "k", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameQuery(c.Narrow, CountingFold{&calls}).Narrows(NameQuery(c.Wide, CountingFold{&calls})), c.Narrows)
            << c.Narrow << " / " << c.Wide;
}

// The names, folded once into one buffer, match exactly as NameQuery says
// name by name, in any range of them, and never across two of them.
TEST(FoldedNames, FindsWhatTheQueryMatchesNameByName)
{
    const std::vector<std::string> names = {
        "Big KICK 01.wav",
        "",
        "xa",
        "ab",
        "kic",
        "k\xC3\x84kick",
        "\xC3\x84RGER.wav",
        "Stra\xC3\x9F"
        "e.wav",
        "STRASSE 2.wav",
        "aaab",
        "snare kick",
        "kick",
        "a",
        "B",
    };
    int calls = 0;
    FoldedNames folded(CountingFold{&calls});
    folded.Reserve(1, 4);  // too little: the buffer grows as names come
    for (const std::string& name : names) folded.Append(name);
    EXPECT_EQ(calls, 3);  // each name that is not ASCII, once
    ASSERT_EQ(folded.Size(), names.size());
    EXPECT_EQ(folded.Name(0), "big kick 01.wav");
    EXPECT_EQ(folded.Name(1), "");
    EXPECT_EQ(folded.Name(7), "strasse.wav");

    const char* const queries[] = {"",      "kick", "ab", "xab", "kick 01",    "strasse",    "\xC3\xA4rger", "a",
                                   "e.wav", "wav",  "b",  "zzz", "snare kick", "kick snare", "aab",          "ick"};
    const std::pair<std::size_t, std::size_t> ranges[] = {
        {0, names.size()}, {2, 8}, {5, 5}, {names.size() - 2, names.size()}, {9, 100}};
    for (const char* text : queries) {
        const NameQuery query(text, CountingFold{&calls});
        calls = 0;
        for (const auto& [from, to] : ranges) {
            std::vector<std::uint32_t> expected;
            for (std::size_t i = from; i < std::min(to, names.size()); ++i)
                if (query.Matches(names[i])) expected.push_back(static_cast<std::uint32_t>(i));
            EXPECT_EQ(folded.Find(query, from, to), expected) << '"' << text << "\" in [" << from << ", " << to << ")";
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(folded.Holds(i, query), query.Matches(names[i])) << '"' << text << "\" in " << names[i];
    }
}

}  // namespace
}  // namespace wavoria
