/*
 * Checks by table how CSonderRoutinen cuts a path into directory and file name, and a name into
 * its extension.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/PathHelpers.h"

namespace wavoria {
namespace {

TEST(PathHelpers, ExtensionIsEverythingAfterTheFirstDot)
{
    struct Case {
        const char* Name;
        const char* Extension;
    };
    // Later dots belong to the extension, so "a..b" gives ".b". "take." and "noise" both give an
    // empty text, so the result cannot tell a trailing dot from none.
    const Case cases[] = {
        {"kick.wav", "wav"},
        {"Snare.WAV", "WAV"},
        {"Kick.01.wav", "01.wav"},
        {".wav", "wav"},
        {"take.", ""},
        {"noise", ""},
        {"", ""},
        {"a..b", ".b"},
    };
    for (const auto& c : cases) EXPECT_EQ(CSonderRoutinen::GetExtension(c.Name), c.Extension) << c.Name;
}

TEST(PathHelpers, FileNameAndDirectorySplitAtTheLastSeparator)
{
    struct Case {
        const char* Path;
        const char* FileName;
        const char* Directory;
    };
    // The separator itself goes to neither part: "//x" splits at index 1 into "/" and "x", and
    // "/Samples/" leaves an empty file name.
    const Case cases[] = {
        {"/Samples/kick.wav", "kick.wav", "/Samples"},
        {"/Samples/Drums/Kick.01.wav", "Kick.01.wav", "/Samples/Drums"},
        {"kick.wav", "kick.wav", ""},
        {"Samples/kick.wav", "kick.wav", "Samples"},
        {"/kick.wav", "/kick.wav", ""},  // a separator at index 0 does not split
        {"/", "/", ""},
        {"", "", ""},
        {"/Samples/", "", "/Samples"},
        {"//x", "x", "/"},
        {"/a b/c.d/e", "e", "/a b/c.d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(CSonderRoutinen::GetFileName(c.Path), c.FileName);
        EXPECT_EQ(CSonderRoutinen::GetDirectory(c.Path), c.Directory);
    }
}

}  // namespace
}  // namespace wavoria
