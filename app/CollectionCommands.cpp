/*
 * Carries out the commands on collections: making, removing, filling, saving, opening and copying
 * them out as a folder of files. Register binds command ids to these methods, which work on the
 * frame's document, lists and dialogs and keep no copy of the selection, so each run reads it
 * afresh. The document's modified flag links saving with opening: a save that was cancelled or
 * failed is recognised by the flag still being set. A collection must be detached from the
 * collection window before the document deletes it.
 */
#include "app/CollectionCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "resources/CommandTable.h"
#include "app/MainFrame.h"
#include "app/RecentCommands.h"
#include "browse/ListHelpers.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"
#include "core/CollectionFile.h"
#include "core/CollectionTextCheck.h"
#include "resources/CommandIds.h"

namespace wavoria {

namespace fs = std::filesystem;

namespace {

// A collection's name becomes one folder below the chosen one: anything
// that would name another place (or no folder at all) is refused.
bool IsSingleFolderName(const std::string& name)
{
    // "Drums" passes, "Drums/Kicks" does not. A zero byte is refused because system calls end a
    // path there: "..", a zero byte and "x" would be taken as "..".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Copies source over target through a temporary file beside it, so a copy
// that fails half-way leaves the old target as it was.
void ReplaceByCopy(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    // A target that does not exist yet makes equivalent return false, so the copy goes ahead; the
    // error it leaves in ec is overwritten by copy_file.
    if (fs::equivalent(source, target, ec)) return;  // the member's own file: nothing to copy
    // Appended rather than "." + name: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    std::string tempName = ".";
    tempName += target.filename().string();
    tempName += ".wavoria-copy";
    // For "kick.wav" this is ".kick.wav.wavoria-copy". It has to lie in the target's own folder,
    // since a rename does not work across file systems.
    const fs::path temp = target.parent_path() / tempName;
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        return;
    }
    fs::rename(temp, target, ec);
    if (ec) fs::remove(temp, ec);
}

}  // namespace

// The lambdas hold this and both list pointers, so the lists must exist before this is called, and
// all three must outlive the table's use of them.
void CollectionCommands::Register(CommandTable& table)
{
    CWndCollections* collections = frame_.GetCollectionsList();
    CWavoriaView* audios = frame_.GetAudioList();
    auto collectionSelected = [collections] { return collections->SelectedCollection() != nullptr; };
    // A view without a selection model counts as having nothing selected.
    auto audioSelected = [audios] { return audios->selectionModel() && audios->selectionModel()->hasSelection(); };
    table.Add({cmd::NewCollection}, [this] { NewCollection(); });
    table.Add(
        {cmd::RemoveCollection}, [this] { RemoveSelectedCollection(); }, collectionSelected);
    table.Add(
        {cmd::DumpFolder}, [this] { DumpSelectedCollection(); }, collectionSelected);
    table.Add(
        {cmd::AddAudiosToCollection}, [this] { AddSelectedAudiosToCollection(); },
        [collectionSelected, audioSelected] { return collectionSelected() && audioSelected(); });
    table.Add({cmd::SaveCollections, cmd::ToolSaveCollections}, [this] { OnSaveCollections(); });
    table.Add({cmd::OpenCollections, cmd::ToolOpenCollections}, [this] { OnOpenCollections(); });
}

void CollectionCommands::NewCollection()
{
    std::string name;
    if (!PromptText("New collection: Enter name", name)) return;
    frame_.Document().AddCollection(name);  // the list appends its row
}

void CollectionCommands::RemoveSelectedCollection()
{
    CWndCollections* list = frame_.GetCollectionsList();
    const int row = GetFirstSelectedRow(*list);
    tag_Folder* collection = list->CollectionAt(row);
    if (!collection) {
        frame_.Boxes().Show("no collection selected ?", MessageButtons::Ok);
        return;
    }
    CDlgCollection& window = list->CollectionWindow();
    if (window.HasWindow() && window.ShownCollection() == collection) window.DestroyWindow();
    // Tested apart from the line above, because the collection can still be noted as shown when no
    // window is open. The pointer has to go before DeleteCollection, or it would refer to a
    // deleted collection.
    if (window.ShownCollection() == collection) window.SetShownCollection(nullptr);
    frame_.Document().DeleteCollection(collection);  // the list fills its rows anew
}

void CollectionCommands::AddSelectedAudiosToCollection()
{
    CWndCollections* list = frame_.GetCollectionsList();
    tag_Folder* collection = list->SelectedCollection();
    if (!collection) {
        frame_.Boxes().Show("no collection (folder) selected", MessageButtons::Ok);
        return;
    }
    CWavoriaView* audios = frame_.GetAudioList();
    std::vector<int> rows;
    if (GetSelectedRows(*audios, rows) == 0) {
        frame_.Boxes().Show("no audios selected", MessageButtons::Ok);
        return;
    }
    // Members move to the end, in the selection's order, and no audio is held twice.
    std::vector<CAudioDataRecord*> records;
    // Rows without a record are skipped, so records can be shorter than rows.
    for (int row : rows)
        if (CAudioDataRecord* record = audios->RecordAt(row)) records.push_back(record);
    frame_.Document().AddToCollection(*collection, records, CWavoriaDoc::Members::MoveToEnd);
    // The window of this collection shows the new rows; one of another closes.
    CDlgCollection& window = list->CollectionWindow();
    if (window.HasWindow() && window.ShownCollection() != collection) window.DestroyWindow();
}

void CollectionCommands::OnSaveCollections()
{
    // Asked before anything else: No leaves the document unsaved and still
    // modified, so a close or an open that wanted it saved does not go on.
    const std::vector<UnsavableText> unsavable = FindUnsavableTexts(frame_.Document());
    if (!unsavable.empty() &&
        frame_.Boxes().Show(DescribeUnsavableTexts(unsavable), MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    IFileDialogs* files = frame_.Services().Files;
    const std::string path =
        files ? files->SaveFileName(FileFilter, std::string("*") + FileExtension, FileExtension, frame_.DatabaseDir())
              : std::string();
    // An empty path means the dialog was cancelled or there is no dialog service; either way the
    // document keeps its modified flag.
    if (path.empty()) return;
    // Cleared so that an error left by some earlier call is not reported as the reason for this
    // save failing.
    errno = 0;
    if (SaveCollections(path, frame_.Document())) {
        frame_.Recent().CollectionFileUsed(path);
        return;
    }
    // Taken at once, since building the message or showing the box may change errno.
    const int error = errno;
    // The document stays modified, so closing still asks.
    frame_.Boxes().Show("could not save collections to " + path + ": " +
                            (error ? std::strerror(error) : "the file could not be written"),
                        MessageButtons::Ok);
}

// Returns true if the caller may replace the document: it was unmodified, the user gave up the
// changes, or they were saved. No leaves the flag set, so it is the answer and not the flag that
// lets the caller go on.
bool CollectionCommands::SaveChangesFirst()
{
    CWavoriaDoc& doc = frame_.Document();
    if (!doc.IsModified()) return true;
    switch (frame_.Boxes().Show(CWavoriaDoc::SaveChangesQuestion, MessageButtons::YesNoCancel)) {
        case MessageAnswer::No:
            return true;
        case MessageAnswer::Yes:
            OnSaveCollections();
            // OnSaveCollections returns nothing, so the flag tells the outcome: after a cancelled
            // file dialog it is still set, and the open is called off.
            return !doc.IsModified();
        default:
            return false;
    }
}

void CollectionCommands::OnOpenCollections()
{
    if (!SaveChangesFirst()) return;
    IFileDialogs* files = frame_.Services().Files;
    const std::string path =
        files ? files->OpenFileName(FileFilter, std::string("*") + FileExtension, FileExtension) : std::string();
    if (!path.empty()) OpenCollectionsFile(path);
}

void CollectionCommands::OpenCollectionsFileAfterAsking(const std::string& path)
{
    if (SaveChangesFirst()) OpenCollectionsFile(path);
}

// Does not ask about unsaved changes; callers run SaveChangesFirst before it. Once the read check
// has passed, the old collections are dropped whatever LoadCollections returns.
bool CollectionCommands::OpenCollectionsFile(const std::string& path)
{
    // A file that cannot be read changes nothing.
    if (!CanReadCollectionFile(path)) {
        frame_.Boxes().Show("coud not open file", MessageButtons::Ok);
        return false;
    }
    CWndCollections* list = frame_.GetCollectionsList();
    CWavoriaDoc& doc = frame_.Document();
    if (list->CollectionWindow().HasWindow()) list->CollectionWindow().DestroyWindow();
    // Window and pointer are let go before RemoveAllCollections, so that the window never refers
    // to a removed collection.
    list->CollectionWindow().SetShownCollection(nullptr);
    doc.SetTitle(fs::path(path).stem().string());
    doc.RemoveAllCollections();
    const bool loaded = LoadCollections(doc, path, &frame_.Folders(), frame_.Boxes());
    // Cleared after loading, so that filling the document does not count as a change by the user,
    // and before the caption and commands are updated.
    doc.SetModifiedFlag(false);
    doc.NotifyCollectionsReplaced();
    frame_.UpdateCaption();
    frame_.UpdateCommandUi();
    if (loaded) frame_.Recent().CollectionFileUsed(path);
    return loaded;
}

void CollectionCommands::DumpSelectedCollection()
{
    tag_Folder* collection = frame_.GetCollectionsList()->SelectedCollection();
    if (!collection) {
        frame_.Boxes().Show("no collection selected", MessageButtons::Ok);
        return;
    }
    DumpCollection(collection);
}

void CollectionCommands::DumpCollection(tag_Folder* collection)
{
    const std::string folder = frame_.PickFolder();
    if (!folder.empty()) DumpCollectionTo(folder, collection);
}

void CollectionCommands::AddFilesToCollection(tag_Folder* collection, const std::vector<std::string>& paths)
{
    if (collection) frame_.Document().AddFilesToCollection(*collection, paths, &frame_.Folders());
}

// Without a prompt service this returns false, just as for a cancelled prompt, and NewCollection
// then adds nothing.
bool CollectionCommands::PromptText(const std::string& title, std::string& answer)
{
    ITextPrompt* prompt = frame_.Services().Prompt;
    return prompt && prompt->Ask(title, answer);
}

void CollectionCommands::DumpCollectionTo(const std::string& folder, tag_Folder* collection)
{
    if (!collection) return;
    if (!IsSingleFolderName(collection->Name)) {
        std::string shown = collection->Name;
        // Makes a zero byte visible in the message: "a", zero byte, "b" is shown as "a?b".
        std::replace(shown.begin(), shown.end(), '\0', '?');
        frame_.Boxes().Show("cannot dump the collection \"" + shown +
                                "\": its name is not usable as a folder name. Rename the collection first.",
                            MessageButtons::Ok);
        return;
    }
    // Relies on the name check above: joining "/out" with "/etc" would give "/etc", and with ".."
    // the parent folder.
    const fs::path target = fs::path(folder) / collection->Name;
    std::error_code ec;
    if (!fs::create_directory(target, ec) || ec) {
        if (frame_.Boxes().Show("folder allready existing. continue?", MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
    }
    // A copy of the list: the records stay held while their files are copied.
    const std::vector<RecordPtr> members = collection->Records;
    // When the folder was there before, files with a member's name are replaced and its other
    // files stay.
    for (const RecordPtr& record : members) ReplaceByCopy(record->Path, target / record->Name);
    frame_.Boxes().Show("Ready", MessageButtons::Ok);
}


}  // namespace wavoria
