#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/RecordingSurface.h"
#include "core/WaveDrawing.h"

namespace wavoria {
namespace {

using Calls = std::vector<std::string>;

const std::string RedPen = "pen 1 255 0 0";
const std::string BlackPen = "pen 1 0 0 0";  // what a fresh RecordingSurface holds

constexpr DrawRect Picture{0, 0, 200, 38};

AudioData MakeData(std::vector<double> samples)
{
    AudioData d;
    d.SampleCount = static_cast<std::int32_t>(samples.size());
    d.Samples = std::move(samples);
    return d;
}

// The value that a 38-pixel-high channel (half 19) draws at row y.
double ValueForRow(int y)
{
    return (19 - y) / 19.0;
}

Calls Wrapped(Calls inner)
{
    inner.insert(inner.begin(), RedPen);
    inner.push_back(BlackPen);
    return inner;
}

Calls OnlyLines(const Calls& calls)
{
    Calls out;
    for (const auto& c : calls)
        if (c.rfind("pen ", 0) != 0) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------------------
// Mono pictures, call by call

TEST(WaveDrawingMono, DrawsThePolylineCallByCall)
{
    struct Case {
        const char* Name;
        std::vector<double> Samples;
        Calls Expected;  // between selecting the red pen and restoring the old one
    };
    const Case cases[] = {
        {"one zero value", {0.0}, {"move 0 19", "line 0 19"}},
        {"full scale up and down", {1.0, -1.0}, {"move 0 19", "line 0 0", "line 100 38"}},
        // 9.5 and 28.5 round away from zero; step 40.
        {"five levels",
         {1.0, 0.5, 0.0, -0.5, -1.0},
         {"move 0 19", "line 0 0", "line 40 10", "line 80 19", "line 120 29", "line 160 38"}},
        // Outside -1..1 lands outside the picture: 19 - 28.5 = -9.5 rounds to -10.
        {"beyond full scale", {1.5, -1.5}, {"move 0 19", "line 0 -10", "line 100 48"}},
        // step 66.67: the columns are 0, 67 and 133, the last value is not at 200.
        {"three values", {0.0, 1.0, 0.0}, {"move 0 19", "line 0 19", "line 67 0", "line 133 19"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingSurface surface;
        DrawMono(surface, c.Samples.data(), static_cast<std::int32_t>(c.Samples.size()), Picture);
        EXPECT_EQ(surface.Calls, Wrapped(c.Expected));

        RecordingSurface viaWave;
        EXPECT_EQ(DrawWave(viaWave, MakeData(c.Samples), 1), 1);
        EXPECT_EQ(viaWave.Calls, surface.Calls);
    }
}

// 400 values in 200 columns: column 0 holds value 0, column k (1..199) the
// values 2k-1 and 2k, and value 399 ends at x 200. A column with values on
// both sides of the zero line becomes a stroke down to its lowest and up to
// its highest point, whatever order the values came in; a column on one side
// gives a single point. The column scan stops before the last two values, so
// in column 199 the values 397 and 398 are drawn one after the other.
TEST(WaveDrawingMono, FourHundredValuesMakeOneStrokePerColumn)
{
    std::vector<int> rows(400);
    Calls expected{"move 0 19"};
    rows[0] = 5;
    expected.push_back("line 0 5");
    for (int k = 1; k <= 198; ++k) {
        int& a = rows[2 * k - 1];
        int& b = rows[2 * k];
        const std::string x = std::to_string(k);
        switch (k % 4) {
            case 1:  // above, then below
                a = 3, b = 30;
                expected.insert(expected.end(), {"line " + x + " 30", "line " + x + " 3"});
                break;
            case 3:  // below, then above
                a = 35, b = 8;
                expected.insert(expected.end(), {"line " + x + " 35", "line " + x + " 8"});
                break;
            case 0:
                if (k == 100) {  // a value on the zero line counts as below it
                    a = 19, b = 4;
                    expected.insert(expected.end(), {"line " + x + " 19", "line " + x + " 4"});
                } else {  // both below the zero line: the lower one
                    a = 25, b = 33;
                    expected.push_back("line " + x + " 33");
                }
                break;
            case 2:  // both above: the higher one
                a = 12, b = 4;
                expected.push_back("line " + x + " 4");
                break;
        }
    }
    rows[397] = 3;
    rows[398] = 30;
    rows[399] = 38;
    expected.insert(expected.end(), {"line 199 3", "line 199 30", "line 200 38"});

    std::vector<double> samples;
    for (int y : rows) samples.push_back(ValueForRow(y));
    RecordingSurface surface;
    DrawMono(surface, samples.data(), 400, Picture);
    EXPECT_EQ(surface.Calls, Wrapped(expected));
}

// More than two values per column: the extremes of each side are kept.
// The column walk spelled out value by value, as plainly as it can be
// written; the drawing code takes short cuts and must still match it.
std::vector<std::string> LiteralChannelCalls(const std::vector<double>& s, const DrawRect& r)
{
    RecordingSurface out;
    const auto n = static_cast<std::int32_t>(s.size());
    auto R = [](double x) -> long long {
        if (std::isnan(x)) return 0;
        return x > 0 ? static_cast<long long>(std::trunc(x + 0.5))
                     : (x < 0 ? static_cast<long long>(std::trunc(x - 0.5)) : 0);
    };
    const double half = (r.Bottom - r.Top) * 0.5;
    const double step = static_cast<double>(r.Right - r.Left) / n;
    std::vector<long long> y(s.size());
    for (std::int32_t i = 0; i < n; ++i) y[i] = r.Top + R(half - half * s[i]);
    const long long mid = r.Top + R(half);
    out.MoveTo(0, static_cast<int>(mid));
    std::int32_t i = 0;
    while (i < n - 1) {
        const long long xi = R(i * step), xn = R((i + 1) * step);
        if (xn != xi) {
            out.LineTo(static_cast<int>(xi), static_cast<int>(y[i]));
            ++i;
            continue;
        }
        bool hasLow = false, hasHigh = false;
        long long low = 0, high = 0;
        auto put = [&](long long v) {
            if (v >= mid) {
                if (!hasLow || v > low) low = v;
                hasLow = true;
            } else {
                if (!hasHigh || v < high) high = v;
                hasHigh = true;
            }
        };
        put(y[i]);
        std::int32_t j = i + 1;
        while (j < n - 2) {
            put(y[j]);
            ++j;
            if (R(j * step) != xi) break;
        }
        if (hasLow) out.LineTo(static_cast<int>(xi), static_cast<int>(low));
        if (hasHigh) out.LineTo(static_cast<int>(xi), static_cast<int>(high));
        i = j;
    }
    out.LineTo(static_cast<int>(R((n - 1) * step)), static_cast<int>(y[n - 1]));
    return out.Calls;
}

TEST(WaveDrawingChannel, MatchesTheValueByValueWalkForManySizes)
{
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    const DrawRect rects[] = {{0, 0, 200, 38}, {0, 0, 200, 19}, {0, 19, 200, 38}, {0, 5, 37, 60}, {0, 0, 1000, 300}};
    for (const DrawRect& rect : rects) {
        for (std::int32_t n : {1, 2, 3, 4, 5, 7, 199, 200, 201, 399, 400, 401, 1000, 4097, 44100}) {
            std::vector<double> s(static_cast<std::size_t>(n));
            for (double& v : s) v = 2.4 * next() - 1.2;  // a little beyond full scale too
            if (n > 10) s[3] = std::nan("");
            RecordingSurface surface;
            DrawChannel(surface, s.data(), n, rect);
            ASSERT_EQ(surface.Calls, LiteralChannelCalls(s, rect)) << "n=" << n << " width=" << rect.Right;
        }
    }
}

// A stereo picture walks both channels in one pass; each half must still be
// exactly the literal walk of its own channel.
TEST(WaveDrawingStereo, EachHalfMatchesTheValueByValueWalk)
{
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    const DrawRect rects[] = {{0, 0, 200, 38}, {0, 0, 200, 39}, {0, 5, 37, 60}, {0, 0, 1000, 300}};
    for (const DrawRect& rect : rects) {
        for (std::int32_t frames : {1, 2, 3, 199, 200, 201, 401, 4097, 44100}) {
            std::vector<double> interleaved(static_cast<std::size_t>(2 * frames));
            for (double& v : interleaved) v = 2.4 * next() - 1.2;
            if (frames > 10) {
                interleaved[6] = std::nan("");   // left only
                interleaved[9] = -std::nan("");  // right only
            }
            if (frames > 2) interleaved.back() = std::nan("");  // the right channel's last value ends its line
            const auto split = SplitStereo(MakeData(interleaved));
            ASSERT_TRUE(split.has_value());
            const int c = (rect.Bottom - rect.Top) / 2;
            Calls expected =
                LiteralChannelCalls(split->First, DrawRect{rect.Left, rect.Top, rect.Right, rect.Bottom - c});
            const Calls lower =
                LiteralChannelCalls(split->Second, DrawRect{rect.Left, rect.Top + c, rect.Right, rect.Bottom});
            expected.insert(expected.end(), lower.begin(), lower.end());

            RecordingSurface surface;
            DrawStereo(MakeData(interleaved), surface, rect);
            ASSERT_EQ(surface.Calls, Wrapped(expected)) << "frames=" << frames << " width=" << rect.Right;
        }
    }
}

TEST(WaveDrawingChannel, KeepsTheExtremesOfCrowdedColumns)
{
    // Width 2, ten values, step 0.2: columns 0 (values 0-2), 1 (values 3-7),
    // then value 8 alone in column 2 (the scan stops before n-2) and value 9.
    const int rows[] = {10, 25, 5, 20, 30, 18, 2, 31, 15, 33};
    std::vector<double> s;
    for (int y : rows) s.push_back(ValueForRow(y));
    RecordingSurface surface;
    DrawChannel(surface, s.data(), 10, DrawRect{0, 0, 2, 38});
    EXPECT_EQ(surface.Calls,
              (Calls{"move 0 19", "line 0 25", "line 0 5", "line 1 31", "line 1 2", "line 2 15", "line 2 33"}));
}

TEST(WaveDrawingChannel, CountsXFromZeroAndYFromTheTop)
{
    const double s[] = {1.0, -1.0};
    RecordingSurface surface;
    DrawChannel(surface, s, 2, DrawRect{50, 100, 250, 138});
    EXPECT_EQ(surface.Calls, (Calls{"move 0 119", "line 0 100", "line 100 138"}));
}

TEST(WaveDrawingChannel, DrawsNothingWithoutValues)
{
    const double s[] = {0.5};
    RecordingSurface surface;
    DrawChannel(surface, nullptr, 5, Picture);
    DrawChannel(surface, s, 0, Picture);
    EXPECT_TRUE(surface.Calls.empty());
}

// ---------------------------------------------------------------------------
// Stereo

TEST(WaveDrawingStereo, DrawsEachChannelInItsHalf)
{
    // Frame 0: left +1, right -1; frame 1: left -1, right +1.
    RecordingSurface surface;
    EXPECT_EQ(DrawWave(surface, MakeData({1.0, -1.0, -1.0, 1.0}), 2), 1);
    EXPECT_EQ(surface.Calls, Wrapped({"move 0 10", "line 0 0", "line 100 19",      // rows 0..19, zero line 10
                                      "move 0 29", "line 0 38", "line 100 19"}));  // rows 19..38, zero line 29

    RecordingSurface silent;
    DrawStereo(MakeData({0.0, 0.0}), silent, Picture);
    EXPECT_EQ(silent.Calls, Wrapped({"move 0 10", "line 0 10", "move 0 29", "line 0 29"}));

    // A taller rectangle: halves 0..50 and 50..100.
    RecordingSurface tall;
    DrawStereo(MakeData({1.0, 1.0}), tall, DrawRect{0, 0, 200, 100});
    EXPECT_EQ(tall.Calls, Wrapped({"move 0 25", "line 0 0", "move 0 75", "line 0 50"}));

    // An odd height: halves 0..20 and 19..39, both 20 rows high.
    RecordingSurface odd;
    DrawStereo(MakeData({1.0, 1.0}), odd, DrawRect{0, 0, 200, 39});
    EXPECT_EQ(odd.Calls, Wrapped({"move 0 10", "line 0 0", "move 0 29", "line 0 19"}));
}

TEST(WaveDrawingStereo, OddOrNoValuesDrawNoLines)
{
    RecordingSurface odd;
    EXPECT_EQ(DrawWave(odd, MakeData({0.1, 0.2, 0.3}), 2), 1);
    EXPECT_TRUE(OnlyLines(odd.Calls).empty());
    EXPECT_EQ(odd.Current, Pen{}) << "the previous pen is back";

    RecordingSurface none;
    DrawStereo(AudioData{}, none, Picture);
    EXPECT_TRUE(OnlyLines(none.Calls).empty());
    EXPECT_EQ(none.Current, Pen{});
}

TEST(WaveDrawingStereo, SplitsEvenAndOddPositions)
{
    const auto split = SplitStereo(MakeData({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->First, (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(split->Second, (std::vector<double>{2, 4, 6}));

    EXPECT_FALSE(SplitStereo(MakeData({1, 2, 3})).has_value());
    EXPECT_FALSE(SplitStereo(AudioData{}).has_value());
    AudioData countZero = MakeData({1, 2});
    countZero.SampleCount = 0;
    EXPECT_FALSE(SplitStereo(countZero).has_value());
    AudioData fewer = MakeData({1, 2, 3, 4});
    fewer.SampleCount = 2;  // the count decides, not the array's size
    const auto first = SplitStereo(fewer);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->First, (std::vector<double>{1}));
    EXPECT_EQ(first->Second, (std::vector<double>{2}));
}

// ---------------------------------------------------------------------------
// What DrawWave makes of the channel count

TEST(WaveDrawingWave, ChannelCountDecidesWhatIsDrawn)
{
    struct Case {
        const char* Name;
        std::vector<double> Samples;
        std::int32_t Channels;
        int Result;
        Calls Expected;
    };
    const Case cases[] = {
        {"three channels", {0.1, 0.2, 0.3}, 3, 1, {"text 10 1 to much channels"}},
        {"many channels", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}, 8, 1, {"text 10 1 to much channels"}},
        {"three channels, no values", {}, 3, 0, {}},
        {"mono, no values", {}, 1, 0, {}},
        {"stereo, no values", {}, 2, 0, {}},
        {"no channels", {0.5, 0.5}, 0, 1, {}},
        {"negative channels", {0.5, 0.5}, -2, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingSurface surface;
        EXPECT_EQ(DrawWave(surface, MakeData(c.Samples), c.Channels), c.Result);
        EXPECT_EQ(surface.Calls, c.Expected);
    }
}

TEST(WaveDrawingWave, RestoresThePenItFound)
{
    const Pen previous{3, Rgb{1, 2, 3}};
    for (std::int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        RecordingSurface surface;
        surface.Current = previous;
        ASSERT_EQ(DrawWave(surface, MakeData({0.5, -0.5, 0.25, -0.25}), channels), 1);
        ASSERT_GE(surface.Calls.size(), 2u);
        EXPECT_EQ(surface.Calls.front(), RedPen);
        EXPECT_EQ(surface.Calls.back(), "pen 3 1 2 3");
        EXPECT_EQ(surface.Current, previous);
    }
}

// A float file may hold anything; the picture must still come out.
TEST(WaveDrawingWave, SurvivesValuesFarOutOfRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    const std::vector<double> wild = {1e300, -1e300, inf, -inf, nan, huge, -huge, 1e10, -1e10, 0.0};

    {
        // Two values, each alone in its column: it lands beyond the edge of its side.
        for (double v : {1e10, 1e300, inf, huge}) {
            SCOPED_TRACE(v);
            const double s[] = {v, -v};
            RecordingSurface surface;
            DrawChannel(surface, s, 2, Picture);
            ASSERT_EQ(surface.Calls.size(), 3u);
            int x = 0, top = 0, bottom = 0;
            ASSERT_EQ(std::sscanf(surface.Calls[1].c_str(), "line %d %d", &x, &top), 2);
            ASSERT_EQ(std::sscanf(surface.Calls[2].c_str(), "line %d %d", &x, &bottom), 2);
            EXPECT_LT(top, 0);
            EXPECT_GT(bottom, 38);
        }
    }
    for (std::int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // Few values, each in its own column, and many sharing columns.
        for (int repeat : {1, 100}) {
            std::vector<double> s;
            for (int r = 0; r < repeat; ++r) s.insert(s.end(), wild.begin(), wild.end());
            RecordingSurface surface;
            EXPECT_EQ(DrawWave(surface, MakeData(s), channels), 1);
            EXPECT_FALSE(OnlyLines(surface.Calls).empty());
            EXPECT_EQ(surface.Current, Pen{});
        }
    }
}

}  // namespace
}  // namespace wavoria
