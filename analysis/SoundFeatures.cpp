#include "analysis/SoundFeatures.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "analysis/SoundFacts.h"

namespace wavoria {

namespace {

// ---- What is measured, and how each measure becomes a byte
//
// The sound is mixed to mono (a channel copied into both sides measures as
// the channel alone), its DC taken away, scaled to full scale (so that a
// quieter copy measures alike but for its level) and measured in seconds and
// hertz, never in samples, so that one sound at 44.1 and at 48 kHz measures
// alike:
//
// - timbre: the mean over frames of the mel cepstrum c1..c12 (24 bands,
//   30 Hz to 16 kHz, in dB; c0, the level, is left to the loudness), and the
//   spread over frames of c1..c7, on a log scale (a cymbal's timbre changes
//   as it rings, a kick's hardly does);
// - spectral shape: the centroid (over the whole sound and over its first
//   30 ms, where a snare's crack and a kick's click are), the 85 % roll-off,
//   the flatness (noise against tone), the centroid's spread over the
//   frames, and the shares of the power under 150 Hz and over 5 kHz;
// - envelope: attack (from 20 dB to 3 dB under the peak), decay (from there
//   until it stays 20 dB under) and length (from the start until it stays
//   45 dB under), all in log seconds, from the level in 2 ms windows;
// - loudness: the RMS level of what sounds, dBFS;
// - pitch: how pitched the sound is (the mean confidence of aubio's YIN
//   pitch tracker) and, where it is, its pitch in semitones, both over the
//   first 8 frames that sound (the body of a hit, the note of a tone). A sound
//   with no confident frame has pitch 0, the lowest byte; its pitchedness
//   already keeps it from the pitched sounds.
//
// The spectral measures are means over 40 ms frames, 20 ms apart, weighed by
// each frame's energy: the spectrum of the sound as it is heard. (Weighed by
// amplitude they did as well on the drum kits named below, a little worse
// across kits; weighed alike, clearly worse: a long quiet tail then outweighs
// the hit. 20 and 80 ms frames did a little worse than 40.)
//
// Each measure is mapped linearly from its Low..High onto 0..255 x Weight and
// cut to that range; FeatureDistance sums the squared byte differences, so
// a measure's weight is in the width of its byte. Low..High spans, rounded,
// the 2nd to the 98th percentile of what similarity_bench's drum kits show
// (Debian's hydrogen-drumkits). The weights were chosen there by groups, not
// one by one: fitting each weight to those kits gained under 0.01 of the
// share of right neighbours, and would not carry to other libraries.
// - 1: the cepstrum c1..c8 (timbre at a glance), the centroids, flatness,
//   decay, length and pitchedness: each of these alone tells kicks from
//   hats, cymbals from hats or toms from kicks;
// - 0.5: the finer cepstrum c9..c12, the cepstral spreads, roll-off, the
//   low-power share and the pitch, which say again much of what the others
//   say; and the loudness, which tells one take of a sound from a quieter
//   one more than one kind of sound from another (1 dB moves its byte by 3);
// - 0.25: the attack (most drum attacks lie within the 2 ms it is measured
//   in), the centroid's spread and the high-power share.

enum Measure : std::size_t {
    Cepstrum1 = 0,             // .. Cepstrum1 + 11
    CepstrumSpread1 = 12,      // .. CepstrumSpread1 + 6
    Centroid = 19,
    EarlyCentroid,
    Rolloff,
    Flatness,
    CentroidSpread,
    LowShare,
    HighShare,
    Attack,
    Decay,
    Length,
    Level,
    Pitchedness,
    Pitch,
};
static_assert(Pitch + 1 == SoundFeatures::Size);

constexpr int MelBands = 24;
constexpr std::size_t Cepstra = 12, CepstraSpread = 7;
constexpr double MelLowHz = 30, MelHighHz = 16000;

struct Scale {
    double Low, High, Weight;
};

constexpr std::array<Scale, SoundFeatures::Size> Scales = [] {
    std::array<Scale, SoundFeatures::Size> s{};
    // The cepstrum in dB; each coefficient has its own range.
    const Scale cepstrum[Cepstra] = {{-65, 100, 1}, {-40, 50, 1}, {-15, 35, 1},  {-25, 20, 1},
                                     {-15, 20, 1},  {-20, 20, 1}, {-10, 15, 1},  {-20, 20, 1},
                                     {-15, 20, 0.5}, {-15, 10, 0.5}, {-15, 10, 0.5}, {-10, 10, 0.5}};
    for (std::size_t i = 0; i < Cepstra; ++i) s[Cepstrum1 + i] = cepstrum[i];
    // log10 of the spread in dB: 0.3 to 30 dB for c1 and c2, to 10 dB after.
    for (std::size_t i = 0; i < CepstraSpread; ++i) s[CepstrumSpread1 + i] = {-0.5, i < 2 ? 1.5 : 1.0, 0.5};
    s[Centroid] = {5.64, 13.55, 1};       // log2 Hz: 50 Hz to 12 kHz
    s[EarlyCentroid] = {5.64, 13.55, 1};  // the same
    s[Rolloff] = {6, 14, 0.5};            // log2 Hz: 64 Hz to 16 kHz
    s[Flatness] = {-75, -5, 1};           // dB
    s[CentroidSpread] = {-2, 0.25, 0.25}; // log10 octaves
    s[LowShare] = {-55, 0, 0.5};          // dB of the whole
    s[HighShare] = {-75, 0, 0.25};        // dB of the whole
    s[Attack] = {-2.7, -0.7, 0.25};       // log10 s: 2 to 200 ms
    s[Decay] = {-2, 0.5, 1};              // log10 s: 10 ms to 3 s
    s[Length] = {-1.1, 1, 1};             // log10 s: 80 ms to 10 s
    s[Level] = {-48, 0, 0.5};             // dBFS
    s[Pitchedness] = {0.25, 1, 1};        // the tracker's confidence; noise gives some 0.1-0.3
    s[Pitch] = {24, 108, 0.5};            // MIDI notes C1 to C8
    return s;
}();

std::uint8_t ToByte(double value, const Scale& scale)
{
    double t = (value - scale.Low) / (scale.High - scale.Low);
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    return static_cast<std::uint8_t>(std::lround(255.0 * scale.Weight * t));
}

using Measures = std::array<double, SoundFeatures::Size>;

struct Free {
    void operator()(aubio_fft_t* p) const { del_aubio_fft(p); }
    void operator()(aubio_pitch_t* p) const { del_aubio_pitch(p); }
    void operator()(fvec_t* p) const { del_fvec(p); }
};

constexpr double Tiny = 1e-30;

double Db(double power)
{
    return 10.0 * std::log10(std::max(power, Tiny));
}

double HzToMel(double hz)
{
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

double MelToHz(double mel)
{
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

// The sound in one channel, at full scale.
struct Mono {
    std::vector<float> Samples;
    double Peak = 0;  // what they were scaled by
};

// The channels averaged into one, what is not a number taken as silence and
// what lies far beyond full scale cut to 16 (the float spectra of a stray
// 1e30 would overflow), the mean (DC) taken away (a constant is no sound),
// then scaled to a peak of 1, so that a quieter copy measures alike. Peak 0
// for silence.
Mono MonoMix(const DecodedSound& sound)
{
    const std::size_t frames = sound.Frames();
    const auto channels = static_cast<std::size_t>(sound.Channels);
    Mono mono;
    mono.Samples.resize(frames);
    double total = 0, low = 0, high = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = sound.Samples.data() + f * channels;
        double sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            if (std::isfinite(frame[c])) sum += std::clamp(frame[c], -16.0f, 16.0f);
        const double m = sum / static_cast<double>(channels);
        mono.Samples[f] = static_cast<float>(m);
        total += m;
        low = std::min(low, m);
        high = std::max(high, m);
    }
    const double mean = frames ? total / static_cast<double>(frames) : 0.0;
    mono.Peak = std::max(high - mean, mean - low);
    // Nothing louder than 90 dB under full scale, a 16-bit file's last bit:
    // silence.
    if (!(mono.Peak > 3.2e-5)) {
        mono.Peak = 0;
        return mono;
    }
    const double scale = 1.0 / mono.Peak;
    for (float& v : mono.Samples) v = static_cast<float>((v - mean) * scale);
    return mono;
}

// The mean power of each run of window samples (the last run counted as
// if filled out with silence).
std::vector<double> PowerEnvelope(const std::vector<float>& mono, std::size_t window)
{
    std::vector<double> levels;
    levels.reserve(mono.size() / window + 1);
    for (std::size_t start = 0; start < mono.size(); start += window) {
        const std::size_t end = std::min(mono.size(), start + window);
        double sum = 0;
        for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(mono[i]) * mono[i];
        levels.push_back(sum / static_cast<double>(window));
    }
    return levels;
}

// A triangular band of the mel filter bank: its first bin and its weights.
// A band above the Nyquist frequency has none.
struct Band {
    std::size_t First = 0;
    std::vector<double> Weights;
};

std::vector<Band> MelFilters(std::size_t n, double rate)
{
    std::vector<Band> bands(MelBands);
    const double lo = HzToMel(MelLowHz), hi = HzToMel(MelHighHz);
    const double binHz = rate / static_cast<double>(n);
    const std::size_t bins = n / 2 + 1;
    for (int b = 0; b < MelBands; ++b) {
        const double left = MelToHz(lo + (hi - lo) * b / (MelBands + 1));
        const double centre = MelToHz(lo + (hi - lo) * (b + 1) / (MelBands + 1));
        const double right = MelToHz(lo + (hi - lo) * (b + 2) / (MelBands + 1));
        Band& band = bands[static_cast<std::size_t>(b)];
        band.First = std::min(bins, static_cast<std::size_t>(std::ceil(left / binHz)));
        for (std::size_t k = band.First; k < bins && static_cast<double>(k) * binHz < right; ++k) {
            const double f = static_cast<double>(k) * binHz;
            band.Weights.push_back(f < centre ? (f - left) / (centre - left) : (right - f) / (right - centre));
        }
    }
    return bands;
}

// The geometric mean of count powers over their arithmetic mean, in dB, each
// power raised by floor first (a bin of nothing is not minus infinity dB).
// The logarithm is taken of products of 16 powers at a time, kept apart in
// mantissa and exponent, not of each: a log per bin took a tenth of the
// features' time. Each power over the mean lies within 1e-12..count, so
// that 16 of them neither overflow nor underflow.
double FlatnessDb(const double* power, std::size_t count, double floor)
{
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += power[i];
    if (!(sum > 0)) return 0;  // no power but the floor: as flat as can be
    const double mean = sum / static_cast<double>(count), scale = 1.0 / mean;
    double logSum = 0;
    for (std::size_t i = 0; i < count; i += 16) {
        double product = 1;
        for (std::size_t j = i; j < std::min(count, i + 16); ++j) product *= (power[j] + floor) * scale;
        int exponent = 0;
        const double mantissa = std::frexp(product, &exponent);
        logSum += std::log(mantissa) + exponent * std::numbers::ln2;
    }
    return 10.0 * (logSum / static_cast<double>(count)) / std::numbers::ln10;
}

// Whether aubio's FFT takes sizes other than powers of two: it does when
// built with FFTW, as Debian's is; built with its own FFT it refuses them,
// saying so on the standard error once, here.
bool AnyFftSize()
{
    static const bool any = [] {
        aubio_fft_t* fft = new_aubio_fft(1764);  // 40 ms at 44.1 kHz
        if (!fft) return false;
        del_aubio_fft(fft);
        return true;
    }();
    return any;
}

// Weighted means and spreads.
struct Moments {
    double Sum = 0, SumSquares = 0;
    void Add(double v, double w)
    {
        Sum += w * v;
        SumSquares += w * v * v;
    }
    double Mean(double weight) const { return Sum / weight; }
    double Spread(double weight) const
    {
        const double m = Mean(weight);
        return std::sqrt(std::max(0.0, SumSquares / weight - m * m));
    }
};

// The measures of a sound; false for silence, for a sound the analysers do
// not take, at a stop, and when aubio refuses the frame size.
bool MeasureSound(const DecodedSound& sound, const std::stop_token& stop, Measures& m)
{
    if (!Analysable(sound) || sound.Frames() == 0) return false;
    const double rate = sound.SampleRate;
    const Mono mix = MonoMix(sound);
    if (!(mix.Peak > 0)) return false;
    const std::vector<float>& mono = mix.Samples;

    // ---- the envelope, in 2 ms windows
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(0.002 * rate)));
    const double windowSeconds = static_cast<double>(window) / rate;
    const std::vector<double> env = PowerEnvelope(mono, window);
    const auto loudest = static_cast<std::size_t>(std::max_element(env.begin(), env.end()) - env.begin());
    const double top = env[loudest];
    if (!(top > 0)) return false;
    auto firstAbove = [&](double db) {  // at or before the loudest
        const double limit = top * std::pow(10.0, db / 10.0);
        std::size_t i = 0;
        while (i < loudest && env[i] < limit) ++i;
        return i;
    };
    auto lastAbove = [&](double db) {  // at or after the loudest
        const double limit = top * std::pow(10.0, db / 10.0);
        std::size_t i = env.size() - 1;
        while (i > loudest && env[i] < limit) --i;
        return i;
    };
    const std::size_t start = firstAbove(-20), end = lastAbove(-45);
    auto logSeconds = [&](std::size_t from, std::size_t to) {
        return std::log10(static_cast<double>(to - from + 1) * windowSeconds);
    };
    // The decay runs from the attack's end, not from the loudest window: a
    // held sound's loudest 2 ms lie anywhere in it.
    const std::size_t attackEnd = firstAbove(-3);
    m[Attack] = logSeconds(start, attackEnd);
    m[Decay] = logSeconds(attackEnd, lastAbove(-20));
    m[Length] = logSeconds(start, end);
    {
        // The level of what sounds: the windows within 20 dB of the loudest.
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = start; i <= end; ++i)
            if (env[i] >= top * 0.01) {
                sum += env[i];
                ++count;
            }
        m[Level] = Db(sum / static_cast<double>(count)) + 20 * std::log10(mix.Peak);
    }
    if (stop.stop_requested()) return false;

