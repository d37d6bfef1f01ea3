#pragma once

#include <cstdint>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AudioRecords.h"

namespace wavoria {

using TreeItem = void*;  // the GUI's handle of a folder-tree item, opaque here

// Birth (or, where the file system keeps none, modification) and
// modification time of a file, in seconds since the epoch.
struct FileDates {
    std::int64_t CreatedSec = 0;
    std::int64_t ModifiedSec = 0;
    std::int64_t Size = -1;  // bytes; -1 when not read
};

// Request and reply of one report of the walk. The walk zeroes both before
// every report; the pointers in a request live only for that report.
struct ScanItemInfo {
    TreeItem Item = nullptr;         // folder reply: the tree item made for it
    TreeItem ParentItem = nullptr;   // folder request: the parent's item (none for the root)
    TreeItem InsertAfter = nullptr;  // folder request: always none
    const std::string* Path = nullptr;
    const std::string* Name = nullptr;
    tag_Folder* Folder = nullptr;      // file request: where it goes; folder reply: the folder made
    RecordPtr AudioRecord;             // file reply: the record made or found
    const FileDates* Dates = nullptr;  // file request: the file's dates, when they could be read
};

// Receives the walk's reports. The walk waits for each handler to return.
class IScanTarget {
public:
    virtual ~IScanTarget() = default;
    virtual void OnScanFolder(ScanItemInfo& reply, const ScanItemInfo& request) = 0;
    virtual void OnScanFile(ScanItemInfo& reply, const ScanItemInfo& request) = 0;
};

// What one walk needs; lives for the whole walk, on the walk's thread.
struct ScanContext {
    IScanTarget* Frame = nullptr;
    std::string FileTypes = "wav|aif|au|";                      // lower-case extensions, each followed by '|'
    bool OnePath = false;                                       // everything into the chosen folder, no subfolders
    std::set<std::pair<std::uint64_t, std::uint64_t>> Entered;  // (device, inode) of folders walked
    // A link to a folder inside the walked tree is reported where it is met
    // but entered only after the rest of the walk, and only if the folder was
    // not entered by then: a real folder keeps its own files whichever of it
    // and a link to it the listing gives first. Filled by ScanFolderTree.
    std::string RealRoot;  // the root with every link resolved; empty: links are entered where met
    struct LinkedFolder {
        std::string Path;
        tag_Folder* Folder = nullptr;
        TreeItem Item = nullptr;
    };
    std::vector<LinkedFolder> LinksInside;
    // A stop requested here ends the walk: it is tested only when a folder is
    // about to be walked, so the folders being listed still report the rest
    // of their entries, and the subfolders they meet are reported but not
    // entered. The owner of the walk owns the source; the default never stops.
    std::stop_token Cancel;
};

void ScanFolderTree(ScanContext& ctx, const std::string& root);

// An audio file found directly in a folder.
struct ListedFile {
    std::string Name;
    FileDates Dates;  // zero, and Size -1, when they could not be read
};
// The entries of folder whose names have one of fileTypes' extensions (as
// ScanContext::FileTypes), as the walk would report them, in listing order;
// none when the folder cannot be listed.
std::vector<ListedFile> ListAudioFiles(const std::string& folder, const std::string& fileTypes);
void ScanFolder(ScanContext& ctx, const std::string& path, tag_Folder* folder, TreeItem item, TreeItem insertAfter);
int MatchesFileType(const ScanContext& ctx, std::string_view fileName);

// " 2017, March 19, 14:05:09 ": local time, English month names.
std::string FormatFileTime(std::int64_t secondsSinceEpoch);
// A record's date as it is shown: FormatFileTime, or empty for NoDate.
std::string DateText(std::int64_t secondsSinceEpoch);
void SetRecordDates(const FileDates& dates, CAudioDataRecord& record);

}  // namespace wavoria
