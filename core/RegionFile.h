#pragma once

#include <cstdint>
#include <string>

namespace wavoria {

// The file name of a region of a sound whose name without its extension is
// stem: "<stem> <start>-<end>.wav", the times in seconds with three decimals
// and a point whatever the locale ("kick 0.250-1.750.wav"). Characters that
// no file name may hold ('/' and NUL) become '_'.
std::string RegionFileName(const std::string& stem, std::int64_t startMs, std::int64_t endMs);

// Writes the frames from start to end (end excluded) of the audio file
// source as a WAV file at dest, replacing a regular file there (keeping its
// permissions), or the regular file that a symbolic link there names (the
// link stays); anything else at dest is left as it is. The WAV has the
// source's sample rate and channel count, and its sample encoding where a
// WAV holds it (8-bit, as unsigned, 16-, 24- and 32-bit PCM, 32- and 64-bit
// float, u-law, A-law), else 16-bit PCM for a lossy source or one of 16 bits
// or fewer and 24-bit PCM for a deeper one (32-bit for 32-bit ALAC). Samples
// of an integer encoding are copied exactly. The file is written
// under a temporary name beside dest and renamed into place, so a failed
// write leaves nothing half written at dest. start and end are clipped to
// the sound. Returns an empty string, or what went wrong:
// "could not open audio" (the source), "nothing to write" (no frames
// between start and end), "could not write <dest>".
std::string WriteRegion(const std::string& source, std::int64_t start, std::int64_t end, const std::string& dest);

}  // namespace wavoria
