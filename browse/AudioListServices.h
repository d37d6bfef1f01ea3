#pragma once

#include <cstdint>
#include <string>

#include "core/AudioRecords.h"
#include "core/MessageBoxes.h"
#include "core/Options.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

class IPlaybackHost;

// What a list of audios asks of the program for the file of a row. The
// application's file commands answer; tests put a fake here.
class IAudioFileActions {
public:
    virtual ~IAudioFileActions() = default;
    // The colour chooser: 0x00BBGGRR, or -1 when it was cancelled.
    virtual std::int32_t PickColor() = 0;
    virtual void ShowProperties(CAudioDataRecord* record) = 0;
    // Starts the external editor of the options on the file; 0 when none is set.
    virtual int OpenInExternalEditor(const std::string& path) = 0;
    // Asks, deletes the file and takes its record out of every list; 1 when deleted.
    virtual int DeleteRecordFromDisk(CAudioDataRecord* record) = 0;
    // The file-open dialog in dir, with the name filled in and filter as
    // its only file type; whatever the user does there has no effect.
    virtual void ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter) = 0;
};

// The library's likeness search, which a list asks on behalf of a row.
class ILikenessSearch {
public:
    virtual ~ILikenessSearch() = default;
    // Fills the main window's list with the library's sounds nearest to
    // record's, nearest first, record on top.
    virtual void FindSimilar(CAudioDataRecord& record) = 0;
    // Esc in the main window's list: a result shown there (sounds like one,
    // duplicates) gives back the rows it replaced; false when none shows.
    virtual bool Back() = 0;
};

// The services a list of audios works with, each outliving the list. A list
// without them shows its rows, and the gestures that need one do nothing.
struct AudioListServices {
    CWavoriaDoc* Document = nullptr;  // comment and colour edits go here; the list shows its changes
    IMessageBoxes* Boxes = nullptr;
    const Options* Settings = nullptr;  // the user's options, read when a gesture needs them
    IAudioFileActions* Files = nullptr;
    IPlaybackHost* Playback = nullptr;  // previews; none: nothing plays
    ILikenessSearch* Likeness = nullptr;  // "Find similar"; none: it does nothing
};

}  // namespace wavoria
