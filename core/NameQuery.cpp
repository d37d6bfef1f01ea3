#include "core/NameQuery.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace wavoria {

namespace {

constexpr std::array<unsigned char, 256> MakeLowerTable()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
    return t;
}

constexpr std::array<unsigned char, 256> Lower = MakeLowerTable();

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsAscii(std::string_view text)
{
    const char* p = text.data();
    std::size_t n = text.size();
    // Eight bytes at a time: any high bit in the word means a byte >= 0x80.
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        if (chunk & 0x8080808080808080ULL) return false;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) & 0x80) return false;
    return true;
}

}  // namespace

bool ContainsFoldedAscii(std::string_view name, std::string_view word)
{
    const std::size_t m = word.size();
    if (m == 0) return true;
    if (name.size() < m) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* w = reinterpret_cast<const unsigned char*>(word.data());
    const unsigned char first = w[0];
    const std::size_t last = name.size() - m;
    for (std::size_t i = 0; i <= last; ++i) {
        if (Lower[p[i]] != first) continue;
        std::size_t k = 1;
        while (k < m && Lower[p[i + k]] == w[k]) ++k;
        if (k == m) return true;
    }
    return false;
}

NameQuery::NameQuery(std::string_view text, Fold fold) : fold_(std::move(fold))
{
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i == start) break;
        const std::string_view word = text.substr(start, i - start);
        if (IsAscii(word) || !fold_) {
            std::string folded(word);
            for (char& c : folded) c = static_cast<char>(Lower[static_cast<unsigned char>(c)]);
            words_.push_back(std::move(folded));
        } else {
            words_.push_back(fold_(word));
        }
    }
}

bool NameQuery::Matches(std::string_view name) const
{
    // A word found in place is found in the folded name too: the bytes that
    // matched are ASCII letters of the word's case or the word's own folded
    // characters, which fold to themselves. Only a name that is not plain
    // ASCII can hold a word that shows only once the name is folded.
    std::string folded;
    bool haveFolded = false;
    int ascii = -1;  // not yet known
    for (const std::string& word : words_) {
        if (ContainsFoldedAscii(name, word)) continue;
        if (ascii < 0) ascii = IsAscii(name) ? 1 : 0;
        if (ascii == 1 || !fold_) return false;
        if (!haveFolded) {
            folded = fold_(name);
            haveFolded = true;
        }
        if (folded.find(word) == std::string::npos) return false;
    }
    return true;
}

bool NameQuery::Narrows(const NameQuery& wider) const
{
    return std::all_of(wider.words_.begin(), wider.words_.end(), [this](const std::string& w) {
        return std::any_of(words_.begin(), words_.end(),
                           [&w](const std::string& mine) { return mine.find(w) != std::string::npos; });
    });
}

void FoldedNames::Reserve(std::size_t names, std::size_t bytes)
{
    starts_.reserve(names + 1);
    bytes_.reserve(bytes);
}

void FoldedNames::Grow(std::size_t n)
{
    if (bytes_.size() + n > bytes_.capacity())
        bytes_.reserve(std::max(bytes_.size() + n, bytes_.capacity() + bytes_.capacity() / 16));
}

void FoldedNames::Append(std::string_view name)
{
    // Copied and lowered in one pass that the compiler can vectorise, noting
    // on the way whether any byte is outside ASCII.
    const std::size_t at = bytes_.size();
    Grow(name.size());
    bytes_.resize(at + name.size());
    auto* to = reinterpret_cast<unsigned char*>(bytes_.data() + at);
    const auto* from = reinterpret_cast<const unsigned char*>(name.data());
    unsigned char high = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = from[i];
        high |= c;
        to[i] = static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
    }
    if ((high & 0x80) && fold_) {
        const std::string folded = fold_(name);
        bytes_.resize(at);
        Grow(folded.size());
        bytes_.insert(bytes_.end(), folded.begin(), folded.end());
    }
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

bool FoldedNames::Holds(std::size_t i, const NameQuery& query) const
{
    const std::string_view name = Name(i);
    return std::all_of(query.Words().begin(), query.Words().end(),
                       [name](const std::string& word) { return name.find(word) != std::string_view::npos; });
}

std::vector<std::uint32_t> FoldedNames::Find(const NameQuery& query, std::size_t from, std::size_t to) const
{
    std::vector<std::uint32_t> found;
    to = std::min(to, Size());
    if (from >= to) return found;
    const std::vector<std::string>& words = query.Words();
    if (words.empty()) {
        found.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) found.push_back(static_cast<std::uint32_t>(i));
        return found;
    }
    // The longest word, which the fewest names hold, is looked for through
    // the whole buffer: memchr finds the candidates for its first byte far
    // faster than a loop over each name. A match that spans two names is
    // passed over; a name that holds it is then asked for the other words,
    // and the search goes on at the next name.
    const std::string& lead =
        *std::max_element(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    const bool others = words.size() > 1;
    const std::size_t m = lead.size();
    const char* const base = bytes_.data();
    const char* p = base + starts_[from];
    const char* const end = base + starts_[to];
    std::size_t i = from;
    while (static_cast<std::size_t>(end - p) >= m) {
        p = static_cast<const char*>(std::memchr(p, lead[0], static_cast<std::size_t>(end - p) - m + 1));
        if (!p) break;
        if (std::memcmp(p + 1, lead.data() + 1, m - 1) != 0) {
            ++p;
            continue;
        }
        const auto at = static_cast<std::uint32_t>(p - base);
        while (starts_[i + 1] <= at) ++i;  // name i holds the byte at
        if (at + m > starts_[i + 1]) {
            ++p;
            continue;
        }
        if (!others || Holds(i, query)) found.push_back(static_cast<std::uint32_t>(i));
        p = base + starts_[i + 1];
    }
    return found;
}

}  // namespace wavoria
