#pragma once

#include <string>

#include "browse/AudioListHost.h"
#include "browse/WavoriaPlayback.h"
#include "core/AudioRecords.h"

namespace wavoria {

class CWavoriaView;
class WavePictures;

// What the collection window asks of the main window, besides what the
// audio list asks (options, document, message boxes, colour chooser,
// properties, editor, deleting a file) and what preview playback asks.
// Tests put a fake here.
class ICollectionWindowHost : public IAudioListHost, public IPlaybackHost {
public:
    // The audio list: its drag state says whether audios are being dragged
    // over the window.
    virtual CWavoriaView* AudioList() = 0;
    // The picture workers the window's Wave cells use, or none.
    virtual WavePictures* Pictures() = 0;
    // Adds the audio list's dragged audios to the collection, as a drop on
    // the collections list does.
    virtual void AddDraggedAudios(tag_Folder* collection) = 0;
    // Copies the collection's files into a new folder below folder.
    virtual void DumpCollection(const std::string& folder, tag_Folder* collection) = 0;
    // The folder picker of the options; empty when the user cancels.
    virtual std::string PickFolder() = 0;
};

}  // namespace wavoria
