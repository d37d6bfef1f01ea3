#pragma once

#include <string>

#include "collections/CollectionServices.h"
#include "core/AudioRecords.h"

namespace wavoria {

class CMainFrame;
class CommandTable;

// The main window's commands on collections: new, remove, add the selected
// audios, save and open the collection file, copy a collection's files out
// (dump). They work on the frame's document, its two lists and its dialogs,
// and answer what the collections list and the collection window ask.
class CollectionCommands : public ICollectionActions {
public:
    // The file type of the collection files.
    static constexpr const char* FileExtension = ".wavorix";
    static constexpr const char* FileFilter = "Wavoria collections (*.wavorix)|*.wavorix||";

    explicit CollectionCommands(CMainFrame& frame) : frame_(frame) {}

    // Adds the commands' handlers and enabling rules to the table.
    void Register(CommandTable& table);

    void NewCollection() override;
    void RemoveSelectedCollection() override;
    // Asks for the folder, then dumps the collection there.
    void DumpCollection(tag_Folder* collection) override;
    bool PromptText(const std::string& title, std::string& answer) override;
    void AddFilesToCollection(tag_Folder* collection, const std::vector<std::string>& paths) override;
    void AddSelectedAudiosToCollection();
    void OnSaveCollections();
    void OnOpenCollections();
    // Replaces every collection with those of the file; what "Open
    // Collections" does once a path is chosen, and what a path given on the
    // command line does. A file that cannot be read keeps the collections.
    bool OpenCollectionsFile(const std::string& path);
    // Asks to save unsaved changes first, as "Open Collections" does, then
    // opens the file; a cancelled question keeps everything.
    void OpenCollectionsFileAfterAsking(const std::string& path);
    void DumpSelectedCollection();
    // Copies the collection's files into folder/<collection name>. A name
    // that is no single folder name is refused; a member that already is
    // the target file is left alone.
    void DumpCollectionTo(const std::string& folder, tag_Folder* collection);

private:
    // With unsaved changes: asks to save them. False when the user cancelled
    // (or the save did not happen), so the caller keeps everything as it is.
    bool SaveChangesFirst();

    CMainFrame& frame_;
};

}  // namespace wavoria
