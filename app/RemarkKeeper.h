#pragma once

#include "core/WavoriaDoc.h"

namespace wavoria {

class LibraryIndex;

// Keeps the user's comments and colours in the library index as they are
// made: each edit of one, committed before the edit returns, and those a
// collection file brings when it is opened. GUI thread. The document and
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
