#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/SoundTraits.h"

namespace wavoria {

enum OptionChange : std::uint32_t {
    AudioMsChanged = 1,
    ItemHeightChanged = 2,
    Audio1PathChanged = 4,
};

// The user's options, held by the main frame for the whole run and read by
// the panes it hands them to. Stored by the application (app/OptionsStore.h).
struct Options {
    std::int32_t PlaybkOnClick = 1;
    // Keys that move the selection in a list play the row they come to,
    // while PlaybkOnClick is on too.
    std::int32_t PlaybkOnMove = 1;
    std::int32_t AudioMs = 5000;
    std::int32_t ItemHeight = 40;
    std::int32_t Audio1Path = 0;
    std::string ExtEditor = "TODO";
    std::string FileTypes = "wav|aif|au|";
    // A start without a folder or collection file to open scans the last
    // scanned folder and opens the last collection file.
    std::int32_t ReopenAtStart = 1;
    // The audio lists' columns of file facts that show beside Name, Wave
    // and Comment: bit i for the i-th of Length, Format, Rate, Channels,
    // Bits, Size, Modified, Tempo, Key, Loudness, Peak, Type and Tags; and
    // their widths in pixels (0: the default).
    std::uint32_t FactColumns = 0;
    std::array<std::int32_t, 13> FactColumnWidths{};
    // A click on a list's column header sorts the rows by that column.
    std::int32_t SortByHeader = 1;
    // Where previews play: an output device as CSoundPlayer::OutputDevices
    // names it (empty: the system default), at PreviewLevelDb (from
    // MinPreviewLevelDb to MaxPreviewLevelDb), each matched to
    // MatchedLoudnessLufs when MatchLoudness is on (PreviewGain), and
    // played over and over while LoopPreview is on.
    static constexpr std::int32_t MinPreviewLevelDb = -40;
    static constexpr std::int32_t MaxPreviewLevelDb = 6;
    std::string OutputDevice;
    std::int32_t PreviewLevelDb = 0;
    std::int32_t MatchLoudness = 0;
    std::int32_t LoopPreview = 0;
    // A preview plays the whole file instead of its first AudioMs.
    std::int32_t PlayWholeFile = 0;
    // The sample view below the main window's audio list, and its height in
    // pixels (0: the default).
    std::int32_t SampleView = 1;
    std::int32_t SampleViewHeight = 0;
    // Both folder pickers are the same directory dialog here; kept for the
    // callers that pass it on. Never stored.
    std::int32_t UseLegacyFolderPicker = 0;
    std::uint32_t ChangedMask = 0;  // OptionChange bits of the options dialog; never stored
};

// The loudness matched previews are played at.
constexpr double MatchedLoudnessLufs = -18.0;

// The factor a preview of a sound with traits is played at: the options'
// level, and with MatchLoudness the step that brings the sound's loudness
// to MatchedLoudnessLufs, no further than its peak reaching 0 dBFS (a sound
// whose loudness is not known yet plays at the level alone).
double PreviewGain(const SoundTraits& traits, const Options& options);

}  // namespace wavoria
