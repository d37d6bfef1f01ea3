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

// The parts of that line, each for its own column. FormatName: "WAV",
// "FLAC", "Ogg Vorbis" (empty for a format word the library does not name).
std::string FormatName(std::int32_t format);
// "48 kHz", "44.1 kHz", "11.025 kHz"; rates below 1 kHz in Hz.
std::string RateText(std::int32_t rate);
// "mono", "stereo", "6 channels".
std::string ChannelsText(std::int32_t channels);
// Seconds to the hundredth below a minute ("2.35 s"), else minutes and
// seconds ("2:05") or hours too ("1:02:05").
std::string LengthText(std::int32_t ms);
// The bits per sample of a PCM, float or lossless encoding (8, 16, 24, 32,
// 64), 0 where the format has no such depth (the lossy codecs, ADPCM).
std::int32_t BitDepth(std::int32_t format);
// The container part of a format word, as ReadableFormat's Major.
constexpr std::int32_t ContainerOf(std::int32_t format) { return format & 0x0FFF0000; }

}  // namespace wavoria
