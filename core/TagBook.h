#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wavoria {

// The user's tags, and the sets of them that files carry. A record holds
// only the number of its set (CAudioDataRecord::TagSet, 0 for none): a
// library of hundreds of thousands of files carries a few hundred
// different sets, so each is kept once, and asking a record about its tags
// is a look-up in a small table. Sets are never forgotten while the book
// lives; numbers are the book's own, not the index's.
//
// GUI thread only. Owned by the document, which outlives the records.
class TagBook {
public:
    using TagId = std::uint32_t;
    using SetId = std::uint32_t;
    static constexpr SetId NoTags = 0;
    static constexpr std::size_t MaxTagLength = 100;  // characters

    TagBook();

    // Why text cannot be a tag ("" when it can): empty, longer than
    // MaxTagLength, not UTF-8, or holding a control character.
    static std::string Refusal(std::string_view text);

    // The tag's number, made when new; text must be a tag (Refusal empty).
    TagId Tag(std::string_view text);
    // The tag's number, when the book has it.
    std::optional<TagId> Find(std::string_view text) const;
    const std::string& Name(TagId tag) const { return names_.at(tag); }
    std::size_t TagCount() const { return names_.size(); }

    // The set of these tags (made when new; order and repeats do not count).
    SetId Set(std::vector<TagId> tags);
    SetId SetOfNames(const std::vector<std::string>& names);
    // Its tags, sorted by number.
    const std::vector<TagId>& Tags(SetId set) const { return sets_.at(set); }
    // Its tags' names, sorted by name.
    std::vector<std::string> Names(SetId set) const;
    // The same joined by ", ", as the Tags column shows them.
    const std::string& Text(SetId set) const { return texts_.at(set); }
    std::size_t SetCount() const { return sets_.size(); }

    // set with add put in and remove taken out.
    SetId Changed(SetId set, const std::vector<TagId>& add, const std::vector<TagId>& remove);

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, TagId> byName_;
    std::vector<std::vector<TagId>> sets_;  // [0] is the empty set
    std::vector<std::string> texts_;         // per set: what Text gives
    std::map<std::vector<TagId>, SetId> bySet_;
};

}  // namespace wavoria
