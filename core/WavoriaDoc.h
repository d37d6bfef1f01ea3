#pragma once

#include <string>
#include <vector>

#include "core/AudioRecords.h"
#include "core/MessageBoxes.h"
#include "core/RecordListeners.h"

namespace wavoria {

// What closing a modified document needs from the GUI.
class ISaveChangesHost {
public:
    virtual ~ISaveChangesHost() = default;
    virtual MessageAnswer AskSaveChanges(const std::string& question) = 0;  // Yes, No or Cancel
    virtual void RunSaveCollections() = 0;  // the "Safe Collections" command: dialog and write
};

// The one document: the user's collections, the caption title and the
// modified flag that decides the question at exit. GUI thread only.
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

    tag_Folder* AddCollection(std::string name);
    void DeleteCollection(tag_Folder* collection);
    void RemoveAllCollections();
    void FindCollectionsHolding(const CAudioDataRecord& record, std::vector<tag_Folder*>& out) const;

    // The user's comment and colour of a record. Every list showing the
    // record hears of the change through RecordChanged(); the modified flag
    // stays as it is (comments and colours alone do not ask to be saved).
    void SetComment(CAudioDataRecord& record, std::string comment);
    void SetColor(CAudioDataRecord& record, std::int32_t color);
    RecordListeners& RecordChanged() { return recordChanged_; }

    // Title "Browse Your Samples", one empty "Default Collection", not modified.
    bool OnNewDocument();
    // True when the document may close now.
    bool SaveModified(ISaveChangesHost& host);

    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

private:
    std::string title_;
    bool modified_ = false;
    RecordListeners recordChanged_;
};

}  // namespace wavoria
