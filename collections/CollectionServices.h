#pragma once

#include <string>
#include <vector>

#include "browse/AudioListServices.h"
#include "core/AudioRecords.h"

namespace wavoria {

class CWavoriaView;
class WavePictures;

// The commands on collections that the collections list and the collection
// window hand to the program. The application's collection commands answer;
// tests put a fake here.
class ICollectionActions {
public:
    virtual ~ICollectionActions() = default;
    // "New collection": prompts for the name; the document appends it.
    virtual void NewCollection() = 0;
    // "Remove collection": the selected row's collection, without a question.
    virtual void RemoveSelectedCollection() = 0;
    // Asks for a folder and copies the collection's files into a new folder below it.
    virtual void DumpCollection(tag_Folder* collection) = 0;
    // The modal text prompt titled title, its field empty: true with answer
    // set when the user confirms, false when the prompt was cancelled.
    virtual bool PromptText(const std::string& title, std::string& answer) = 0;
    // Files dropped on the collection (from another program, or a region of
    // the sample view): each joins it as the library's record of that file
    // where the library has one.
    virtual void AddFilesToCollection(tag_Folder* collection, const std::vector<std::string>& paths) = 0;
};

// What the collections list and its collection window work with, each
// outliving them.
struct CollectionServices {
    AudioListServices Audios;  // for the collection window's rows, as for any list of audios
    ICollectionActions* Collections = nullptr;
    WavePictures* Pictures = nullptr;  // the Wave cells' pictures, or none
    // The audio list whose dragged audios a drop adds to a collection, or none.
    CWavoriaView* AudioList = nullptr;
};

}  // namespace wavoria
