#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/AudioInfo.h"

namespace wavoria {

// A container format the linked audio library reads, with the file endings
// such files usually carry (lower case, without the dot).
struct ReadableFormat {
    std::int32_t Major = 0;  // the container part of a format word, e.g. 0x170000 for FLAC
    std::string Name;        // short, as the user knows it: "FLAC", "AIFF"
    std::vector<std::string> Endings;
};

// Every container format the linked libsndfile reports, those common among
// samples first. Header-less RAW is left out: it can be read only when told
// its format. Each ending belongs to the first format that names it, so an
// ending shared by two formats (WAV and WAVEX, AU and Akai MPC) occurs once;
// a format whose endings all belong to others has none. "opus" is there only
// when the library decodes Opus. Asked of the library once, then kept; safe
// to call from many threads at once.
const std::vector<ReadableFormat>& ReadableFormats();

// The endings of ReadableFormats in that order, each once; "wav", "aif" and
// "au" come first.
std::vector<std::string> ReadableFileEndings();

// What a file is, in a line a user reads at a glance, from what the audio
// library reported of it: format, rate, channels, sample depth or encoding
// where the format has one, and length, e.g.
// "FLAC · 48 kHz · stereo · 24-bit · 2.35 s" (UTF-8). Empty while info was
// never read (no format or rate).
std::string DescribeAudio(const AudioInfo& info);

}  // namespace wavoria
