#include <gtest/gtest.h>

#include <string>

#include "extras/PathText.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

// A name that is not valid UTF-8 shows with U+FFFD in a dialog; the bytes
// of the entry it names are found again, whatever else the path holds.
TEST(ExistingPathBytes, FindsTheEntryAFileDialogShowsAsText)
{
    test::TempDir dir;
    dir.MakeDir("caf\xe9/sub\xff");
    dir.MakeDir("plain/\xc3\xa9t\xc3\xa9");  // valid UTF-8: shown as it is
    dir.MakeDir("twins/a\xfe");
    dir.MakeDir("twins/a\xff");  // both show as "a\uFFFD"
    struct Case {
        std::string Bytes;     // what the file system holds
        std::string Expected;  // what comes back from its text
    };
    const Case cases[] = {
        {dir.Sub("caf\xe9/sub\xff"), dir.Sub("caf\xe9/sub\xff")},
        {dir.Sub("caf\xe9"), dir.Sub("caf\xe9")},
        {dir.Sub("plain/\xc3\xa9t\xc3\xa9"), dir.Sub("plain/\xc3\xa9t\xc3\xa9")},
        // A name no entry has (a file to be saved) keeps the text's bytes.
        {dir.Sub("caf\xe9/new\xff.wavorix"), dir.Sub("caf\xe9/new\xef\xbf\xbd.wavorix")},
        // Two entries show alike: neither is guessed.
        {dir.Sub("twins/a\xfe"), dir.Sub("twins/a\xef\xbf\xbd")},
    };
    for (const Case& c : cases) {
        const QString shown = PathText(c.Bytes);
        EXPECT_EQ(ExistingPathBytes(shown), c.Expected) << shown.toStdString();
    }
}

}  // namespace
}  // namespace wavoria
