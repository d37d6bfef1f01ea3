#pragma once

#include <optional>
#include <string_view>

#include "analysis/SoundFacts.h"

namespace wavoria {

// Tempo and key as sample libraries write them into names. A name is cut
// into words at every character that is neither a letter, a digit nor '#'
// (a dot between two digits stays), so "Loop_128_Am", "128 BPM", "92.5bpm"
// and "F#m-pad" all read.
//
// Tempo, 40 to 300 BPM: a number glued to "bpm" ("128bpm", "92.5BPM"), a
// number next to the word "bpm" ("128 BPM", "BPM 128"), or a bare whole
// number when the name also holds a loop word (loop, beat, groove, break):
// "drums_loop_128". Anything else numbered (a take, a note, a year) is no
// tempo.
std::optional<double> TempoFromName(std::string_view name);

// Key: a note letter A-G in upper case, an optional '#' or 'b', and a mode:
// "m", "min", "minor" for minor, "maj", "major" for major, glued on ("Am",
// "F#min", "Cmaj") or as the next word ("A min", "C major"). A note with an
// accidental and no mode is major ("Bb", "F#"). A bare letter is no key: too
// many names hold one ("Kick A", "Take B").
std::optional<MusicalKey> KeyFromName(std::string_view name);

struct NameFacts {
    TempoFact Tempo;
    KeyFact Key;
};

// What the names of path state: the file's own name (without its ending)
// first, then each folder's name from the innermost out.
NameFacts FactsFromPath(std::string_view path);

}  // namespace wavoria
