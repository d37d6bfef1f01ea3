// What one waveform thumbnail costs: reading the first seconds of a file,
// drawing them into 200 x 38, and both together. Every iteration is one
// file, so the time column is the time per file and files/s its inverse.
//
// The reads come in two flavours: one AudioData reused from file to file (a
// worker that keeps its buffer) and a fresh AudioData per file. The fresh
// buffer's pages have to be faulted in on their first touch, which the
// faults/file counter shows. A last variant reads and draws each file on a
// thread of its own, as the wave-image workers do.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/AudioFile.h"
#include "core/WaveDrawing.h"

namespace {

using namespace wavoria;

constexpr int FixtureRate = 44100;
constexpr int FixtureChannels = 2;
constexpr int FixtureSeconds = 30;
constexpr std::int32_t ThumbnailMs = 5000;  // the default reading length of a picture

std::string WavePath;  // made by main() before the benchmarks run

// 30 s of decaying tone bursts with some noise, like a drum loop, so that the
// thumbnail's strokes have realistic lengths. 16-bit PCM stereo WAV.
bool WriteFixture(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = FixtureRate;
    info.channels = FixtureChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;

    std::vector<double> second(static_cast<std::size_t>(FixtureRate) * FixtureChannels);
    std::uint32_t noise = 12345;
    bool ok = true;
    for (int s = 0; s < FixtureSeconds && ok; ++s) {
        const double pitch = 110.0 * (1 + s % 4);
        for (int i = 0; i < FixtureRate; ++i) {
            const double t = static_cast<double>(i) / FixtureRate;
            const double env = std::exp(-6.0 * std::fmod(t, 0.5));
            noise = noise * 1664525u + 1013904223u;
            const double n = static_cast<double>(noise >> 8) / (1u << 24) * 2.0 - 1.0;
            const double tone = std::sin(2.0 * std::numbers::pi * pitch * t);
            second[2 * static_cast<std::size_t>(i)] = env * (0.8 * tone + 0.2 * n);
            second[2 * static_cast<std::size_t>(i) + 1] = env * (0.7 * tone - 0.3 * n);
        }
        const auto count = static_cast<sf_count_t>(second.size());
        ok = sf_write_double(f, second.data(), count) == count;
    }
    return sf_close(f) == 0 && ok;
}

// Takes the strokes and throws them away; counts them so none is optimised out.
class CountingSurface final : public IDrawSurface {
public:
    Pen SelectPen(const Pen& pen) override
    {
        ++Calls;
        Pen old = pen_;
        pen_ = pen;
        return old;
    }
    void MoveTo(int x, int y) override
    {
        ++Calls;
        Sum += x - y;
    }
    void LineTo(int x, int y) override
    {
        ++Calls;
        Sum += x + y;
    }
    void DrawText(int, int, const std::string& text) override
    {
        ++Calls;
        Sum += static_cast<std::int64_t>(text.size());
    }

    std::int64_t Calls = 0;
    std::int64_t Sum = 0;

private:
    Pen pen_;
};

long MinorFaults()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_minflt;
}

// Time per file, files per second and page faults per file.
class PerFile {
public:
    explicit PerFile(benchmark::State& state) : state_(state), faults_(MinorFaults()) {}
    ~PerFile()
    {
        state_.SetItemsProcessed(state_.iterations());
        state_.counters["faults/file"] =
            benchmark::Counter(static_cast<double>(MinorFaults() - faults_), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long faults_;
};

bool Read(benchmark::State& state, AudioInfo& info, AudioData& data)
{
    if (ReadAudio(WavePath, ThumbnailMs, info, data) == 1 && data.SampleCount > 0) return true;
    state.SkipWithError("ReadAudio failed on the generated file");
    return false;
}

void BM_Read_ReusedBuffer(benchmark::State& state)
{
    AudioInfo info;
    AudioData data;
    PerFile perFile(state);
    for (auto _ : state) {
        if (!Read(state, info, data)) break;
        benchmark::DoNotOptimize(data.Samples.data());
    }
}

void BM_Read_FreshBuffer(benchmark::State& state)
{
    AudioInfo info;
    PerFile perFile(state);
    for (auto _ : state) {
        AudioData data;
        if (!Read(state, info, data)) break;
        benchmark::DoNotOptimize(data.Samples.data());
    }
}

void BM_Draw(benchmark::State& state)
{
    AudioInfo info;
    AudioData data;
    if (!Read(state, info, data)) return;
    CountingSurface surface;
    PerFile perFile(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawWave(surface, data, info.Channels));
    }
    benchmark::DoNotOptimize(surface.Sum);
    state.counters["strokes/file"] =
        benchmark::Counter(static_cast<double>(surface.Calls), benchmark::Counter::kAvgIterations);
}

void BM_ReadAndDraw_ReusedBuffer(benchmark::State& state)
{
    AudioInfo info;
    AudioData data;
    CountingSurface surface;
    PerFile perFile(state);
    for (auto _ : state) {
        if (!Read(state, info, data)) break;
        benchmark::DoNotOptimize(DrawWave(surface, data, info.Channels));
    }
    benchmark::DoNotOptimize(surface.Sum);
}

void BM_ReadAndDraw_FreshBuffer(benchmark::State& state)
{
    AudioInfo info;
    CountingSurface surface;
    PerFile perFile(state);
    for (auto _ : state) {
        AudioData data;
        if (!Read(state, info, data)) break;
        benchmark::DoNotOptimize(DrawWave(surface, data, info.Channels));
    }
    benchmark::DoNotOptimize(surface.Sum);
}

// As the wave-image workers do it: one short-lived thread per picture, with
// its own buffer, so the allocator hands out memory the thread never touched.
void BM_ReadAndDraw_ThreadPerFile(benchmark::State& state)
{
    CountingSurface surface;
    bool failed = false;
    PerFile perFile(state);
    for (auto _ : state) {
        std::thread worker([&] {
            AudioInfo info;
            AudioData data;
            if (ReadAudio(WavePath, ThumbnailMs, info, data) != 1 || data.SampleCount == 0)
                failed = true;
            else
                benchmark::DoNotOptimize(DrawWave(surface, data, info.Channels));
        });
        worker.join();
        if (failed) {
            state.SkipWithError("ReadAudio failed on the generated file");
            break;
        }
    }
    benchmark::DoNotOptimize(surface.Sum);
}

BENCHMARK(BM_Read_ReusedBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read_FreshBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDraw_ReusedBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDraw_FreshBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDraw_ThreadPerFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    wavoria::bench::TempFolder folder("wavoria-audiobench-");
    WavePath = folder.Path() + "/thirty seconds stereo.wav";
    if (!WriteFixture(WavePath)) {
        std::fprintf(stderr, "audio_bench: cannot write %s\n", WavePath.c_str());
        return 1;
    }
    std::printf("file: %d s, %d Hz, %d channels, 16-bit WAV; each read takes its first %d ms\n", FixtureSeconds,
                FixtureRate, FixtureChannels, static_cast<int>(ThumbnailMs));
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
