#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/AudioInfo.h"

namespace wavoria {

// Samples read from a file: interleaved, nominally -1.0 .. +1.0.
struct AudioData {
    AudioInfo Info;
    std::vector<double> Samples;   // empty: none
    std::int32_t SampleCount = 0;  // frames x channels

    // Frees the samples; a holder that reads file after file may skip this
    // and let ReadAudio reuse the buffer.
    void Release()
    {
        std::vector<double>().swap(Samples);
        SampleCount = 0;
    }
};

constexpr std::int32_t NoLimit = -1;
constexpr std::int32_t MaxChannels = 1024;
constexpr std::int32_t WaveFormat16 = 0x10002;  // WAV container, 16-bit PCM

// Reads the format into info and the first limitMs milliseconds (NoLimit: all)
// of samples into data. Returns 1, or 0 when the file cannot be opened or its
// format makes no sense (rate 0, no channels, a sample count beyond 32 bits).
// Safe to call from many threads at once.
int ReadAudio(const std::string& path, std::int32_t limitMs, AudioInfo& info, AudioData& data);

// sf_open / sf_open_virtual under the one lock every open in the program
// takes: libsndfile keeps the error of a failed open in one global.
SNDFILE* OpenLocked(const std::string& path, int mode, SF_INFO& sfinfo);
SNDFILE* OpenVirtualLocked(SF_VIRTUAL_IO& io, int mode, SF_INFO& sfinfo, void* user);

// Writes data's samples as a 16-bit PCM WAV at info's rate and channel count,
// replacing an existing file. Returns 1, or 0 when there is nothing to write
// or the file cannot be created.
int WriteWave(const std::string& path, const AudioInfo& info, const AudioData& data);

}  // namespace wavoria
