#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/AudioListServices.h"
#include "browse/WavoriaPlayback.h"
#include "collections/CollectionServices.h"
#include "core/Options.h"
#include "core/WavoriaDoc.h"
#include "tests/gui/GuiFakes.h"

namespace wavoria::test {

// Everything a list of audios, the collections list and the collection
// window ask of the program, answered here and recorded: the document, the
// options, the file and collection commands, and the players' needs.
class FakeListServices : public IAudioFileActions, public IPlaybackHost, public ICollectionActions,
                         public ILikenessSearch {
public:
    AudioListServices Audios() { return {&doc, &boxes, &options, this, this, this}; }
    CollectionServices Collections(CWavoriaView* audioList = nullptr)
    {
        return {Audios(), this, nullptr, audioList};
    }

    // Preview playback.
    int AudioMs() const override { return options.AudioMs; }
    std::string DumpDir() const override { return dumpDir; }
    void SetStatusBarGreen(bool green) override { greens.push_back(green); }

    // The commands on a row's file.
    std::int32_t PickColor() override
    {
        ++colorPicks;
        return pickedColor;
    }
    void ShowProperties(CAudioDataRecord* record) override { properties.push_back(record); }
    int OpenInExternalEditor(const std::string& path) override
    {
        editorPaths.push_back(path);
        return 1;
    }
    int DeleteRecordFromDisk(CAudioDataRecord* record) override
    {
        deleted.push_back(record);
        return 1;
    }
    void ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter) override
    {
        fileDialogs.push_back(dir + "|" + name + "|" + filter);
    }

    // "Find similar" and Esc.
    void FindSimilar(CAudioDataRecord& record) override { similar.push_back(&record); }
    bool Back() override
    {
        ++backs;
        return false;
    }

    // The commands on collections.
    void NewCollection() override { ++newCollections; }
    void RemoveSelectedCollection() override { ++removedCollections; }
    void DumpCollection(tag_Folder* collection) override
    {
        ++folderPicks;
        if (!pickedFolder.empty()) dumps.push_back(pickedFolder + "|" + (collection ? collection->Name : ""));
    }
    bool PromptText(const std::string& title, std::string& answer) override
    {
        prompts.push_back(title);
        answer = promptAnswer;
        return !promptAnswer.empty();
    }
    void AddFilesToCollection(tag_Folder* collection, const std::vector<std::string>& paths) override
    {
        if (collection) doc.AddFilesToCollection(*collection, paths, nullptr);
    }

    Options options;
    CWavoriaDoc doc;
    FakeMessageBoxes boxes;
    std::string dumpDir;
    std::vector<bool> greens;
    std::int32_t pickedColor = 0x00336699;
    int colorPicks = 0;
    std::vector<CAudioDataRecord*> properties;
    std::vector<std::string> editorPaths;
    std::vector<CAudioDataRecord*> deleted;
    std::vector<CAudioDataRecord*> similar;  // FindSimilar asked for these
    int backs = 0;
    std::vector<std::string> fileDialogs;  // "dir|name|filter"
    int newCollections = 0;
    int removedCollections = 0;
    std::string pickedFolder;  // empty: the picker is cancelled
    int folderPicks = 0;
    std::vector<std::string> dumps;  // "folder|collection"
    std::string promptAnswer;        // empty: the prompt is cancelled
    std::vector<std::string> prompts;
};

}  // namespace wavoria::test
