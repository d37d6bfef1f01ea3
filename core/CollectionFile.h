#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/AudioRecords.h"
#include "core/MessageBoxes.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

// The collection file (".wavorix"): tagged text, CR LF line breaks, no
// escaping, read back by plain substring search.

std::string FormatCollections(const CWavoriaDoc& doc);

// Writes every collection to path. The old file is replaced only once the
// new one is completely on disk, so a crash or a full disk never leaves a
// truncated file. Returns false when it could not be written; the document
// then stays modified, so the changes are still asked about at exit. The new
// text goes first to a temporary file ".wavoria-save-" and six letters or
// digits beside the target; such files that earlier saves, killed before
// their rename, left there are removed once they are ten minutes old and no
// save holds them.
bool SaveCollections(const std::string& path, CWavoriaDoc& doc);

// Far above any real collection file; a larger file is not read at all.
constexpr std::uint64_t MaxCollectionFileBytes = std::uint64_t{1} << 30;

// Appends the collections of the file at path to the document, reusing the
// records of scannedFolders (may be null) and of the document by path.
// Shows "coud not open file" and returns false when it cannot be read: only
// a regular file of at most maxBytes is read (a pipe or a device never
// blocks the caller).
bool LoadCollections(CWavoriaDoc& doc, const std::string& path, const FolderList* scannedFolders, IMessageBoxes& boxes,
                     std::uint64_t maxBytes = MaxCollectionFileBytes);

// Whether LoadCollections would read the file at path: a regular file that
// opens for reading, of at most maxBytes. Never blocks.
bool CanReadCollectionFile(const std::string& path, std::uint64_t maxBytes = MaxCollectionFileBytes);

// What a load reads from a collection file's text, without touching any
// record: the text up to its first zero byte, each readable collection with
// its readable entries in order.
struct ReadEntryFields {
    std::string Path;
    std::int32_t Color = -1;
    std::string Comment;
    bool operator==(const ReadEntryFields&) const = default;
};
struct ReadCollection {
    std::string Name;
    std::vector<ReadEntryFields> Entries;
    bool operator==(const ReadCollection&) const = default;
};
std::vector<ReadCollection> ReadCollectionsText(std::string_view text);

// The first of the collection file's tag strings ("<file>", "</comment>" ...)
// that text holds, or an empty view. The file has no escaping, so a name or
// comment holding one would be cut short or lost at the next load: text
// typed by the user is checked here before it is stored.
std::string_view FindCollectionTag(std::string_view text);

// Finds the first startTag at or after pos and sets content to what stands
// between it and the next endTag; pos moves past the endTag, or becomes -1.
void ExtractElement(std::string_view text, std::string_view startTag, std::string_view endTag, std::string& content,
                    std::ptrdiff_t& pos);

}  // namespace wavoria
