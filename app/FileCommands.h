#pragma once

#include <cstdint>
#include <string>

#include "browse/AudioListServices.h"

namespace wavoria {

class CMainFrame;

// The commands on one audio file that the lists of audios offer: its
// properties, the external editor, the folder that holds it, deleting it
// from disk, and the colour chooser for rows. They work on the frame's
// options, document, lists and dialogs.
class FileCommands : public IAudioFileActions {
public:
    explicit FileCommands(CMainFrame& frame) : frame_(frame) {}

    std::int32_t PickColor() override;
    void ShowProperties(CAudioDataRecord* record) override;
    // The path is the editor's one argument, made absolute, no shell in between.
    int OpenInExternalEditor(const std::string& path) override;
    // After a Yes: the file goes, and its record leaves every collection,
    // the scanned folder and the audio list.
    int DeleteRecordFromDisk(CAudioDataRecord* record) override;
    void ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter) override;

private:
    CMainFrame& frame_;
};

}  // namespace wavoria
