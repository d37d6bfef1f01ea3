// The collection reader on arbitrary bytes: a load must neither crash nor
// leak, and whatever it loads must survive being written and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/CollectionFile.h"
#include "core/WavoriaDoc.h"
#include "tests/fuzz/FuzzFile.h"

namespace {

using namespace wavoria;

class SilentBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string&, MessageButtons) override { return MessageAnswer::Ok; }
};

// The file has no escaping: a name, path or comment that holds a tag is
// read back differently, so only documents free of them must round-trip.
bool HoldsTag(const CWavoriaDoc& doc)
{
    for (const auto& c : doc.Collections) {
        if (!FindCollectionTag(c->Name).empty()) return true;
        for (const RecordPtr& r : c->Records)
            if (!FindCollectionTag(r->Path).empty() || !FindCollectionTag(r->Comment).empty()) return true;
    }
    return false;
}

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static fuzz::MemoryFile file;
    SilentBoxes boxes;

    CWavoriaDoc first;
    if (!LoadCollections(first, file.Hold(bytes, size), nullptr, boxes)) return 0;
    const std::string written = FormatCollections(first);

    CWavoriaDoc second;
    Check(LoadCollections(second, file.Hold(written.data(), written.size()), nullptr, boxes));
    if (HoldsTag(first)) return 0;
    Check(second.Collections.size() == first.Collections.size());
    Check(FormatCollections(second) == written);
    return 0;
}
