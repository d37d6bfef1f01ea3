#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/LibraryIndex.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

// A library of a few thousand files, as a walk finds it; round shifts the
// dates and drops some files, so each walk changes what the index holds.
LibrarySnapshot Walk(int round)
{
    LibrarySnapshot library;
    library.Folders.push_back({"/lib", "/lib", -1});
    for (int f = 0; f < 20; ++f) library.Folders.push_back({"/lib/d" + std::to_string(f), "d" + std::to_string(f), 0});
    for (int i = 0; i < 3000; ++i)
        if ((i + round) % 7 != 0) library.Files.push_back({1 + i % 20, "s" + std::to_string(i) + ".wav", i, round, i, {}, {}});
    return library;
}

WaveBitmap Picture(int seed)
{
    WaveBitmap picture;
    for (int x = 0; x < WaveBitmap::Width; ++x) picture.At(x, (x * seed) % WaveBitmap::Height) = 0xFFFF0000u;
    return picture;
}

// The child: edits comments, walks (stores the library), keeps format facts
// and pictures until it is killed, writing "open" once the index is open, then the
// number of each comment edit once it has returned.
[[noreturn]] void Work(const std::string& folder, int first, int writeFd)
{
    auto opened = LibraryIndex::Open(folder);
    if (!opened.Index) _exit(3);
    if (write(writeFd, "open\n", 5) < 0) _exit(5);
    for (int i = first;; ++i) {
        if (!opened.Index->SetRemark("/lib/d1/c" + std::to_string(i) + ".wav", {"edit " + std::to_string(i), i}))
            _exit(4);
        const std::string line = std::to_string(i) + "\n";
        if (write(writeFd, line.data(), line.size()) < 0) _exit(5);
        if (i % 5 == 0) opened.Index->StoreLibrary("/lib", Walk(i));
        if (i % 4 == 0) {
            std::vector<FileFacts> facts;
            for (int f = 0; f < 60; ++f)
                facts.push_back({"/lib/d" + std::to_string(1 + f % 20) + "/s" + std::to_string(f) + ".wav", f,
                                 i * 1'000'000'000LL, AudioInfo{0x10002, 44100, 2, f}});
            opened.Index->StoreFacts(facts);
        }
        if (i % 3 == 0) {
            for (int p = 0; p < 70; ++p)
                opened.Index->StorePicture({"/lib/d2/s" + std::to_string(p) + ".wav", i, p, 4000}, Picture(p + i), {});
        }
    }
}

TEST(IndexKillTest, KilledAtAnyMomentTheIndexOpensWholeWithEveryEndedEdit)
{
    test::TempDir dir;
    std::mt19937 random(20261216);
    std::set<int> ended;
    int next = 0;
    for (int round = 0; round < 100; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            Work(dir.Path(), next, pipeFds[1]);
        }
        close(pipeFds[1]);
        // Let it run a random while, reading what it finished, then kill it:
        // counted from its start in odd rounds (so that some kills hit the
        // opening), from the opening in even ones (so that edits happen
        // however slow the build).
        const int runMs = std::uniform_int_distribution<int>(1, 60)(random);
        std::string got;
        auto readSome = [&](int timeoutMs) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            }
        };
        for (int waited = 0; round % 2 == 0 && got.find("open\n") == std::string::npos && waited < 10000; ++waited)
            readSome(1);
        for (int waited = 0; waited < runMs; ++waited) readSome(1);
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        for (std::size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1) {
            if (got.compare(at, end - at, "open") == 0) continue;
            const int i = std::stoi(got.substr(at, end - at));
            ended.insert(i);
            next = std::max(next, i + 1);
        }

        auto opened = LibraryIndex::Open(dir.Path());
        ASSERT_TRUE(opened.Index) << "after kill " << round << ": " << opened.Message;
        ASSERT_EQ(opened.Message, "") << "after kill " << round;
        ASSERT_EQ(opened.Index->IntegrityCheck(), "ok") << "after kill " << round;
        const auto remarks = opened.Index->LoadRemarks();
        for (int i : ended) {
            const auto found = remarks.find("/lib/d1/c" + std::to_string(i) + ".wav");
            ASSERT_NE(found, remarks.end()) << "edit " << i << " lost after kill " << round;
            EXPECT_EQ(found->second, (FileRemark{"edit " + std::to_string(i), i}));
        }
        // A walk cut off leaves the one before it, with part of its own.
        if (const auto library = opened.Index->LoadLibrary("/lib")) {
            ASSERT_FALSE(library->Folders.empty());
            EXPECT_EQ(library->Folders.front().Path, "/lib");
            EXPECT_GT(library->Files.size(), 2000u);
        }
        // Edits a killed child made but could not report are skipped over.
        next += 1000;
    }
    EXPECT_GT(ended.size(), 100u);
}

}  // namespace
}  // namespace wavoria
