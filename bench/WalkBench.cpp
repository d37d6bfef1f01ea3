// The folder walk against find(1) on the same tree.
//
//   walk_bench DIR [--runs N] [--collect-every K]
//
// The walk's target builds the model as the main frame's scan handlers do:
// one tag_Folder per reported folder appended to the frame's Folders, and per
// reported file a lookup by path over Folders and then over the document's
// collections, attaching the record found or creating a new one. Every K-th
// file of a first, warming walk is put into the document's default
// collection (0: none), so the timed walks also find and attach records the
// way a user's collections make them do.
//
// The reference is `find DIR -printf '%p %C@ %T@\n' > /dev/null`: one pass
// over the tree that lists every entry with two of its times, as the walk
// does. Both run with a warm cache, taking turns; the figures are the best
// and the median of N runs of each, and the ratio of the two bests, in wall
// time (the goal) and in CPU time (steadier on a busy machine).

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/AudioRecords.h"
#include "core/FolderScan.h"
#include "core/PathHelpers.h"
#include "core/WavoriaDoc.h"

namespace {

using namespace wavoria;
using wavoria::bench::Best;
using wavoria::bench::ChildCpuSeconds;
using wavoria::bench::Cpus;
using wavoria::bench::Measure;
using wavoria::bench::Median;
using wavoria::bench::TimeSeconds;
using wavoria::bench::Timing;
using wavoria::bench::Walls;

constexpr double GoalRatio = 1.2;

class ModelTarget final : public IScanTarget {
public:
    ModelTarget(FolderList& folders, CWavoriaDoc& doc) : folders_(folders), doc_(doc) {}

    void OnScanFolder(ScanItemInfo& reply, const ScanItemInfo& request) override
    {
        tag_Folder* folder = folders_.Append(std::make_unique<tag_Folder>(*request.Name, *request.Path));
        reply.Folder = folder;
        reply.Item = folder;  // stands in for the tree item
        ++FolderCount;
    }

    void OnScanFile(ScanItemInfo& reply, const ScanItemInfo& request) override
    {
        const std::string& path = *request.Path;
        CAudioDataRecord* record = FindRecordByPath(folders_, path);
        if (!record) record = FindRecordByPath(doc_.Collections, path);
        if (record) {
            AttachRecord(*request.Folder, *record);
            ++FoundCount;
        } else {
            record = CreateRecord(path, CSonderRoutinen::GetFileName(path), *request.Folder);
        }
        reply.AudioRecord = record->shared_from_this();
        ++FileCount;
    }

    long FolderCount = 0;
    long FileCount = 0;
    long FoundCount = 0;  // files whose record a collection already held

private:
    FolderList& folders_;
    CWavoriaDoc& doc_;
};

struct WalkResult {
    long Folders = 0, Files = 0, Found = 0;
};

// One scan as the frame starts it; folders holds its result afterwards.
WalkResult Walk(const std::string& root, FolderList& folders, CWavoriaDoc& doc)
{
    ModelTarget target(folders, doc);
    ScanContext ctx;
    ctx.Frame = &target;
    ScanFolderTree(ctx, root);
    WalkResult r;
    r.Folders = target.FolderCount;
    r.Files = target.FileCount;
    r.Found = target.FoundCount;
    return r;
}

int Usage()
{
    std::fprintf(stderr, "usage: walk_bench DIR [--runs N] [--collect-every K]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root;
    int runs = 3;
    long collectEvery = 100;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--collect-every") && i + 1 < argc)
            collectEvery = std::atol(argv[++i]);
        else if (argv[i][0] == '-' || !root.empty())
            return Usage();
        else
            root = argv[i];
    }
    if (root.empty() || runs < 1 || collectEvery < 0) return Usage();
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "walk_bench: %s is not a folder\n", root.c_str());
        return 2;
    }

    CWavoriaDoc doc;
    doc.OnNewDocument();

    // Warm the cache and fill the default collection from what was found.
    {
        FolderList folders;
        const double warmSeconds = TimeSeconds([&] { Walk(root, folders, doc); });
        tag_Folder& collection = *doc.Collections.front();
        long n = 0;
        if (collectEvery > 0) {
            for (const auto& folder : folders)
                for (const RecordPtr& record : folder->Records)
                    if (n++ % collectEvery == 0) {
                        AttachRecord(collection, *record);
                        record->Comment = "picked while browsing";
                        record->Color = 0x00336699;
                    }
        }
        std::printf("warming walk:     %.3f s\n", warmSeconds);
    }

    // Walk and find take turns, so that other work on the machine weighs on
    // both alike.
    const std::string findCommand = "find " + wavoria::bench::ShellQuote(root) + " -printf '%p %C@ %T@\\n' > /dev/null";
    std::vector<Timing> walkTimes, findTimes;
    std::vector<double> clearTimes;
    WalkResult last;
    for (int i = 0; i < runs; ++i) {
        FolderList folders;
        walkTimes.push_back(Measure([&] { last = Walk(root, folders, doc); }));
        clearTimes.push_back(TimeSeconds([&] { folders.DestroyAll(); }));

        int status = 0;
        findTimes.push_back(Measure([&] { status = std::system(findCommand.c_str()); }, ChildCpuSeconds));
        if (status != 0) {
            std::fprintf(stderr, "walk_bench: find failed (status %d)\n", status);
            return 1;
        }
    }

    const double walkBest = Best(Walls(walkTimes)), findBest = Best(Walls(findTimes));
    const double ratio = findBest > 0 ? walkBest / findBest : 0.0;
    const double walkCpu = Best(Cpus(walkTimes)), findCpu = Best(Cpus(findTimes));
    std::printf("tree:             %s\n", root.c_str());
    std::printf("reported:         %ld folders, %ld files (%ld of them held by the collection)\n", last.Folders,
                last.Files, last.Found);
    std::printf("walk:             best %.3f s, median %.3f s (%d runs, warm cache); CPU best %.3f s\n", walkBest,
                Median(Walls(walkTimes)), runs, walkCpu);
    std::printf("find -printf:     best %.3f s, median %.3f s (%d runs); CPU best %.3f s (find and its shell)\n",
                findBest, Median(Walls(findTimes)), runs, findCpu);
    std::printf("ratio walk/find:  %.2fx (goal <= %.1fx): %s; in CPU time %.2fx\n", ratio, GoalRatio,
                ratio <= GoalRatio ? "met" : "MISSED", findCpu > 0 ? walkCpu / findCpu : 0.0);
    std::printf("clearing folders: best %.3f s (not part of the walk)\n", Best(clearTimes));
    return 0;
}
