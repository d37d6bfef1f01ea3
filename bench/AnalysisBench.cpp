// How right the analysers are, on sounds whose truth is known by
// construction or from the file, and how fast:
// - tempo of generated drum loops, 60 to 180 BPM, three patterns, two
//   kits, 2 to 8 bars, as the program finds it with nothing stated (octave
//   errors counted apart);
// - key of generated tonal loops in all 24 keys, chords and lines, two
//   timbres (exact, and exact or relative or a fifth away);
// - loudness of EBU Tech 3341-style test signals;
// - loop or one-shot: the one-shots of Debian's hydrogen-drumkits (when
//   installed) and the generated loops;
// - throughput: AnalyseFile over 2 s one-shots on one core, against
//   libsndfile decoding the same files.
//
//   analysis_bench   (ANALYSIS_BENCH_TRACE=1: print each sound found wrong)

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/Loudness.h"
#include "analysis/MusicalFacts.h"
#include "analysis/SoundAnalysis.h"
#include "bench/BenchSupport.h"

using namespace wavoria;

namespace {

constexpr int Rate = 44100;

DecodedSound Silence(int channels, double seconds, int rate = Rate)
{
    DecodedSound s;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Samples.assign(static_cast<std::size_t>(seconds * rate) * static_cast<std::size_t>(channels), 0.0f);
    return s;
}

// A small deterministic noise source.
struct Noise {
    std::uint32_t Seed;
    double Next()
    {
        Seed = Seed * 1664525u + 1013904223u;
        return static_cast<double>(Seed >> 8) / (1u << 24) * 2 - 1;
    }
};

// Adds one drum hit at second t: a kick (falling sine), snare (tone and
// noise) or hat (short noise), shaped by the kit's decay factor.
enum class Drum { Kick, Snare, Hat };
void AddHit(DecodedSound& s, Drum drum, double t, double kitDecay, Noise& noise)
{
    const auto start = static_cast<std::size_t>(t * s.SampleRate);
    const double decay = (drum == Drum::Kick ? 0.12 : drum == Drum::Snare ? 0.09 : 0.03) * kitDecay;
    const auto length = static_cast<std::size_t>(decay * 6 * s.SampleRate);
    double phase = 0;
    for (std::size_t k = 0; k < length && start + k < s.Samples.size(); ++k) {
        const double time = static_cast<double>(k) / s.SampleRate;
        const double env = std::exp(-time / decay);
        double v = 0;
        if (drum == Drum::Kick) {
            phase += 2 * std::numbers::pi * (50 + 120 * std::exp(-time * 30)) / s.SampleRate;
            v = 0.9 * std::sin(phase);
        } else if (drum == Drum::Snare) {
            v = 0.35 * std::sin(2 * std::numbers::pi * 190 * time) + 0.45 * noise.Next();
        } else {
            v = 0.25 * noise.Next();
        }
        s.Samples[start + k] += static_cast<float>(v * env);
    }
}

// A drum loop of bars 4/4 bars at bpm. Patterns over the sixteenths of a bar.
DecodedSound DrumLoop(double bpm, int pattern, int kit, int bars)
{
    static const char* const patterns[][3] = {
        // kick, snare, hat
        {"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x."},  // four on the floor
        {"x.....x...x.....", "....x.......x..x", "xxxxxxxxxxxxxxxx"},  // a break
        {"x.........x.....", "........x.......", "x...x...x...x..."},  // half-time
    };
    const double sixteenth = 60.0 / bpm / 4;
    DecodedSound s = Silence(1, bars * 16 * sixteenth);
    Noise noise{static_cast<std::uint32_t>(pattern * 31 + kit * 7 + bars)};
    const double kitDecay = kit == 0 ? 1.0 : 1.8;
    for (int bar = 0; bar < bars; ++bar)
        for (int step = 0; step < 16; ++step) {
            const double t = (bar * 16 + step) * sixteenth;
            const Drum drums[] = {Drum::Kick, Drum::Snare, Drum::Hat};
            for (int d = 0; d < 3; ++d)
                if (patterns[pattern][d][step] == 'x') AddHit(s, drums[d], t, kitDecay, noise);
        }
    return s;
}

// A note of midi number n from t for seconds, in one of two timbres.
void AddNote(DecodedSound& s, int n, double t, double seconds, int timbre, double amplitude)
{
    const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
    const auto start = static_cast<std::size_t>(t * s.SampleRate);
    const auto length = static_cast<std::size_t>(seconds * s.SampleRate);
    const int harmonics = timbre == 0 ? 3 : 8;
    for (std::size_t k = 0; k < length && start + k < s.Samples.size(); ++k) {
        const double time = static_cast<double>(k) / s.SampleRate;
        const double env = std::min(1.0, time * 50) * std::exp(-time * (timbre == 0 ? 0.5 : 2.0));
        double v = 0;
        for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * std::numbers::pi * hz * h * time) / h;
        s.Samples[start + k] += static_cast<float>(amplitude * env * v);
    }
}

