// The waveform view's reads, and writing a region of a sound, on a 10-minute
// stereo 96 kHz 24-bit WAV generated in a temporary folder (about 350 MB,
// removed afterwards; the page cache holds it after the first pass):
// - MakeWaveOverview of the whole file, beside libsndfile alone decoding it
//   with sf_readf_float (the floor);
// - ColumnPeaks for 1600 columns at zoom steps from the whole file down to
//   about one frame a column, at views spread over the file (median and
//   worst a step); the finer steps read the file, beside libsndfile alone
//   opening it, seeking and reading the frames of such a view;
// - WriteRegion of 2 s from the middle, beside libsndfile alone reading
//   those 2 s and writing them as a 24-bit WAV.
//
//   region_bench   (run on two cores: taskset -c 6,7 region_bench)

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/LongSound.h"
#include "core/RegionFile.h"
#include "core/WaveOverview.h"

using namespace wavoria;

namespace {

using bench::Channels;
using bench::Frames;
using bench::Piece;
using bench::Rate;
using bench::ReadViewAlone;
using bench::WriteLongSound;
constexpr int Columns = 1600;

// The floor of an overview: libsndfile decoding the whole file to floats.
sf_count_t DecodeAlone(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    std::vector<float> piece(static_cast<std::size_t>(Piece * info.channels));
    sf_count_t total = 0;
    for (sf_count_t got; (got = sf_readf_float(file, piece.data(), Piece)) > 0;) total += got;
    sf_close(file);
    return total;
}

// The floor of a region: libsndfile reading frames [from, to) as ints and
// writing them as a 24-bit WAV.
bool CopyAlone(const std::string& source, sf_count_t from, sf_count_t to, const std::string& dest)
{
    SF_INFO in{};
    SNDFILE* file = sf_open(source.c_str(), SFM_READ, &in);
    if (!file) return false;
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* wave = sf_open(dest.c_str(), SFM_WRITE, &out);
    bool ok = wave && sf_seek(file, from, SEEK_SET) == from;
    std::vector<int> piece(static_cast<std::size_t>(Piece * in.channels));
    for (sf_count_t at = from; ok && at < to; at += Piece) {
        const sf_count_t n = std::min(Piece, to - at);
        ok = sf_readf_int(file, piece.data(), n) == n && sf_writef_int(wave, piece.data(), n) == n;
    }
    if (wave) ok = sf_close(wave) == 0 && ok;
    sf_close(file);
    return ok;
}

double Ms(double seconds)
{
    return seconds * 1000;
}

}  // namespace

