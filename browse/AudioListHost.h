#pragma once

#include <cstdint>
#include <string>

#include "core/AudioRecords.h"
#include "core/MessageBoxes.h"
#include "core/Options.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

// What the audio list asks of the main window: the options, the document,
// the colour chooser and the commands on files and collections. Tests put a fake here.
class IAudioListHost {
public:
    virtual ~IAudioListHost() = default;
    virtual const Options& ListOptions() const = 0;
    // Where comment and colour edits go, and where the list hears of them.
    virtual CWavoriaDoc& Document() = 0;
    virtual IMessageBoxes& Boxes() = 0;
    // 0x00BBGGRR, or -1 when the chooser was cancelled.
    virtual std::int32_t PickColor() = 0;
    virtual void AddSelectedAudiosToCollection() = 0;
    virtual int OpenInExternalEditor(const std::string& path) = 0;
    virtual int DeleteRecordFromDisk(CAudioDataRecord* record) = 0;
    virtual void ShowProperties(CAudioDataRecord* record) = 0;
    // The file-open dialog in dir, with the name filled in and filter as
    // its only file type; whatever the user does there has no effect.
    virtual void ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter) = 0;
};

}  // namespace wavoria