// Eight seconds in the key tonic/minor: a progression of chords (I IV V I,
// or i iv V i) over its roots, or a line running up and down the scale over
// the tonic.
DecodedSound TonalLoop(int tonic, bool minor, bool chords, int timbre)
{
    DecodedSound s = Silence(1, 8);
    const int major[] = {0, 2, 4, 5, 7, 9, 11}, natural[] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = minor ? natural : major;
    const int base = 48 + tonic;  // the octave from C3
    if (chords) {
        const int degrees[] = {0, 3, 4, 0};
        for (int c = 0; c < 4; ++c) {
            const int d = degrees[c];
            int third = scale[(d + 2) % 7] + ((d + 2) / 7) * 12;
            if (minor && d == 4) third += 1;  // the dominant's raised leading note
            const int notes[] = {scale[d], third, scale[(d + 4) % 7] + ((d + 4) / 7) * 12};
            AddNote(s, base + scale[d], c * 2.0, 2.0, timbre, 0.15);  // the root, an octave below
            for (int n : notes) AddNote(s, base + 12 + n, c * 2.0, 2.0, timbre, 0.1);
        }
    } else {
        AddNote(s, base, 0, 8, timbre, 0.12);
        const int line[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 4};
        for (int i = 0; i < 16; ++i) {
            const int degree = line[i];
            const int n = scale[degree % 7] + (degree / 7) * 12;
            AddNote(s, base + 12 + n, i * 0.5, 0.5, timbre, 0.15);
        }
    }
    return s;
}

void AddSine(DecodedSound& s, double dbfs, double from, double seconds)
{
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    const auto channels = static_cast<std::size_t>(s.Channels);
    const auto start = static_cast<std::size_t>(from * s.SampleRate);
    const auto length = static_cast<std::size_t>(seconds * s.SampleRate);
    for (std::size_t f = start; f < start + length && f < s.Frames(); ++f) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(f) / s.SampleRate);
        for (std::size_t c = 0; c < channels; ++c) s.Samples[f * channels + c] = static_cast<float>(v);
    }
}

bool Near(double value, double truth, double tolerance)
{
    return std::abs(value - truth) <= truth * tolerance;
}

}  // namespace

