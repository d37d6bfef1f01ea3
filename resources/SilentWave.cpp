#include "resources/SilentWave.h"

#include <cstdint>
#include <string_view>

namespace wavoria {
namespace {

// Fills the image chunk by chunk, little-endian, so the layout reads like the
// file it makes.
class WaveImage {
public:
    constexpr void Tag(std::string_view tag)
    {
        for (char c : tag) bytes_[pos_++] = static_cast<unsigned char>(c);
    }
    constexpr void U16(std::uint16_t v)
    {
        bytes_[pos_++] = static_cast<unsigned char>(v & 0xFF);
        bytes_[pos_++] = static_cast<unsigned char>(v >> 8);
    }
    constexpr void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes_[pos_++] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    }
    constexpr std::size_t Size() const { return pos_; }
    constexpr const std::array<unsigned char, SilentWaveSize>& Bytes() const { return bytes_; }

private:
    std::array<unsigned char, SilentWaveSize> bytes_{};
    std::size_t pos_ = 0;
};

// 28 bytes of filler; a reader skips the JUNK chunk unread.
constexpr std::string_view kJunkText = "Wavoria: the sound of quiet";
static_assert(kJunkText.size() + 1 == 28);

constexpr WaveImage MakeSilentWave()
{
    WaveImage w;
    w.Tag("RIFF");
    w.U32(SilentWaveSize - 8);  // 66: the rest of the file
    w.Tag("WAVE");
    w.Tag("JUNK");
    w.U32(28);
    w.Tag(kJunkText);
    w.Tag(std::string_view("\0", 1));
    w.Tag("fmt ");
    w.U32(18);
    w.U16(1);      // PCM
    w.U16(1);      // mono
    w.U32(44100);  // samples per second
    w.U32(88200);  // bytes per second
    w.U16(2);      // block alignment
    w.U16(16);     // bits per sample
    w.U16(0);      // no extra format bytes
    return w;
}

constexpr WaveImage kSilentWave = MakeSilentWave();
static_assert(kSilentWave.Size() == SilentWaveSize, "the silent sound fills its 74 bytes exactly");

}  // namespace

const std::array<unsigned char, SilentWaveSize>& SilentWave()
{
    static constexpr std::array<unsigned char, SilentWaveSize> bytes = kSilentWave.Bytes();
    return bytes;
}

}  // namespace wavoria
