/*
 * Reads a tempo and a key out of file and folder names by cutting each name into words and
 * matching those against a few spellings. FactsFromPath walks a path from its end, hands each part
 * to TempoFromName and KeyFromName and keeps the first answer for each fact, so the two may come
 * from different parts. The words are views into the caller's text and last only as long as it
 * does.
 */
#include "analysis/NameFacts.h"

#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace wavoria {

namespace {

constexpr double MinBpm = 40, MaxBpm = 300;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The ranges are spelled out for ASCII, so the locale plays no part; an underscore, or a byte of a
// UTF-8 letter, ends a word.
bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '#';
}

// A dot belongs to a word only between two digits ("92.5").
std::vector<std::string_view> Words(std::string_view name)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    auto inWord = [&](std::size_t k) {
        if (IsWordChar(name[k])) return true;
        // The bounds are tested before the neighbours are read. "1.2.3" stays one word, which
        // Number then refuses.
        return name[k] == '.' && k > 0 && k + 1 < name.size() && IsDigit(name[k - 1]) && IsDigit(name[k + 1]);
    };
    while (i < name.size()) {
        while (i < name.size() && !inWord(i)) ++i;
        const std::size_t start = i;
        while (i < name.size() && inWord(i)) ++i;
        // Trailing separators leave an empty run, which is not a word.
        if (i > start) words.push_back(name.substr(start, i - start));
    }
    return words;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The whole of s as a number ("128", "92.5"), or none.
std::optional<double> Number(std::string_view s)
{
    // Without a leading digit from_chars would also take "-5", "inf" or "nan".
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end must be reached too: "128th" parses as 128 but leaves "th", so it is no number.
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<double> InRange(std::optional<double> bpm)
{
    if (bpm && *bpm >= MinBpm && *bpm <= MaxBpm) return bpm;
    return std::nullopt;
}

bool IsLoopWord(const std::string& lower)
{
    // Whole words only: "breakdown" does not count as "break".
    for (const char* w : {"loop", "loops", "beat", "beats", "groove", "grooves", "break", "breaks"})
        if (lower == w) return true;
    return false;
}

// "maj", "minor", "m", ...: whether s names a mode, and which.
std::optional<bool> ModeIsMinor(std::string_view s)
{
    if (s == "m") return true;  // "M" alone is too rare a spelling of major to trust
    const std::string lower = Lower(s);
    if (lower == "min" || lower == "minor") return true;
    if (lower == "maj" || lower == "major") return false;
    return std::nullopt;
}

// Semitones above C, though the table is indexed from A: A is 9, C is 0.
constexpr std::array<int, 7> LetterPitch = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

// A note at the start of word: its pitch class and how many characters it takes.
std::optional<std::pair<int, std::size_t>> Note(std::string_view word)
{
    if (word.empty() || word[0] < 'A' || word[0] > 'G') return std::nullopt;
    int pitch = LetterPitch[static_cast<std::size_t>(word[0] - 'A')];
    std::size_t used = 1;
    if (word.size() > 1 && word[1] == '#') {
        pitch = (pitch + 1) % 12;
        used = 2;
    } else if (word.size() > 1 && word[1] == 'b') {
        // Adding 11 steps one semitone down without going negative: Cb is 0 + 11 = 11, Eb is (4 +
        // 11) % 12 = 3.
        pitch = (pitch + 11) % 12;
        used = 2;
    }
    return std::make_pair(pitch, used);
}

// The file or folder name a path ends with, and the rest before it.
std::string_view LastPart(std::string_view& path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "/kits/a.wav" leaves "/kits", and that in turn leaves nothing; the empty rest is what ends
    // the loop in FactsFromPath.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    return part;
}

}  // namespace

// Two passes: the first looks for a number tied to "bpm" and notes whether a loop word occurs
// anywhere, the second takes a bare number. So "loop 100 128bpm" gives 128, and in "128 loop" the
// loop word may follow its number.
std::optional<double> TempoFromName(std::string_view name)
{
    const std::vector<std::string_view> words = Words(name);
    bool loopWord = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string lower = Lower(words[i]);
        loopWord = loopWord || IsLoopWord(lower);
        // The length test leaves the word "bpm" by itself to the branch below.
        if (lower.size() > 3 && lower.ends_with("bpm"))
            if (auto bpm = InRange(Number(std::string_view(words[i]).substr(0, words[i].size() - 3)))) return bpm;
        if (lower == "bpm") {
            // The number before wins over the one after: "120 bpm 90" gives 120.
            if (i > 0)
                if (auto bpm = InRange(Number(words[i - 1]))) return bpm;
            if (i + 1 < words.size())
                if (auto bpm = InRange(Number(words[i + 1]))) return bpm;
        }
    }
    if (!loopWord) return std::nullopt;
    for (std::string_view w : words) {
        if (w.find('.') != std::string_view::npos) continue;  // a bare tempo is a whole number
        if (auto bpm = InRange(Number(w))) return bpm;
    }
    return std::nullopt;
}

std::optional<MusicalKey> KeyFromName(std::string_view name)
{
    const std::vector<std::string_view> words = Words(name);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto note = Note(words[i]);
        if (!note) continue;
        const std::string_view rest = words[i].substr(note->second);
        if (!rest.empty()) {
            // This asks whether a mode was found, not which one: an optional holding false, for
            // major, passes as well.
            if (auto minor = ModeIsMinor(rest)) return MusicalKey{note->first, *minor};
            // "Drums" starts with a note letter, but "rums" is no mode, so the word is dropped.
            continue;
        }
        // As a separate word "m" is not taken for a mode; it counts only when glued to the note.
        if (i + 1 < words.size())
            if (auto minor = ModeIsMinor(words[i + 1]); minor && words[i + 1] != "m")
                return MusicalKey{note->first, *minor};
        // Two characters used means the note has an accidental; a bare letter goes on to the next
        // word.
        if (note->second == 2) return MusicalKey{note->first, false};
    }
    return std::nullopt;
}

NameFacts FactsFromPath(std::string_view path)
{
    NameFacts facts;
    std::string_view rest = path;
    std::string_view file = LastPart(rest);
    // Only the last ending goes, so "loop_92.5.wav" keeps its 92.5. A name whose only dot comes
    // first is kept whole.
    if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    // Fills only what is still missing, so a folder never overrides the file's name or a folder
    // further in.
    auto take = [&](std::string_view part, FactSource source) {
        if (facts.Tempo.Source == FactSource::None)
            if (auto bpm = TempoFromName(part)) facts.Tempo = TempoFact{*bpm, source};
        if (facts.Key.Source == FactSource::None)
            if (auto key = KeyFromName(part)) facts.Key = KeyFact{*key, source};
    };
    take(file, FactSource::FileName);
    while (!rest.empty() && (facts.Tempo.Source == FactSource::None || facts.Key.Source == FactSource::None)) {
        const std::string_view folder = LastPart(rest);
        if (folder.empty() || folder == "/") break;
        take(folder, FactSource::FolderName);
    }
    return facts;
}

}  // namespace wavoria