    // ---- the frames: 40 ms (length samples) under a Hann window, filled
    // out with silence to n, the power of two at or above, for the FFT: at
    // every rate a frame holds the same time and its spectrum the same
    // resolution. They overlap by half over what sounds; a long
    // sound's frames spread over it, at most MaxFrames of them.
    const auto length = 2 * std::max<std::size_t>(8, static_cast<std::size_t>(std::lround(0.02 * rate)));  // even
    std::size_t n = 16;
    while (n < length) n *= 2;
    const std::size_t bins = n / 2 + 1;
    const double binHz = rate / static_cast<double>(n);
    constexpr std::size_t MaxFrames = 200;
    const std::size_t first = start * window, last = std::min(mono.size(), (end + 1) * window);
    const std::size_t hop = std::max(length / 2, (last - first) / MaxFrames);

    // YIN by FFT ("yinfast"): aubio 0.4.9's yinfft, its default, reports a
    // confidence of 0 for every pitch under 1300 Hz. It takes a frame's
    // samples as they are, without the window (silence added would read as
    // less periodic), length of them where aubio's FFT takes any size, else
    // n; one call each (hop = its buffer), so that frames need not be
    // adjacent.
    const auto un = static_cast<uint_t>(n);
    const std::size_t pitchLength = AnyFftSize() ? length : n;
    const auto up = static_cast<uint_t>(pitchLength);
    // Made once per thread and size: aubio plans its FFTs under a lock of
    // its own, and a library of short sounds spent more time there, each
    // worker waiting for the others, than in the features themselves.
    struct Tools {
        uint_t Size = 0, PitchSize = 0, Rate = 0;
        std::unique_ptr<aubio_fft_t, Free> Fft;
        std::unique_ptr<aubio_pitch_t, Free> Pitch;
        std::unique_ptr<fvec_t, Free> Windowed, Plain, PitchOut, Spectrum;
    };
    thread_local Tools tools;
    const auto rateValue = static_cast<uint_t>(sound.SampleRate);
    if (!tools.Fft || tools.Size != un || tools.PitchSize != up || tools.Rate != rateValue) {
        tools = Tools{};
        tools.Fft.reset(new_aubio_fft(un));
        tools.Pitch.reset(new_aubio_pitch("yinfast", up, up, rateValue));
        tools.Windowed.reset(new_fvec(un));
        tools.Plain.reset(new_fvec(up));
        tools.PitchOut.reset(new_fvec(1));
        tools.Spectrum.reset(new_fvec(un));
        if (!tools.Fft || !tools.Pitch || !tools.Windowed || !tools.Plain || !tools.PitchOut || !tools.Spectrum) {
            tools = Tools{};
            return false;
        }
        aubio_pitch_set_unit(tools.Pitch.get(), "Hz");
        tools.Size = un;
        tools.PitchSize = up;
        tools.Rate = rateValue;
    }
    const auto& fft = tools.Fft;
    const auto& pitch = tools.Pitch;
    const auto& windowed = tools.Windowed;
    const auto& plain = tools.Plain;
    const auto& pitchOut = tools.PitchOut;
    const auto& spectrum = tools.Spectrum;

