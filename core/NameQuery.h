#pragma once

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

// Whether word (already folded, lower-case ASCII where it is ASCII) occurs in
// name with ASCII letters compared regardless of case; other bytes compare
// exactly.
bool ContainsFoldedAscii(std::string_view name, std::string_view word);

}  // namespace wavoria
