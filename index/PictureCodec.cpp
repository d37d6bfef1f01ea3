#include "index/PictureCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace wavoria {

namespace {

constexpr unsigned char FormatVersion = 1;
constexpr std::size_t PixelCount = WaveBitmap::Width * WaveBitmap::Height;
constexpr std::size_t MaxColors = 255;

}  // namespace

// Layout: version byte, colour count n, n colours of 4 bytes (little
// endian), then the zlib stream of the PixelCount palette numbers in column
// order.
std::optional<std::string> PackPicture(const WaveBitmap& picture)
{
    std::vector<std::uint32_t> palette;
    std::vector<unsigned char> numbers(PixelCount);
    std::size_t at = 0;
    for (int x = 0; x < WaveBitmap::Width; ++x) {
        for (int y = 0; y < WaveBitmap::Height; ++y) {
            const std::uint32_t pixel = picture.At(x, y);
            auto found = std::find(palette.begin(), palette.end(), pixel);
            if (found == palette.end()) {
                if (palette.size() == MaxColors) return std::nullopt;
                palette.push_back(pixel);
                found = palette.end() - 1;
            }
            numbers[at++] = static_cast<unsigned char>(found - palette.begin());
        }
    }

    std::string packed;
    packed.push_back(static_cast<char>(FormatVersion));
    packed.push_back(static_cast<char>(palette.size()));
    for (std::uint32_t color : palette)
        for (int shift = 0; shift < 32; shift += 8) packed.push_back(static_cast<char>((color >> shift) & 0xFF));

    uLongf streamSize = compressBound(PixelCount);
    const std::size_t head = packed.size();
    packed.resize(head + streamSize);
    if (compress2(reinterpret_cast<Bytef*>(packed.data() + head), &streamSize, numbers.data(), PixelCount,
                  Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    packed.resize(head + streamSize);
    return packed;
}

bool UnpackPicture(std::string_view packed, WaveBitmap& picture)
{
    if (packed.size() < 2 || static_cast<unsigned char>(packed[0]) != FormatVersion) return false;
    const std::size_t colors = static_cast<unsigned char>(packed[1]);
    const std::size_t head = 2 + 4 * colors;
    if (colors == 0 || packed.size() <= head) return false;
    std::array<std::uint32_t, MaxColors> palette{};
    for (std::size_t i = 0; i < colors; ++i) {
        std::uint32_t color = 0;
        for (int b = 3; b >= 0; --b)
            color = (color << 8) | static_cast<unsigned char>(packed[2 + 4 * i + static_cast<std::size_t>(b)]);
        palette[i] = color;
    }

    // One byte more than a picture holds: a stream that fills it is too long.
    // Inflated in one call with Z_FINISH, which spares zlib its window.
    std::array<unsigned char, PixelCount + 1> numbers;
    z_stream z{};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + head));
    z.avail_in = static_cast<uInt>(packed.size() - head);
    z.next_out = numbers.data();
    z.avail_out = static_cast<uInt>(numbers.size());
    if (inflateInit(&z) != Z_OK) return false;
    const int code = inflate(&z, Z_FINISH);
    const bool whole = code == Z_STREAM_END && z.total_out == PixelCount && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return false;
    unsigned char top = 0;  // a plain loop, which the compiler vectorises
    for (std::size_t i = 0; i < PixelCount; ++i) top = std::max(top, numbers[i]);
    if (top >= colors) return false;

    std::size_t at = 0;
    for (int x = 0; x < WaveBitmap::Width; ++x)
        for (int y = 0; y < WaveBitmap::Height; ++y) picture.At(x, y) = palette[numbers[at++]];
    return true;
}

}  // namespace wavoria
