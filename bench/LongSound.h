#pragma once

// The long recording the sample view's benchmarks work on: 10 minutes of
// stereo 96 kHz 24-bit WAV (about 350 MB), and libsndfile alone reading a
// stretch of it, their floor.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wavoria::bench {

inline constexpr int Rate = 96000;
inline constexpr int Channels = 2;
inline constexpr sf_count_t Frames = sf_count_t{Rate} * 600;
inline constexpr sf_count_t Piece = 1 << 16;

// A tone that glides, under a slow envelope, with a little noise: every
// block differs from the next, as in a recording.
inline bool WriteLongSound(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = Channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<int> piece(static_cast<std::size_t>(Piece * Channels));
    std::uint32_t seed = 1;
    double phase = 0;
    for (sf_count_t at = 0; at < Frames; at += Piece) {
        const sf_count_t n = std::min(Piece, Frames - at);
        for (sf_count_t f = 0; f < n; ++f) {
            const double t = static_cast<double>(at + f) / Rate;
            phase += 2 * 3.14159265358979 * (200 + 50 * std::sin(t / 7)) / Rate;
            const double envelope = 0.5 + 0.4 * std::sin(t / 13);
            for (int c = 0; c < Channels; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = (static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1) * 0.05;
                const double v = envelope * std::sin(phase + c) + noise;
                piece[static_cast<std::size_t>(f * Channels + c)] = static_cast<int>(v * 0x7fffff00);
            }
        }
        if (sf_writef_int(file, piece.data(), n) != n) {
            sf_close(file);
            return false;
        }
    }
    return sf_close(file) == 0;
}

// The floor of a fine view: libsndfile opening the file, seeking to first
// and reading frames frames.
inline sf_count_t ReadViewAlone(const std::string& path, sf_count_t first, sf_count_t frames,
                                std::vector<float>& buffer)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    buffer.resize(static_cast<std::size_t>(frames * info.channels));
    sf_count_t got = 0;
    if (sf_seek(file, first, SEEK_SET) == first) got = sf_readf_float(file, buffer.data(), frames);
    sf_close(file);
    return got;
}

}  // namespace wavoria::bench
