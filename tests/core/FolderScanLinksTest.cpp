#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FolderScan.h"
#include "tests/core/RecordingTarget.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

namespace fs = std::filesystem;
using test::RecordingTarget;
using test::Report;
using test::TempDir;

// Makes a link to target named after the first candidate that the folder's
// listing gives before (or after) sibling; empty when no candidate does.
std::string LinkListed(const std::string& folder, const std::string& target, const std::string& sibling, bool before)
{
    for (int i = 0; i < 64; ++i) {
        const std::string name = "link" + std::to_string(i);
        fs::create_directory_symlink(target, folder + "/" + name);
        const auto order = test::ListingOrder(folder);
        const auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
        if ((at(name) < at(sibling)) == before) return name;
        fs::remove(folder + "/" + name);
    }
    return std::string();
}

// Where a real folder and a link to it are both in the tree, the real folder
// keeps its files whichever the listing gives first; links back to a parent
// stay empty folders, as before.
TEST(FolderScanLinks, ARealFolderKeepsItsFilesWhereverALinkToItIsListed)
{
    struct Case {
        const char* What;
        const char* LinkIn;  // folder below the root that holds the link
        const char* Target;  // link target, below the root ("" for the root)
        bool LinkFirst;      // the link's folder is listed before the target's
    };
    const Case cases[] = {
        {"a sibling link listed first", "", "a", true},      {"a sibling link listed after", "", "a", false},
        {"a link in a folder listed first", "x", "a", true}, {"a link back to the root", "x", "", true},
        {"a link back to its own folder", "a", "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir scratch;
        const std::string top = scratch.MakeDir("root");
        scratch.WriteFile("root/a/one.wav", "x");
        scratch.WriteFile("root/a/two.wav", "x");
        if (*c.LinkIn) scratch.MakeDir(std::string("root/") + c.LinkIn);
        const std::string target = *c.Target ? top + "/" + c.Target : top;
        std::string linkPath;
        if (std::string(c.LinkIn) == "x") {
            // Order the folders, not the link: find a name for x on the wanted side of a.
            fs::remove(top + "/x");
            const std::string holder = LinkListed(top, target, "a", c.LinkFirst);
            if (holder.empty()) GTEST_SKIP() << "no name the listing gives on that side";
            fs::remove(top + "/" + holder);
            fs::create_directory(top + "/" + holder);
            fs::create_directory_symlink(target, top + "/" + holder + "/lnk");
            linkPath = top + "/" + holder + "/lnk";
        } else if (*c.LinkIn) {
            fs::create_directory_symlink(target, top + "/" + c.LinkIn + "/lnk");
            linkPath = top + "/" + c.LinkIn + "/lnk";
        } else {
            const std::string name = LinkListed(top, target, "a", c.LinkFirst);
            if (name.empty()) GTEST_SKIP() << "no name the listing gives on that side";
            linkPath = top + "/" + name;
        }

        RecordingTarget seen;
        ScanContext ctx;
        ctx.Frame = &seen;
        ScanFolderTree(ctx, top);

        const Report* real = seen.Find(top + "/a", true);
        const Report* link = seen.Find(linkPath, true);
        ASSERT_NE(real, nullptr);
        ASSERT_NE(link, nullptr) << "the link still shows in the tree";
        EXPECT_EQ(real->Folder->DisplayCount, 2);
        EXPECT_EQ(link->Folder->DisplayCount, 0);
        const auto files =
            std::count_if(seen.Reports.begin(), seen.Reports.end(), [](const Report& r) { return !r.IsFolder; });
        EXPECT_EQ(files, 2) << "each file is reported once";
        for (const Report& r : seen.Reports)
            EXPECT_NE(r.Path.rfind(linkPath + "/", 0), 0u) << "nothing is walked through the link: " << r.Path;
    }
}

// A folder inside the tree that the real walk cannot list is still reached
// through a link to it, and a link to a folder outside the tree is walked
// where it is met (with everything below it in place).
TEST(FolderScanLinks, ALinkIsWalkedWhereTheRealWalkDoesNotReach)
{
    TempDir dir;
    const std::string root = dir.MakeDir("root");
    dir.WriteFile("root/locked/inner/deep.wav", "x");
    dir.WriteFile("outside/pack/p.wav", "x");
    fs::create_directory_symlink(root + "/locked/inner", root + "/in");
    fs::create_directory_symlink(dir.Sub("outside"), root + "/ext");
    fs::permissions(root + "/locked", fs::perms::owner_exec);  // may be entered by path, not listed
    RecordingTarget target;
    ScanContext ctx;
    ctx.Frame = &target;
    ScanFolderTree(ctx, root);
    fs::permissions(root + "/locked", fs::perms::owner_all);
    const auto lines = target.Lines(root);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("folder ext/pack"));
    EXPECT_TRUE(has("file ext/pack/p.wav"));
    if (geteuid() != 0) {  // root lists every folder: then the real walk finds it first
        EXPECT_TRUE(has("file in/deep.wav"));
    } else {
        EXPECT_TRUE(has("file locked/inner/deep.wav"));
        EXPECT_FALSE(has("file in/deep.wav"));
    }
}

}  // namespace
}  // namespace wavoria
