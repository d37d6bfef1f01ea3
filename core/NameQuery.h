#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wavoria {

// A search for file names by words: a name matches when every word of the
// query occurs in it, letter case aside. Words are separated by blanks
// (spaces and tabs).
//
// Case is compared by Unicode case folding, which the caller provides
// (fold: UTF-8 bytes in, their case-folded UTF-8 out; bytes that are not
// UTF-8 become whatever the screen shows for them). Fold is called once per
// word that is not plain ASCII when the query is made, and for a name only
// when the name holds a byte of 0x80 or more and the word was not already
// found in place. Names of ASCII bytes alone are compared where they lie,
// without a copy: ASCII letters fold to their lower case.
class NameQuery {
public:
    using Fold = std::function<std::string(std::string_view utf8)>;

    NameQuery() = default;
    NameQuery(std::string_view text, Fold fold);

    // No words: the query matches every name.
    bool Empty() const { return words_.empty(); }
    bool Matches(std::string_view name) const;
    // True when every name this query matches also matches wider: each word
    // of wider occurs within one of this query's words. Results of wider
    // can then be narrowed instead of searching everything again.
    bool Narrows(const NameQuery& wider) const;
    // The folded words, in the order typed.
    const std::vector<std::string>& Words() const { return words_; }

private:
    std::vector<std::string> words_;
    Fold fold_;
};

// Names folded once as NameQuery compares them (ASCII letters to lower case,
// a name with any byte of 0x80 or more through the fold as a whole) and kept
// one after another in one buffer, so that a query's word is looked for
// through all of them in a single pass instead of name by name, and no name
// is folded again at each keystroke. A name matches a query here exactly when NameQuery::Matches
// says so for the name's bytes (names that are not UTF-8 aside: they match
// as the screen shows them).
class FoldedNames {
public:
    explicit FoldedNames(NameQuery::Fold fold = {}) : fold_(std::move(fold)) {}

    // Room for names whose bytes, before folding, add up to bytes.
    void Reserve(std::size_t names, std::size_t bytes);
    void Append(std::string_view name);
    std::size_t Size() const { return starts_.size() - 1; }
    // Name i as folded.
    std::string_view Name(std::size_t i) const
    {
        return std::string_view(bytes_.data() + starts_[i], starts_[i + 1] - starts_[i]);
    }
    // Whether name i holds every word of query.
    bool Holds(std::size_t i, const NameQuery& query) const;
    // The names in [from, to) that hold every word of query, in order.
    std::vector<std::uint32_t> Find(const NameQuery& query, std::size_t from, std::size_t to) const;

private:
    // Room for n more bytes, grown by a little rather than doubled: at a
    // million names the buffer holds tens of megabytes.
    void Grow(std::size_t n);

    std::vector<char> bytes_;
    std::vector<std::uint32_t> starts_{0};  // name i is [starts_[i], starts_[i + 1])
    NameQuery::Fold fold_;
};

// Whether word (already folded, lower-case ASCII where it is ASCII) occurs in
// name with ASCII letters compared regardless of case; other bytes compare
// exactly.
bool ContainsFoldedAscii(std::string_view name, std::string_view word);

}  // namespace wavoria