int main()
{
    bench::TempFolder folder("wavoria-region-bench-");
    const std::string path = folder.Path() + "/long.wav";
    std::printf("region: a 10-minute stereo 96 kHz 24-bit WAV (%lld frames)\n", static_cast<long long>(Frames));
    const double writeSeconds = bench::TimeSeconds([&] {
        if (!WriteLongSound(path)) std::printf("  could not write %s\n", path.c_str());
    });
    std::printf("  generated in %.2f s\n", writeSeconds);

    // ---- (a) the overview, beside decoding alone; alternated, best of 3
    std::vector<double> floors, overviews;
    WaveOverview overview;
    for (int run = 0; run < 3; ++run) {
        floors.push_back(bench::TimeSeconds([&] {
            if (DecodeAlone(path) != Frames) std::printf("  libsndfile decoded too few frames\n");
        }));
        overviews.push_back(bench::TimeSeconds([&] {
            if (!MakeWaveOverview(path, overview)) std::printf("  MakeWaveOverview failed\n");
        }));
    }
    std::size_t peaks = 0;
    for (const std::vector<SamplePeak>& level : overview.Levels) peaks += level.size();
    std::printf(
        "(a) MakeWaveOverview best %.0f ms, median %.0f ms   goal: close to the floor (<= 1.25x);"
        "  floor (libsndfile decoding alone) best %.0f ms, median %.0f ms;  %.2fx the floor\n",
        Ms(bench::Best(overviews)), Ms(bench::Median(overviews)), Ms(bench::Best(floors)), Ms(bench::Median(floors)),
        bench::Best(overviews) / bench::Best(floors));
    std::printf("    overview: %zu levels, %.1f MB (the samples as floats: %.0f MB)\n", overview.Levels.size(),
                static_cast<double>(peaks * sizeof(SamplePeak)) / 1e6,
                static_cast<double>(Frames * Channels * sizeof(float)) / 1e6);

    // ---- (b) columns at each zoom step, at views spread over the file
    std::printf(
        "(b) ColumnPeaks, %d columns, 25 views a zoom step   goal: <= 50 ms a step with painting "
        "(< 5 ms from the overview alone)\n",
        Columns);
    std::printf("    %12s %10s %10s %10s   %s\n", "frames/col", "median ms", "worst ms", "floor ms", "");
    std::vector<SamplePeak> columnPeaks;
    std::vector<float> buffer;
    double perColumn = static_cast<double>(Frames) / Columns;
    for (bool last = false; !last; perColumn /= 2) {
        if (perColumn <= 1) {
            perColumn = 1;
            last = true;
        }
        const double span = perColumn * Columns;
        constexpr int Views = 25;
        std::vector<double> times, floorTimes;
        bool failed = false;
        for (int v = 0; v < Views; ++v) {
            // Views from the start to the end of the file, a fraction of a frame off.
            const double first = (static_cast<double>(Frames) - span) * v / (Views - 1) + 0.37;
            times.push_back(bench::TimeSeconds(
                [&] { failed |= !ColumnPeaks(overview, path, first, perColumn, Columns, columnPeaks); }));
            if (perColumn < WaveOverview::BlockFrames) {
                const auto from = static_cast<sf_count_t>(first);
                const auto frames = std::min(static_cast<sf_count_t>(std::ceil(span)) + 1, Frames - from);
                floorTimes.push_back(bench::TimeSeconds([&] { ReadViewAlone(path, from, frames, buffer); }));
            }
        }
        char floorText[32] = "-";
        if (!floorTimes.empty()) std::snprintf(floorText, sizeof floorText, "%.3f", Ms(bench::Median(floorTimes)));
        std::printf("    %12.2f %10.3f %10.3f %10s   %s%s\n", perColumn, Ms(bench::Median(times)),
                    Ms(*std::max_element(times.begin(), times.end())), floorText,
                    perColumn < WaveOverview::BlockFrames ? "reads the file" : "overview alone",
                    failed ? "  (FAILED)" : "");
    }
    std::printf("    floor: libsndfile alone opening the file, seeking and reading the view's frames (median)\n");

    // ---- (c) a 2 s region from the middle, beside libsndfile alone
    const sf_count_t from = Frames / 2;
    const sf_count_t to = from + 2 * Rate;
    const std::string dest = folder.Path() + "/region.wav";
    const std::string floorDest = folder.Path() + "/floor.wav";
    std::vector<double> regions, copies;
    for (int run = 0; run < 20; ++run) {
        regions.push_back(bench::TimeSeconds([&] {
            const std::string error = WriteRegion(path, from, to, dest);
            if (!error.empty()) std::printf("  WriteRegion: %s\n", error.c_str());
        }));
        copies.push_back(bench::TimeSeconds([&] {
            if (!CopyAlone(path, from, to, floorDest)) std::printf("  libsndfile could not copy the region\n");
        }));
    }
    std::printf(
        "(c) WriteRegion of 2 s, 20 runs: median %.2f ms, worst %.2f ms   goal <= 30 ms;"
        "  floor (libsndfile reading and writing them) median %.2f ms, worst %.2f ms\n",
        Ms(bench::Median(regions)), Ms(*std::max_element(regions.begin(), regions.end())), Ms(bench::Median(copies)),
        Ms(*std::max_element(copies.begin(), copies.end())));
    return 0;
}