    std::vector<float> hann(length);
    for (std::size_t i = 0; i < length; ++i)
        hann[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                          static_cast<double>(length)));
    const std::vector<Band> mel = MelFilters(n, rate);
    // The DCT-II of the band levels (orthonormal), from c1.
    std::array<std::array<double, MelBands>, Cepstra> dct{};
    for (std::size_t c = 0; c < Cepstra; ++c)
        for (std::size_t b = 0; b < MelBands; ++b)
            dct[c][b] = std::sqrt(2.0 / MelBands) *
                        std::cos(std::numbers::pi * static_cast<double>(c + 1) * (static_cast<double>(b) + 0.5) / MelBands);
    // The spectrum is taken from 20 Hz (under it, DC and rumble) to 20 kHz
    // (over it, only what a high rate adds); the flatness to 16 kHz.
    const std::size_t lowBin = std::max<std::size_t>(1, static_cast<std::size_t>(20 / binHz));
    const std::size_t highBin = std::min(bins - 1, static_cast<std::size_t>(20000 / binHz));
    const std::size_t flatBin = std::min(highBin, static_cast<std::size_t>(MelHighHz / binHz));
    const double earlyEnd = static_cast<double>(first) + 0.03 * rate;

    std::vector<std::size_t> starts;
    std::vector<double> energies;
    double loudestFrame = 0;
    for (std::size_t at = first; at < last; at += hop) {
        // The frame's energy from the envelope's windows that it covers.
        double e = 0;
        for (std::size_t i = at / window; i < env.size() && i * window < at + length; ++i) e += env[i];
        starts.push_back(at);
        energies.push_back(e);
        loudestFrame = std::max(loudestFrame, e);
    }

    std::array<Moments, Cepstra> cepstrum{};
    Moments centroid;
    double weights = 0, earlyWeights = 0, early = 0, rolloff = 0, flatness = 0, low = 0, high = 0;
    double confidence = 0, pitchSum = 0, pitchWeights = 0, pitchWeightsAll = 0;
    std::size_t pitched = 0;
    constexpr std::size_t MaxPitchFrames = 8;
    std::vector<double> power(bins);
    for (std::size_t f = 0; f < starts.size(); ++f) {
        if (f % 16 == 15 && stop.stop_requested()) return false;
        // Frames 50 dB under the loudest add nothing but noise.
        if (!(energies[f] > loudestFrame * 1e-5)) continue;
        const std::size_t at = starts[f];
        const std::size_t inside = std::min(length, mono.size() - at);  // the rest is silence
        const bool trackPitch = pitched < MaxPitchFrames;
        for (std::size_t i = 0; i < inside; ++i) windowed->data[i] = mono[at + i] * hann[i];
        std::fill(windowed->data + inside, windowed->data + n, 0.0f);
        if (trackPitch) {
            const std::size_t held = std::min(pitchLength, mono.size() - at);
            std::copy(mono.begin() + static_cast<std::ptrdiff_t>(at), mono.begin() + static_cast<std::ptrdiff_t>(at + held),
                      plain->data);
            std::fill(plain->data + held, plain->data + pitchLength, 0.0f);
        }
        // The real parts of bins 0..n/2, then the imaginary parts of bins
        // n/2-1..1 (no phases: their arc tangents would take a third of
        // the time).
        aubio_fft_do_complex(fft.get(), windowed.get(), spectrum.get());
        const smpl_t* c = spectrum->data;
        power[0] = static_cast<double>(c[0]) * c[0];
        for (std::size_t k = 1; k < bins - 1; ++k)
            power[k] = static_cast<double>(c[k]) * c[k] + static_cast<double>(c[n - k]) * c[n - k];
        power[bins - 1] = static_cast<double>(c[n / 2]) * c[n / 2];
        double total = 0, moment = 0, lowPower = 0, highPower = 0;
        for (std::size_t k = lowBin; k <= highBin; ++k) {
            const double p = power[k];
            const double hz = static_cast<double>(k) * binHz;
            total += p;
            moment += p * hz;
            if (hz < 150) lowPower += p;
            if (hz > 5000) highPower += p;
        }
        if (!(total > 0)) continue;
        const double w = energies[f];
        const double centre = std::log2(std::max(moment / total, 20.0));
        centroid.Add(centre, w);
        weights += w;
        if (static_cast<double>(at) < earlyEnd) {
            early += w * centre;
            earlyWeights += w;
        }
        double below = 0;
        std::size_t k = lowBin;
        for (; k < highBin; ++k) {
            below += power[k];
            if (below >= 0.85 * total) break;
        }
        rolloff += w * std::log2(std::max(static_cast<double>(k) * binHz, 20.0));
        flatness += w * FlatnessDb(power.data() + lowBin, flatBin - lowBin + 1, total * 1e-12);
        low += w * Db(lowPower / total);
        high += w * Db(highPower / total);

        std::array<double, MelBands> bands{};
        double loudestBand = 0;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            for (std::size_t j = 0; j < mel[b].Weights.size(); ++j)
                bands[b] += mel[b].Weights[j] * power[mel[b].First + j];
            loudestBand = std::max(loudestBand, bands[b]);
        }
        // A band 80 dB under the loudest, or above the Nyquist frequency,
        // counts as that floor: the cepstrum keeps the spectrum's shape
        // whatever the level.
        for (double& b : bands) b = Db(std::max(b, loudestBand * 1e-8));
        for (std::size_t i = 0; i < Cepstra; ++i) {
            double v = 0;
            for (std::size_t b = 0; b < bands.size(); ++b) v += dct[i][b] * bands[b];
            cepstrum[i].Add(v, w);
        }

        if (!trackPitch) continue;
        ++pitched;
        aubio_pitch_do(pitch.get(), plain.get(), pitchOut.get());
        const double sure = std::clamp(static_cast<double>(aubio_pitch_get_confidence(pitch.get())), 0.0, 1.0);
        const double hz = pitchOut->data[0];
        confidence += w * sure;
        pitchWeightsAll += w;
        if (sure >= 0.5 && hz > 20 && hz < 8000) {
            pitchSum += w * sure * (69 + 12 * std::log2(hz / 440.0));
            pitchWeights += w * sure;
        }
    }
    if (!(weights > 0)) return false;  // nothing between 20 Hz and 20 kHz
    for (std::size_t i = 0; i < Cepstra; ++i) m[Cepstrum1 + i] = cepstrum[i].Mean(weights);
    for (std::size_t i = 0; i < CepstraSpread; ++i)
        m[CepstrumSpread1 + i] = std::log10(std::max(cepstrum[i].Spread(weights), 0.01));
    m[Centroid] = centroid.Mean(weights);
    m[EarlyCentroid] = earlyWeights > 0 ? early / earlyWeights : m[Centroid];
    m[Rolloff] = rolloff / weights;
    m[Flatness] = flatness / weights;
    m[CentroidSpread] = std::log10(std::max(centroid.Spread(weights), 0.01));
    m[LowShare] = low / weights;
    m[HighShare] = high / weights;
    m[Pitchedness] = confidence / pitchWeightsAll;
    m[Pitch] = pitchWeights > 0 ? pitchSum / pitchWeights : 0.0;
    return !stop.stop_requested();
}

}  // namespace

SoundFeatures FeaturesOf(const DecodedSound& sound, std::stop_token stop)
{
    SoundFeatures features;
    if (sound.Samples.empty() || stop.stop_requested()) return features;
    Measures m{};
    try {
        if (!MeasureSound(sound, stop, m)) return features;
    } catch (...) {
        return features;  // out of memory
    }
    for (std::size_t i = 0; i < SoundFeatures::Size; ++i) features.Values[i] = ToByte(m[i], Scales[i]);
    features.Known = true;
    return features;
}

}  // namespace wavoria
