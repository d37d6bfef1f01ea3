#pragma once

#include <string>

#include "collections/CollectionWindowHost.h"

namespace wavoria {

// What the collections list asks of the main window, besides what the
// collection window it owns asks. Tests put a fake here.
class ICollectionListHost : public ICollectionWindowHost {
public:
    // "New collection": prompts for the name and appends the row.
    virtual void NewCollection() = 0;
    // "Remove collection": the selected row's collection, without a question.
    virtual void RemoveSelectedCollection() = 0;
    // The modal text prompt titled title, its field empty: true with answer
    // set when the user confirms, false when the prompt was cancelled.
    virtual bool PromptText(const std::string& title, std::string& answer) = 0;
};

}  // namespace wavoria
