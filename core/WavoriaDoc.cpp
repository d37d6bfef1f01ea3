#include "core/WavoriaDoc.h"

#include <algorithm>

namespace wavoria {

CWavoriaDoc::~CWavoriaDoc()
{
    RemoveAllCollections();
}

tag_Folder* CWavoriaDoc::AddCollection(std::string name)
{
    tag_Folder* collection = Collections.Append(std::make_unique<tag_Folder>(std::move(name)));
    SetModifiedFlag();
    return collection;
}

void CWavoriaDoc::DeleteCollection(tag_Folder* collection)
{
    Collections.Destroy(collection);
}

void CWavoriaDoc::RemoveAllCollections()
{
    Collections.DestroyAll();
}

void CWavoriaDoc::FindCollectionsHolding(const CAudioDataRecord& record, std::vector<tag_Folder*>& out) const
{
    out.clear();
    for (const auto& c : Collections) {
        // The back links say it without walking the collection's records.
        const auto& holders = record.Containers;
        const bool holds = std::find(holders.begin(), holders.end(), c.get()) != holders.end();
        if (holds) out.push_back(c.get());
    }
}

void CWavoriaDoc::SetComment(CAudioDataRecord& record, std::string comment)
{
    record.Comment = std::move(comment);
    recordChanged_.Notify(record);
}

void CWavoriaDoc::SetColor(CAudioDataRecord& record, std::int32_t color)
{
    record.Color = color;
    recordChanged_.Notify(record);
}

bool CWavoriaDoc::OnNewDocument()
{
    SetTitle(NewTitle);
    AddCollection(DefaultCollectionName);
    SetModifiedFlag(false);
    return true;
}

bool CWavoriaDoc::SaveModified(ISaveChangesHost& host)
{
    if (!IsModified()) return true;
    switch (host.AskSaveChanges(SaveChangesQuestion)) {
        case MessageAnswer::No:
            return true;
        case MessageAnswer::Yes:
            // The application stays open after saving; a saved document closes
            // without a question the next time.
            host.RunSaveCollections();
            return false;
        default:
            return false;
    }
}

}  // namespace wavoria
