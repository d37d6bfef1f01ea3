#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/AudioInfo.h"
#include "core/SoundTraits.h"

namespace wavoria {

// A scanned library as plain values: what the library index keeps of it
// between runs, and what a check walk compares with that. Folders in walk
// order, the root first; each file after its folder's earlier files.
struct LibrarySnapshot {
    struct Folder {
        std::string Path;
        std::string Name;         // as the tree shows it
        std::int32_t Parent = -1; // index into Folders; -1 for the root
    };
    struct File {
        std::int32_t Folder = 0;  // index into Folders
        std::string Name;
        std::int64_t Size = -1;
        std::int64_t ModifiedSec = 0;
        std::int64_t CreatedSec = 0;
        AudioInfo Info;  // the format facts, when they were read of the file as it is; else all zero
        SoundTraits Traits;  // what the analysers found, when they looked at the file as it is; else not Known
        // Traits from an analysis made before sounds had likeness features:
        // shown, and analysed again.
        bool FeaturesDue = false;
    };
    std::vector<Folder> Folders;
    std::vector<File> Files;
};

}  // namespace wavoria
