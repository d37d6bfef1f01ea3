#pragma once

#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/TagBook.h"
#include "core/MessageBoxes.h"
#include "core/Listeners.h"

namespace wavoria {

// What closing a modified document needs from the GUI.
class ISaveChangesHost {
public:
    virtual ~ISaveChangesHost() = default;
    virtual MessageAnswer AskSaveChanges(const std::string& question) = 0;  // Yes, No or Cancel
    virtual void RunSaveCollections() = 0;  // the "Safe Collections" command: dialog and write
};

// What changed in the document, as its views hear it after the change.
struct DocumentChange {
    enum class Kind {
        Record,              // Record's comment or colour
        Members,             // which records Collection holds, or their order
        CollectionAdded,     // Collection was appended
        CollectionRenamed,   // Collection has a new name
        CollectionRemoved,   // Collection is gone: compare the pointer, never follow it
        CollectionsReplaced,  // any collection may have changed, come or gone (Collection is none)
        Favourites,          // the favourite mark of Records changed (all now have the same)
        Tags                 // the tags of Records changed
    };
    Kind What;
    const CAudioDataRecord* Record = nullptr;
    const tag_Folder* Collection = nullptr;
    const std::vector<CAudioDataRecord*>* Records = nullptr;
};

// The one document: the user's collections, the caption title and the
// modified flag that decides the question at exit. GUI thread only.
//
// Every edit of what the collection file stores goes through the document's
// operations: each marks the document modified when it changed something
// the file keeps, and tells the views (Changes()) afterwards. A comment or
// colour of a record that no collection holds is not in the file, so it
// tells the views but leaves the flag alone.
class CWavoriaDoc {
public:
    static constexpr const char* NewTitle = "Browse Your Samples";
    static constexpr const char* DefaultCollectionName = "Default Collection";
    static constexpr const char* SaveChangesQuestion = "Save changes to Database?";

    CWavoriaDoc() = default;
    ~CWavoriaDoc();
    CWavoriaDoc(const CWavoriaDoc&) = delete;
    CWavoriaDoc& operator=(const CWavoriaDoc&) = delete;

    FolderList Collections;

    // Appends an empty collection.
    tag_Folder* AddCollection(std::string name);
    // Renames a collection of the document; false for any other.
    bool RenameCollection(tag_Folder* collection, std::string name);
    // Destroys a collection of the document (records nothing else holds go
    // with it); false for any other.
    bool DeleteCollection(tag_Folder* collection);
    // Every collection goes; tells the views once. Leaves the flag alone:
    // what follows (a new document, a loaded file) decides it.
    void RemoveAllCollections();
    void FindCollectionsHolding(const CAudioDataRecord& record, std::vector<tag_Folder*>& out) const;
    // True when a collection of the document holds the record.
    bool HeldByCollection(const CAudioDataRecord& record) const;

    // What adding does with a record the collection already holds.
    enum class Members {
        StayInPlace,  // left where it is (a drop of audios)
        MoveToEnd     // taken to the end, in the order given ("+" and the menu)
    };
    // Adds the records to a collection of the document, in their order;
    // none is held twice. Returns whether the collection changed.
    bool AddToCollection(tag_Folder& collection, const std::vector<CAudioDataRecord*>& records, Members members);
    // Takes each record's first occurrence out of the collection; a record
    // nothing else holds is destroyed. Returns whether the collection changed.
    // Files dropped on a collection: each path as the record that the scanned
    // folders or the collections already hold for it, or else a new record
    // named by the file; placed as AddToCollection places them (StayInPlace).
    bool AddFilesToCollection(tag_Folder& collection, const std::vector<std::string>& paths,
                              const FolderList* scannedFolders);
    bool RemoveFromCollection(tag_Folder& collection, const std::vector<CAudioDataRecord*>& records);
    // Takes the record out of every collection (its file is gone).
    void RemoveFromAllCollections(CAudioDataRecord& record);
    // Puts to where from stands in every collection that holds from (its
    // file moved to to's path); a collection that holds both keeps to where
    // it was. Returns whether a collection changed.
    bool Relink(CAudioDataRecord& from, CAudioDataRecord& to);

    // The user's comment and colour of a record: every view showing the
    // record hears of it.
    void SetComment(CAudioDataRecord& record, std::string comment);
    void SetColor(CAudioDataRecord& record, std::int32_t color);
    // Marks the records as favourites, or takes the mark off; the views
    // hear once of those that changed. Collection files do not hold the
    // mark: the flag stays alone.
    void SetFavourite(const std::vector<CAudioDataRecord*>& records, bool favourite);
    // The tags every record's TagSet names.
    TagBook& Tags() { return tags_; }
    const TagBook& Tags() const { return tags_; }
    // Gives each record the tags add names and takes those remove names
    // (each a tag: TagBook::Refusal empty); the views hear once of those
    // that changed. Collection files do not hold tags.
    void ChangeTags(const std::vector<CAudioDataRecord*>& records, const std::vector<std::string>& add,
                    const std::vector<std::string>& remove);

    using ChangeListeners = Listeners<DocumentChange>;
    ChangeListeners& Changes() { return changes_; }
    // Whoever changes the collections without the operations above (a file
    // being read) tells the views once it is done.
    void NotifyCollectionsReplaced() { Notify({DocumentChange::Kind::CollectionsReplaced}); }

    // Title "Browse Your Samples", one empty "Default Collection", not modified.
    bool OnNewDocument();
    // True when the document may close now.
    bool SaveModified(ISaveChangesHost& host);

    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

private:
    void Notify(const DocumentChange& change) const { changes_.Notify(change); }
    bool Owns(const tag_Folder* collection) const { return Collections.Contains(collection); }

    std::string title_;
    bool modified_ = false;
    TagBook tags_;
    ChangeListeners changes_;
};

}  // namespace wavoria
