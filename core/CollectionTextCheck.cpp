#include "core/CollectionTextCheck.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/AudioRecords.h"
#include "core/CollectionFile.h"

namespace wavoria {

namespace {

constexpr std::string_view ZeroByte = "a zero byte";

// The tag strings whose search runs over a field of each kind, the most
// harmful first. A tag string outside these lists is never searched for
// where that field stands (and a tag cannot form across a field's edge: each
// one starts with '<' and ends with '>', as the text around a field does).
constexpr std::string_view NameTags[] = {"</collection>", "</name>", "<file>"};
constexpr std::string_view PathTags[] = {"</collection>", "</file>", "</spn>"};
constexpr std::string_view CommentTags[] = {"</collection>", "</file>", "</comment>"};

// Text without '<' and without a zero byte holds no tag string at all.
bool Plain(const std::string& text)
{
    return std::memchr(text.data(), '<', text.size()) == nullptr &&
           std::memchr(text.data(), '\0', text.size()) == nullptr;
}

// Formats doc, reads the text back and compares it with expected.
bool SurvivesRoundTrip(const CWavoriaDoc& doc, const std::vector<ReadCollection>& expected)
{
    return ReadCollectionsText(FormatCollections(doc)) == expected;
}

// A name whose first "<file>" opens an entry early is harmless unless what
// follows in the name changes that entry, which depends on whether the
// collection has entries; the probe has one plain entry then, as the real
// first entry is (its own fields checked on their own).
bool NameSurvives(const std::string& name, bool withEntries)
{
    CWavoriaDoc probe;
    tag_Folder* c = probe.AddCollection(name);
    std::vector<ReadCollection> expected{{name, {}}};
    if (withEntries) {
        CreateRecord("p", "p", *c)->Comment.push_back('c');  // not = "c": GCC 12 -O3 warns falsely (-Wrestrict)
        expected[0].Entries.push_back({"p", -1, "c"});
    }
    probe.AddCollection("z");
    expected.push_back({"z", {}});
    return SurvivesRoundTrip(probe, expected);
}

// Paths and comments are searched only by their own end tag, "</file>" and
// "</collection>": an entry between two plain ones in a plain collection,
// followed by another collection, shows every way one can go wrong.
bool EntrySurvives(const std::string& path, const std::string& comment)
{
    CWavoriaDoc probe;
    tag_Folder* c = probe.AddCollection("c");
    CreateRecord("a", "a", *c);
    CAudioDataRecord* r = CreateRecord(path, "r", *c);
    r->Comment = comment;
    CreateRecord("b", "b", *c);
    probe.AddCollection("z");
    return SurvivesRoundTrip(probe, {{"c", {{"a", -1, ""}, {path, -1, comment}, {"b", -1, ""}}}, {"z", {}}});
}

template <std::size_t N>
std::string ReasonFor(const std::string& text, const std::string_view (&tags)[N])
{
    if (text.find('\0') != std::string::npos) return std::string(ZeroByte);
    for (std::string_view tag : tags)
        if (text.find(tag) != std::string::npos) return std::string(tag);
    return std::string(FindCollectionTag(text));
}

// What a record's path and comment give, worked out once per record.
struct RecordVerdict {
    std::string PathReason;  // empty: the path survives
    std::string CommentReason;
};

RecordVerdict Judge(const CAudioDataRecord& r)
{
    RecordVerdict v;
    if (!Plain(r.Path) && !EntrySurvives(r.Path, "")) v.PathReason = ReasonFor(r.Path, PathTags);
    if (!Plain(r.Comment) && !EntrySurvives("p", r.Comment)) v.CommentReason = ReasonFor(r.Comment, CommentTags);
    return v;
}

// Shown in one line of a message: control characters as '?', and cut (at a
// character's start) when very long.
std::string Shown(const std::string& text)
{
    constexpr std::size_t Longest = 120;
    std::string out = text;
    bool cut = false;
    if (out.size() > Longest) {
        std::size_t end = Longest;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
        out.resize(end);
        cut = true;
    }
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    if (cut) out += "...";
    return out;
}

}  // namespace

std::vector<UnsavableText> FindUnsavableTexts(const CWavoriaDoc& doc)
{
    std::vector<UnsavableText> found;
    // Only records whose path or comment is not plain are judged, and each
    // once, however often collections hold it.
    std::unordered_map<const CAudioDataRecord*, RecordVerdict> verdicts;
    for (const auto& c : doc.Collections) {
        if (!Plain(c->Name) && !NameSurvives(c->Name, !c->Records.empty()))
            found.push_back({c->Name, UnsavableText::Field::Name, {}, ReasonFor(c->Name, NameTags)});
        std::unordered_map<const CAudioDataRecord*, bool> named;  // this collection's records already listed
        for (const RecordPtr& r : c->Records) {
            if (Plain(r->Path) && Plain(r->Comment)) continue;
            auto [verdict, judged] = verdicts.try_emplace(r.get());
            if (judged) verdict->second = Judge(*r);
            const RecordVerdict& v = verdict->second;
            if ((v.PathReason.empty() && v.CommentReason.empty()) || !named.try_emplace(r.get(), true).second) continue;
            if (!v.PathReason.empty()) found.push_back({c->Name, UnsavableText::Field::Path, r->Path, v.PathReason});
            if (!v.CommentReason.empty())
                found.push_back({c->Name, UnsavableText::Field::Comment, r->Path, v.CommentReason});
        }
    }
    // Texts that pass one by one can still meet: a tag string in a path
    // that ends with a comment's start, a name that runs into the first
    // entry. When every text passed but one is not plain, the whole document
    // goes through a save and a load; if it does not come back, the first
    // text that is not plain is named.
    if (found.empty()) {
        std::vector<ReadCollection> expected;
        std::optional<UnsavableText> culprit;
        for (const auto& c : doc.Collections) {
            expected.push_back({c->Name, {}});
            if (!culprit && !Plain(c->Name))
                culprit = UnsavableText{c->Name, UnsavableText::Field::Name, {}, ReasonFor(c->Name, NameTags)};
            for (const RecordPtr& r : c->Records) {
                expected.back().Entries.push_back({r->Path, r->Color, r->Comment});
                if (!culprit && !Plain(r->Path))
                    culprit = UnsavableText{c->Name, UnsavableText::Field::Path, r->Path, ReasonFor(r->Path, PathTags)};
                else if (!culprit && !Plain(r->Comment))
                    culprit = UnsavableText{c->Name, UnsavableText::Field::Comment, r->Path,
                                            ReasonFor(r->Comment, CommentTags)};
            }
        }
        if (culprit && !SurvivesRoundTrip(doc, expected)) found.push_back(*culprit);
    }
    return found;
}

std::string DescribeUnsavableTexts(const std::vector<UnsavableText>& texts, std::size_t listed)
{
    std::string out =
        "Some texts cannot be saved as they are. The collection file stores names, paths and comments "
        "without escaping, so the next load would read these differently (cut short, moved or lost):\r\n";
    const std::size_t shown = std::min(listed, texts.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const UnsavableText& t = texts[i];
        out += "\r\ncollection \"" + Shown(t.Collection) + "\": ";
        switch (t.What) {
            case UnsavableText::Field::Name:
                out += "its name";
                break;
            case UnsavableText::Field::Path:
                out += "the path " + Shown(t.Path);
                break;
            case UnsavableText::Field::Comment:
                out += "the comment of " + Shown(t.Path);
                break;
        }
        out += t.Reason == ZeroByte ? " holds a zero byte" : " holds \"" + t.Reason + "\"";
    }
    if (texts.size() > shown) out += "\r\nand " + std::to_string(texts.size() - shown) + " more";
    out += "\r\n\r\nSave anyway?";
    return out;
}

}  // namespace wavoria
