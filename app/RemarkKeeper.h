#pragma once

#include "core/WavoriaDoc.h"

namespace wavoria {

class LibraryIndex;

// Keeps the user's comments, colours, favourite marks and tags in the
// library index as they are made: each edit, committed before the edit
// returns, and the comments and colours a collection file brings when it is
// opened (its audios get their favourite marks and tags from the index
// then). GUI thread. The document and
// the index outlive the keeper.
class RemarkKeeper {
public:
    RemarkKeeper(CWavoriaDoc& doc, LibraryIndex& index);

private:
    void Keep(const DocumentChange& change);

    CWavoriaDoc& doc_;
    LibraryIndex& index_;
    CWavoriaDoc::ChangeListeners::Subscription subscription_;
};

}  // namespace wavoria
