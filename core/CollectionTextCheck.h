#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/WavoriaDoc.h"

namespace wavoria {

// A name, path or comment that the collection file cannot hold as it is: the
// file has no escaping, so a tag string the reader searches for inside it, or
// a zero byte, would make the next load read something else.
struct UnsavableText {
    enum class Field { Name, Path, Comment };
    std::string Collection;  // the collection's name
    Field What = Field::Name;
    std::string Path;    // the record's path (Path, Comment); empty for Name
    std::string Reason;  // the tag string that breaks it, or "a zero byte"
    bool operator==(const UnsavableText&) const = default;
};

// Every text of the document that would not come back unchanged after
// SaveCollections and LoadCollections, in file order; a record is named once
// per collection and field. Empty when the document survives the round trip.
std::vector<UnsavableText> FindUnsavableTexts(const CWavoriaDoc& doc);

// The question asked before such a document is saved: what is affected (at
// most listed lines, then "and N more"), and "Save anyway?".
std::string DescribeUnsavableTexts(const std::vector<UnsavableText>& texts, std::size_t listed = 10);

}  // namespace wavoria