int main()
{
    // Each sound the analysers get wrong is printed when this is set.
    const bool trace = std::getenv("ANALYSIS_BENCH_TRACE") != nullptr;
    // ---- tempo
    int tempoRight = 0, tempoOctave = 0, tempoThreeTwo = 0, tempoMissing = 0, tempoCount = 0, loopsAsLoops = 0;
    const int barChoices[] = {2, 4, 8};
    for (double bpm = 60; bpm <= 180; bpm += 7.5)
        for (int pattern = 0; pattern < 3; ++pattern)
            for (int kit = 0; kit < 2; ++kit) {
                const int bars = barChoices[(tempoCount + kit) % 3];
                const DecodedSound loop = DrumLoop(bpm, pattern, kit, bars);
                ++tempoCount;
                // As the program finds it: nothing stated, the sound asked.
                const SoundAnalysis a = CombineFacts(StatedFacts{}, NameFacts{}, loop);
                if (a.Type.Type == SoundType::Loop) ++loopsAsLoops;
                const std::optional<double> found =
                    a.Tempo.Source == FactSource::None ? std::nullopt : std::optional<double>(a.Tempo.Bpm);
                if (trace && !(found && Near(*found, bpm, 0.02)))
                    std::fprintf(stderr, "tempo %.1f pattern %d kit %d bars %d: found %.2f\n", bpm, pattern, kit, bars,
                                 found.value_or(0.0));
                if (!found) {
                    ++tempoMissing;
                } else if (Near(*found, bpm, 0.02)) {
                    ++tempoRight;
                } else if (Near(*found, bpm * 2, 0.02) || Near(*found, bpm / 2, 0.02)) {
                    ++tempoOctave;
                } else if (Near(*found, bpm * 1.5, 0.02) || Near(*found, bpm / 1.5, 0.02)) {
                    ++tempoThreeTwo;
                }
            }
    // An octave error (half or double the tempo) names the same pulse at
    // another level: counted apart, not as a miss; a 3:2 error is a miss.
    std::printf("tempo: %d generated drum loops, 60-180 BPM, 3 patterns, 2 kits, 2-8 bars\n", tempoCount);
    std::printf("  within 2%%: %.1f%% with the %d octave errors counted apart   goal >= 95%%;  exactly %.1f%%,"
                " 3:2 errors %d, none found %d, others %d\n",
                100.0 * (tempoRight + tempoOctave) / tempoCount, tempoOctave, 100.0 * tempoRight / tempoCount,
                tempoThreeTwo, tempoMissing, tempoCount - tempoRight - tempoOctave - tempoThreeTwo - tempoMissing);

    // ---- key
    int keyExact = 0, keyNear = 0, keyCount = 0;
    for (int tonic = 0; tonic < 12; ++tonic)
        for (bool minor : {false, true})
            for (bool chords : {true, false})
                for (int timbre = 0; timbre < 2; ++timbre) {
                    ++keyCount;
                    const std::optional<MusicalKey> key = DetectKey(TonalLoop(tonic, minor, chords, timbre));
                    if (!key) continue;
                    const bool exact = key->Tonic == tonic && key->Minor == minor;
                    // The relative key: A minor for C major, and back.
                    const bool relative =
                        key->Minor != minor && key->Tonic == (minor ? (tonic + 3) % 12 : (tonic + 9) % 12);
                    const bool fifth =
                        key->Minor == minor && (key->Tonic == (tonic + 7) % 12 || key->Tonic == (tonic + 5) % 12);
                    keyExact += exact;
                    keyNear += exact || relative || fifth;
                    if (trace && !exact)
                        std::fprintf(stderr, "key %s %s timbre %d: found %s\n", KeyText({tonic, minor}).c_str(),
                                     chords ? "chords" : "line", timbre, KeyText(*key).c_str());
                }
    std::printf("key: %d generated tonal loops, 24 keys, chords and lines, 2 timbres\n", keyCount);
    std::printf("  exact %.1f%%   goal >= 80%%;  exact, relative or a fifth %.1f%%   goal >= 92%%\n",
                100.0 * keyExact / keyCount, 100.0 * keyNear / keyCount);

    // ---- loudness: EBU Tech 3341 cases 1-5, stereo 1 kHz at 48 kHz
    struct Segment {
        double Dbfs, Seconds;
    };
    const std::vector<std::vector<Segment>> cases = {
        {{-23, 20}},
        {{-33, 20}},
        {{-36, 10}, {-23, 60}, {-36, 10}},
        {{-72, 10}, {-36, 10}, {-23, 20}, {-36, 10}, {-72, 10}},
        {{-26, 20.1}, {-20, 20.1}, {-26, 20.1}},
    };
    const double expected[] = {-23, -33, -23, -23, -23};
    double worstLu = 0;
    std::printf("loudness: EBU Tech 3341 cases 1-5\n ");
    for (std::size_t c = 0; c < cases.size(); ++c) {
        double total = 0;
        for (const Segment& seg : cases[c]) total += seg.Seconds;
        DecodedSound s = Silence(2, total, 48000);
        double at = 0;
        for (const Segment& seg : cases[c]) {
            AddSine(s, seg.Dbfs, at, seg.Seconds);
            at += seg.Seconds;
        }
        const LoudnessFacts facts = MeasureLoudness(s);
        const double lufs = facts.IntegratedLufs.value_or(-999);
        worstLu = std::max(worstLu, std::abs(lufs - expected[c]));
        std::printf(" %zu: %.2f LUFS", c + 1, lufs);
    }
    std::printf("\n  worst difference %.2f LU   goal <= 0.1 LU\n", worstLu);

    // ---- loop or one-shot
    std::printf("loop or one-shot: the generated drum loops as loops %.1f%%   goal >= 95%%\n",
                100.0 * loopsAsLoops / tempoCount);
    const std::filesystem::path kits = "/usr/share/hydrogen/data/drumkits";
    std::error_code ec;
    if (!std::filesystem::is_directory(kits, ec)) {
        std::printf("  hydrogen-drumkits is not installed (apt-get install hydrogen-drumkits): its one-shots not measured\n");
    } else {
        int shots = 0, asShots = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(kits, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".wav" && ext != ".flac") continue;
            DecodedSound s;
            if (!DecodeSoundFile(e.path().string(), s)) continue;
            ++shots;
            asShots += TypeFromSound(s) == SoundType::OneShot;
        }
        std::printf("  hydrogen-drumkits: %d one-shots, as one-shots %.1f%%   goal >= 95%%\n", shots,
                    shots ? 100.0 * asShots / shots : 0.0);
    }

    // ---- throughput: 2 s one-shots, one core
    bench::TempFolder folder("wavoria-analysis-bench-");
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        DecodedSound s = Silence(1, 2.0);
        Noise noise{static_cast<std::uint32_t>(i + 1)};
        AddHit(s, i % 2 ? Drum::Snare : Drum::Kick, 0.0, 1.0 + (i % 5) * 0.5, noise);
        AddNote(s, 40 + i % 30, 0.0, 2.0, i % 2, 0.1);
        const std::string path = folder.Path() + "/shot" + std::to_string(i) + ".wav";
        SF_INFO info{};
        info.samplerate = Rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) continue;
        sf_write_float(f, s.Samples.data(), static_cast<sf_count_t>(s.Samples.size()));
        sf_close(f);
        paths.push_back(path);
    }
    std::vector<double> runs, floors;
    std::vector<float> buffer;
    for (int r = 0; r < 3; ++r) {
        runs.push_back(bench::TimeSeconds([&] {
            for (const std::string& p : paths) {
                SoundAnalysis a;
                AnalyseFile(p, a);
            }
        }));
        floors.push_back(bench::TimeSeconds([&] {
            for (const std::string& p : paths) {
                SF_INFO info{};
                SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
                if (!f) continue;
                buffer.resize(static_cast<std::size_t>(info.frames * info.channels));
                sf_read_float(f, buffer.data(), static_cast<sf_count_t>(buffer.size()));
                sf_close(f);
            }
        }));
    }
    const double best = bench::Best(runs), floor = bench::Best(floors);
    std::printf("throughput: %zu one-shots of 2 s, one core\n", paths.size());
    std::printf("  AnalyseFile best %.0f files/s   goal >= 50 files/s;  floor (libsndfile decoding alone) %.0f files/s\n",
                best > 0 ? static_cast<double>(paths.size()) / best : 0.0,
                floor > 0 ? static_cast<double>(paths.size()) / floor : 0.0);
    return 0;
}
