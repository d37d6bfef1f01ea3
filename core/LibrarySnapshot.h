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

// Each folder's files, in walk order: those of folder i are
// Files[Order[k]] for k in [Start[i], Start[i + 1]); a file whose Folder is
// out of range is in none. A counting sort: linear in the files.
struct FilesByFolder {
    std::vector<std::uint32_t> Start, Order;
};
inline FilesByFolder GroupByFolder(const LibrarySnapshot& library)
{
    const std::size_t folders = library.Folders.size();
    const auto inRange = [folders](std::int32_t f) { return f >= 0 && static_cast<std::size_t>(f) < folders; };
    FilesByFolder grouped;
    grouped.Start.assign(folders + 1, 0);
    for (const auto& f : library.Files)
        if (inRange(f.Folder)) ++grouped.Start[static_cast<std::size_t>(f.Folder) + 1];
    for (std::size_t i = 1; i < grouped.Start.size(); ++i) grouped.Start[i] += grouped.Start[i - 1];
    grouped.Order.resize(grouped.Start.back());
    std::vector<std::uint32_t> next(grouped.Start.begin(), grouped.Start.end() - 1);
    for (std::size_t k = 0; k < library.Files.size(); ++k)
        if (inRange(library.Files[k].Folder))
            grouped.Order[next[static_cast<std::size_t>(library.Files[k].Folder)]++] = static_cast<std::uint32_t>(k);
    return grouped;
}

}  // namespace wavoria
