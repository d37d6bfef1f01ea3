#include "index/PictureCodec.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace wavoria {

namespace {

constexpr unsigned char FormatVersion = 1;
constexpr std::size_t PixelCount = WaveBitmap::Width * WaveBitmap::Height;
constexpr std::size_t MaxColors = 255;
// Pictures are packed while others are being drawn (by the index's own
// thread, or by a worker when too many wait): level 3 packs in about a
// tenth of level 9's time for a sixth more bytes (some 700 to 900 bytes a
// picture in the index, rows and pages included).
constexpr int PackLevel = 3;

// libdeflate's state, one of each per thread: the picture workers pack and
// unpack side by side, and making a compressor costs more than using it.
struct Deflate {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> Packer{
        libdeflate_alloc_compressor(PackLevel), &libdeflate_free_compressor};
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> Unpacker{
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor};
};

Deflate& ThreadDeflate()
{
    thread_local Deflate state;
    return state;
}

}  // namespace

// Layout: version byte, colour count n, n colours of 4 bytes (little
// endian), then the zlib stream of the PixelCount palette numbers in column
// order.
std::optional<std::string> PackPicture(const WaveBitmap& picture)
{
    std::vector<std::uint32_t> palette;
    std::vector<unsigned char> numbers(PixelCount);
    std::size_t at = 0;
    std::size_t last = 0;  // a column is runs of one colour: try the last one first
    for (int x = 0; x < WaveBitmap::Width; ++x) {
        for (int y = 0; y < WaveBitmap::Height; ++y) {
            const std::uint32_t pixel = picture.At(x, y);
            if (last >= palette.size() || palette[last] != pixel) {
                auto found = std::find(palette.begin(), palette.end(), pixel);
                if (found == palette.end()) {
                    if (palette.size() == MaxColors) return std::nullopt;
                    palette.push_back(pixel);
                    found = palette.end() - 1;
                }
                last = static_cast<std::size_t>(found - palette.begin());
            }
            numbers[at++] = static_cast<unsigned char>(last);
        }
    }

    std::string packed;
    packed.push_back(static_cast<char>(FormatVersion));
    packed.push_back(static_cast<char>(palette.size()));
    for (std::uint32_t color : palette)
        for (int shift = 0; shift < 32; shift += 8) packed.push_back(static_cast<char>((color >> shift) & 0xFF));

    libdeflate_compressor* packer = ThreadDeflate().Packer.get();
    if (!packer) return std::nullopt;
    const std::size_t head = packed.size();
    packed.resize(head + libdeflate_zlib_compress_bound(packer, PixelCount));
    const std::size_t streamSize =
        libdeflate_zlib_compress(packer, numbers.data(), PixelCount, packed.data() + head, packed.size() - head);
    if (streamSize == 0) return std::nullopt;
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

    libdeflate_decompressor* unpacker = ThreadDeflate().Unpacker.get();
    std::array<unsigned char, PixelCount> numbers;
    std::size_t in = 0, out = 0;
    if (!unpacker ||
        libdeflate_zlib_decompress_ex(unpacker, packed.data() + head, packed.size() - head, numbers.data(),
                                      numbers.size(), &in, &out) != LIBDEFLATE_SUCCESS ||
        in != packed.size() - head || out != PixelCount)
        return false;
    unsigned char top = 0;  // a plain loop, which the compiler vectorises
    for (std::size_t i = 0; i < PixelCount; ++i) top = std::max(top, numbers[i]);
    if (top >= colors) return false;

    std::size_t at = 0;
    for (int x = 0; x < WaveBitmap::Width; ++x)
        for (int y = 0; y < WaveBitmap::Height; ++y) picture.At(x, y) = palette[numbers[at++]];
    return true;
}

}  // namespace wavoria
