/*
 * Turns each document change into a write to the library index, chosen by the change's kind; when
 * collections are replaced, data also flows back from the index into the records.
 */
#include "app/RemarkKeeper.h"

#include <string>
#include <utility>
#include <vector>

#include "index/LibraryIndex.h"

namespace wavoria {

// The references are bound before the subscription, as declared in the class, so a callback finds
// them ready; it captures this, so the keeper must not move.
RemarkKeeper::RemarkKeeper(CWavoriaDoc& doc, LibraryIndex& index)
    : doc_(doc), index_(index), subscription_(doc.Changes().Subscribe([this](const DocumentChange& c) { Keep(c); }))
{
}

void RemarkKeeper::Keep(const DocumentChange& change)
{
    if (change.What == DocumentChange::Kind::Record && change.Record) {
        index_.SetRemark(change.Record->Path, {change.Record->Comment, change.Record->Color});
    } else if (change.What == DocumentChange::Kind::Favourites && change.Records && !change.Records->empty()) {
        std::vector<std::string> paths;
        for (const CAudioDataRecord* record : *change.Records) paths.push_back(record->Path);
        // The first record's flag is written for all the paths, so one change must carry records
        // that share the same mark.
        index_.SetFavourites(paths, change.Records->front()->HasFlag(Favourite));
    } else if (change.What == DocumentChange::Kind::Tags && change.Records) {
        std::vector<std::pair<std::string, std::vector<std::string>>> files;
        for (const CAudioDataRecord* record : *change.Records)
            files.emplace_back(record->Path, doc_.Tags().Names(record->TagSet));
        index_.SetTags(files);
    } else if (change.What == DocumentChange::Kind::CollectionsReplaced) {
        // A collection file sets its audios' comments and colours; it holds
        // no favourite marks or tags, which come from the index.
        std::vector<std::pair<std::string, FileRemark>> remarks;
        const auto kept = index_.LoadRemarks();
        for (const auto& collection : doc_.Collections)
            for (const RecordPtr& record : collection->Records) {
                remarks.emplace_back(record->Path, FileRemark{record->Comment, record->Color});
                if (const auto found = kept.find(record->Path); found != kept.end()) {
                    // The mark is only ever set here, whereas the tag set is replaced outright; a
                    // path the index lacks leaves both as they are.
                    if (found->second.Favourite) record->SetFlag(Favourite);
                    record->TagSet = doc_.Tags().SetOfNames(found->second.Tags);
                }
            }
        if (!remarks.empty()) index_.SetRemarks(remarks);
    }
}

}  // namespace wavoria
