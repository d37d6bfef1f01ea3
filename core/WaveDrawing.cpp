#include "core/WaveDrawing.h"

#include <algorithm>
#include <limits>

#include "core/Rounding.h"

namespace wavoria {

namespace {

constexpr DrawRect PictureRect{0, 0, 200, 38};

int AddClamped(int a, std::int32_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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

void DrawMono(IDrawSurface& surface, const double* samples, std::int32_t count, const DrawRect& rect)
{
    RedPen pen(surface);
    DrawChannel(surface, samples, count, rect);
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
    const auto channels = SplitStereo(data);
    const int c = (rect.Bottom - rect.Top) / 2;
    const DrawRect upper{rect.Left, rect.Top, rect.Right, rect.Bottom - c};
    const DrawRect lower{rect.Left, rect.Top + c, rect.Right, rect.Bottom};
    RedPen pen(surface);
    if (!channels) return;  // both channels count as empty
    const auto n = static_cast<std::int32_t>(channels->First.size());
    DrawChannel(surface, channels->First.data(), n, upper);
    DrawChannel(surface, channels->Second.data(), n, lower);
}

void DrawChannel(IDrawSurface& surface, const double* s, std::int32_t n, const DrawRect& rect)
{
    if (!s || n <= 0) return;
    const double half = (rect.Bottom - rect.Top) * 0.5;
    const double step = static_cast<double>(rect.Right - rect.Left) / n;

    std::vector<int> y(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) y[i] = AddClamped(rect.Top, RoundHalfAway(half - half * s[i]));
    const int mid = AddClamped(rect.Top, RoundHalfAway(half));

    surface.MoveTo(0, mid);
    std::int32_t i = 0;
    while (i < n - 1) {
        const int xi = RoundHalfAway(i * step);
        const int xn = RoundHalfAway((i + 1) * step);
        if (xn != xi) {
            surface.LineTo(xi, y[i]);
            ++i;
            continue;
        }
        // Several values share this column: keep its lowest point at or below
        // the zero line and its highest point above it.
        std::optional<int> lowest, highest;
        auto put = [&](int v) {
            if (v >= mid) {
                if (!lowest || v > *lowest) lowest = v;
            } else {
                if (!highest || v < *highest) highest = v;
            }
        };
        put(y[i]);
        std::int32_t j = i + 1;
        while (j < n - 2) {
            put(y[j]);
            ++j;
            if (RoundHalfAway(j * step) != xi) break;
        }
        if (lowest) surface.LineTo(xi, *lowest);
        if (highest) surface.LineTo(xi, *highest);
        i = j;
    }
    surface.LineTo(RoundHalfAway((n - 1) * step), y[n - 1]);
}

}  // namespace wavoria
