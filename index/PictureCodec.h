#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/WaveBitmap.h"

namespace wavoria {

// A waveform picture packed for the library index, losslessly: its few
// colours in a palette, the pixels as palette numbers column by column (a
// waveform is strokes down each column, so columns repeat) and the whole
// deflated. A usual thumbnail packs to a few hundred bytes.
//
// Packing fails (nullopt) for a picture of more than 255 colours; unpacking
// fails for anything that is not whole, packed data of this kind.
std::optional<std::string> PackPicture(const WaveBitmap& picture);
bool UnpackPicture(std::string_view packed, WaveBitmap& picture);

}  // namespace wavoria
