#include "core/WaveDrawing.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "core/Rounding.h"

namespace wavoria {

namespace {

constexpr DrawRect PictureRect{0, 0, 200, 38};

int AddClamped(int a, std::int32_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Selects the red 1-pixel pen for its lifetime and puts the previous one back.
class RedPen {
public:
    explicit RedPen(IDrawSurface& surface) : surface_(surface), previous_(surface.SelectPen(Pen{1, WaveRed})) {}
    ~RedPen() { surface_.SelectPen(previous_); }
    RedPen(const RedPen&) = delete;
    RedPen& operator=(const RedPen&) = delete;

private:
    IDrawSurface& surface_;
    Pen previous_;
};

// The first index after i whose column R(k * step) is not xi, or n. Columns
// never go back as k grows, so a guess from the division is corrected by
// looking at its neighbours with the very rounding the drawing uses.
std::int32_t NextColumnStart(std::int32_t i, int xi, std::int32_t n, double step)
{
    auto column = [step](std::int32_t k) { return RoundHalfAway(k * step); };
    std::int32_t k = i + 1;
    if (step > 0) {
        const double guess = (xi + 0.5) / step;
        if (guess > k) k = guess < n ? static_cast<std::int32_t>(guess) : n;
        while (k > i + 1 && column(k - 1) != xi) --k;
    }
    while (k < n && column(k) == xi) ++k;
    return k;
}

// DrawChannel over every Stride-th value of s, so interleaved channels are
// drawn where they lie, each value taken as the double value * scale: 1 for
// doubles, what makes integer samples the library's doubles for them.
template <int Stride, typename T>
void DrawChannelStrided(IDrawSurface& surface, const T* s, std::int32_t n, double scale, const DrawRect& rect)
{
    if (!s || n <= 0) return;
    const double half = (rect.Bottom - rect.Top) * 0.5;
    const double step = static_cast<double>(rect.Right - rect.Left) / n;
    // A value's offset below the top before rounding; NaN rounds to 0 anyway.
    auto offset = [&](std::int32_t i) {
        const double v = half - half * (static_cast<double>(s[i * Stride]) * scale);
        return v == v ? v : 0.0;
    };
    auto toY = [&](double v) { return AddClamped(rect.Top, RoundHalfAway(v)); };
    const int mid = toY(half);

    surface.MoveTo(0, mid);
    std::int32_t i = 0;
    while (i < n - 1) {
        const int xi = RoundHalfAway(i * step);
        const int xn = RoundHalfAway((i + 1) * step);
        if (xn != xi) {
            surface.LineTo(xi, toY(offset(i)));
            ++i;
            continue;
        }
        // Several values share this column: the scan takes them up to the
        // first one of another column, but stops before index n - 2.
        const std::int32_t end = std::max(i + 1, std::min(NextColumnStart(i, xi, n, step), n - 2));
        // Rounding keeps order, so the column's lowest point at or below the
        // zero line is its largest y and its highest point above the line
        // its smallest y: a plain min/max over the samples (y falls as the
        // sample rises), without a branch per value. Scaling keeps order
        // too, so integers are compared as they are.
        T lo, hi;
        if constexpr (std::is_floating_point_v<T>) {
            // NaN counts as 1.0, whose offset 0 is what NaN rounds to.
            auto sample = [&](std::int32_t k) {
                const T v = s[k * Stride];
                return v == v ? v : T{1};
            };
            T lo0 = sample(i), hi0 = lo0, lo1 = lo0, hi1 = lo0;
            std::int32_t j = i + 1;
            for (; j + 1 < end; j += 2) {  // two chains, so the loop is not one long dependency
                const T a = sample(j), b = sample(j + 1);
                lo0 = std::min(lo0, a);
                hi0 = std::max(hi0, a);
                lo1 = std::min(lo1, b);
                hi1 = std::max(hi1, b);
            }
            if (j < end) {
                lo0 = std::min(lo0, sample(j));
                hi0 = std::max(hi0, sample(j));
            }
            lo = std::min(lo0, lo1);
            hi = std::max(hi0, hi1);
        } else {
            lo = hi = s[i * Stride];
            for (std::int32_t j = i + 1; j < end; ++j) {
                lo = std::min(lo, s[j * Stride]);
                hi = std::max(hi, s[j * Stride]);
            }
        }
        double least = half - half * (static_cast<double>(hi) * scale);
        double most = half - half * (static_cast<double>(lo) * scale);
        if (half < 0) std::swap(least, most);  // an upside-down rectangle
        const int lowest = toY(most), highest = toY(least);
        if (lowest >= mid) surface.LineTo(xi, lowest);
        if (highest < mid) surface.LineTo(xi, highest);
        i = end;
    }
    surface.LineTo(RoundHalfAway((n - 1) * step), toY(offset(n - 1)));
}

// Mono, or stereo in two halves, of count interleaved values at s.
template <typename T>
void DrawChannels(IDrawSurface& surface, const T* s, std::int32_t count, std::int32_t channels, double scale,
                  const DrawRect& rect)
{
    RedPen pen(surface);
    if (channels == 1) {
        DrawChannelStrided<1>(surface, s, count, scale, rect);
        return;
    }
    if (!s || count == 0 || count % 2 != 0) return;
    const int c = (rect.Bottom - rect.Top) / 2;
    const DrawRect upper{rect.Left, rect.Top, rect.Right, rect.Bottom - c};
    const DrawRect lower{rect.Left, rect.Top + c, rect.Right, rect.Bottom};
    DrawChannelStrided<2>(surface, s, count / 2, scale, upper);
    DrawChannelStrided<2>(surface, s + 1, count / 2, scale, lower);
}

}  // namespace

int DrawWave(IDrawSurface& surface, const AudioData& data, std::int32_t channels)
{
    if (data.SampleCount == 0) return 0;
    if (channels > 2) {
        surface.DrawText(10, 1, "to much channels");
    } else if (channels == 1) {
        DrawMono(surface, data.Samples.data(), data.SampleCount, PictureRect);
    } else if (channels == 2) {
        DrawStereo(data, surface, PictureRect);
    }
    return 1;
}

int DrawWave(IDrawSurface& surface, const WaveSamples& samples, std::int32_t channels)
{
    if (samples.SampleCount == 0) return 0;
    if (channels > 2) {
        surface.DrawText(10, 1, "to much channels");
    } else if (channels == 1 || channels == 2) {
        switch (samples.Type) {
            case WaveSamples::Kind::Doubles:
                DrawChannels(surface, samples.Doubles.empty() ? nullptr : samples.Doubles.data(), samples.SampleCount,
                             channels, 1.0, PictureRect);
                break;
            case WaveSamples::Kind::Ints:
                DrawChannels(surface, samples.Ints.empty() ? nullptr : samples.Ints.data(), samples.SampleCount,
                             channels, WaveSamples::IntScale, PictureRect);
                break;
            case WaveSamples::Kind::Shorts:
                DrawChannels(surface, samples.Shorts.empty() ? nullptr : samples.Shorts.data(), samples.SampleCount,
                             channels, WaveSamples::ShortScale, PictureRect);
                break;
        }
    }
    return 1;
}

void DrawMono(IDrawSurface& surface, const double* samples, std::int32_t count, const DrawRect& rect)
{
    DrawChannels(surface, samples, count, 1, 1.0, rect);
}

std::optional<StereoChannels> SplitStereo(const AudioData& data)
{
    if (data.Samples.empty() || data.SampleCount == 0 || data.SampleCount % 2 != 0) return std::nullopt;
    const std::size_t frames = static_cast<std::size_t>(data.SampleCount) / 2;
    StereoChannels ch;
    ch.First.resize(frames);
    ch.Second.resize(frames);
    const double* s = data.Samples.data();
    for (std::size_t i = 0; i < frames; ++i) {
        ch.First[i] = s[2 * i];
        ch.Second[i] = s[2 * i + 1];
    }
    return ch;
}

void DrawStereo(const AudioData& data, IDrawSurface& surface, const DrawRect& rect)
{
    // What SplitStereo would give, read in place: no copies of the channels.
    DrawChannels(surface, data.Samples.empty() ? nullptr : data.Samples.data(), data.SampleCount, 2, 1.0, rect);
}

void DrawChannel(IDrawSurface& surface, const double* s, std::int32_t n, const DrawRect& rect)
{
    DrawChannelStrided<1>(surface, s, n, 1.0, rect);
}

}  // namespace wavoria
