#pragma once

#include <memory>

#include "core/Options.h"

class QSettings;

namespace wavoria {

// The per-user store: organisation "V.E.L.D.", application "Wavoria".
std::unique_ptr<QSettings> OpenUserSettings();

// Reads the stored options of section "options"; a missing value keeps its default.
void LoadOptions(Options& options, QSettings& settings);
// Writes the stored options, whether they changed or not.
void SaveOptions(const Options& options, QSettings& settings);

}  // namespace wavoria
