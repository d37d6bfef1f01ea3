/*
 * Numbers tags and sets of tags by their position in a vector, with a map beside it that finds the
 * number again. SetOfNames and Changed both end in Set, which brings the tags into one order
 * before looking them up, so equal sets share one number. A vector and its map must grow together,
 * and entries must not move, since the numbers handed out are indexes.
 */
#include "core/TagBook.h"

#include <algorithm>

namespace wavoria {

namespace {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot begin a character,
        // such as a stray continuation byte.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code that needs each length. The bytes 0xC0 0x80 decode to 0, below 0x80,
        // and so are refused as overlong.
        static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

TagBook::TagBook() : sets_(1), texts_(1)
{
    // Set 0 is entered in the map as well as in both vectors, so that Set finds NoTags for an
    // empty list instead of making a second empty set.
    bySet_.emplace(std::vector<TagId>{}, NoTags);
}

std::string TagBook::Refusal(std::string_view text)
{
    if (text.empty()) return "A tag cannot be empty.";
    if (!IsUtf8(text)) return "A tag must be UTF-8 text.";
    // Characters, not bytes: a tag in Japanese takes three bytes a character.
    const auto characters = std::count_if(text.begin(), text.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    if (static_cast<std::size_t>(characters) > MaxTagLength) return "A tag can be 100 characters long at most.";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "A tag cannot hold control characters (tabs, line breaks).";
    }
    // C1 control characters, U+0080 to U+009F, are 0xC2 0x80..0x9F.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return "A tag cannot hold control characters (tabs, line breaks).";
    return {};
}

TagBook::TagId TagBook::Tag(std::string_view text)
{
    const std::string name(text);
    if (const auto found = byName_.find(name); found != byName_.end()) return found->second;
    // Taken before the push, when the size is the index the name is about to get.
    const auto id = static_cast<TagId>(names_.size());
    names_.push_back(name);
    byName_.emplace(name, id);
    return id;
}

std::optional<TagBook::TagId> TagBook::Find(std::string_view text) const
{
    const auto found = byName_.find(std::string(text));
    if (found == byName_.end()) return std::nullopt;
    return found->second;
}

TagBook::SetId TagBook::Set(std::vector<TagId> tags)
{
    // The map compares whole vectors, so the tags are brought into one form first: {3, 1, 3} and
    // {1, 3} both look up {1, 3}.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    if (const auto found = bySet_.find(tags); found != bySet_.end()) return found->second;
    const auto id = static_cast<SetId>(sets_.size());
    sets_.push_back(tags);
    bySet_.emplace(std::move(tags), id);
    std::string text;
    // Names reads the set through sets_, so the set must be stored before its text is made.
    for (const std::string& name : Names(id)) text += (text.empty() ? "" : ", ") + name;
    texts_.push_back(std::move(text));
    return id;
}

// Names that Refusal objects to are left out without a word to the caller; when none remains, the
// result is NoTags.
TagBook::SetId TagBook::SetOfNames(const std::vector<std::string>& names)
{
    std::vector<TagId> tags;
    for (const std::string& name : names)
        if (Refusal(name).empty()) tags.push_back(Tag(name));
    return Set(std::move(tags));
}

std::vector<std::string> TagBook::Names(SetId set) const
{
    std::vector<std::string> names;
    for (TagId tag : Tags(set)) names.push_back(names_[tag]);
    // Compared byte by byte, so "Zap" comes before "bass".
    std::sort(names.begin(), names.end());
    return names;
}

TagBook::SetId TagBook::Changed(SetId set, const std::vector<TagId>& add, const std::vector<TagId>& remove)
{
    std::vector<TagId> tags = Tags(set);
    tags.insert(tags.end(), add.begin(), add.end());
    // Removal comes after adding, so a tag in both lists ends up out: {1, 2} with {3} added and
    // {2, 3} removed gives {1}. The set passed in stays as it was, for the other records that
    // carry it.
    std::erase_if(tags, [&](TagId t) { return std::find(remove.begin(), remove.end(), t) != remove.end(); });
    return Set(std::move(tags));
}

}  // namespace wavoria
