// The collection reader on arbitrary bytes: a load must neither crash nor
// leak, whatever it loads must be written and read again, and what the save
// check accepts must come back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/CollectionFile.h"
#include "core/CollectionTextCheck.h"
#include "core/WavoriaDoc.h"
#include "tests/fuzz/FuzzFile.h"

namespace {

using namespace wavoria;

class SilentBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string&, MessageButtons) override { return MessageAnswer::Ok; }
};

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
    // The file has no escaping: whatever the save check lets through without
    // asking must come back exactly.
    if (!FindUnsavableTexts(first).empty()) return 0;
    Check(second.Collections.size() == first.Collections.size());
    Check(FormatCollections(second) == written);
    return 0;
}
