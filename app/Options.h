#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QSettings;

namespace wavoria {

enum OptionChange : std::uint32_t {
    AudioMsChanged = 1,
    ItemHeightChanged = 2,
    Audio1PathChanged = 4,
};

// The user's options, held by the main frame for the whole run.
struct Options {
    std::int32_t PlaybkOnClick = 1;
    std::int32_t AudioMs = 5000;
    std::int32_t ItemHeight = 40;
    std::int32_t Audio1Path = 0;
    std::string ExtEditor = "TODO";
    std::string FileTypes = "wav|aif|au|";
    // Both folder pickers are the same directory dialog here; kept for the
    // callers that pass it on. Never stored.
    std::int32_t UseLegacyFolderPicker = 0;
    std::uint32_t ChangedMask = 0;  // OptionChange bits of the options dialog; never stored
};

// The per-user store: organisation "V.E.L.D.", application "Wavoria".
std::unique_ptr<QSettings> OpenUserSettings();

// Reads the six stored options of section "options"; a missing value keeps its default.
void LoadOptions(Options& options, QSettings& settings);
// Writes the six stored options, whether they changed or not.
void SaveOptions(const Options& options, QSettings& settings);

}  // namespace wavoria
