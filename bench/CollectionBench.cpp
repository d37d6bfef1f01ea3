// Saving and loading one collection of many files.
//
//   collection_bench [--files N] [--folders M] [--runs R]
//
// Makes N empty files in M folders of a temporary tree, a document with one
// collection holding a record for each (with comments and colours), then
// times SaveCollections and LoadCollections into a fresh document (which
// includes the existence test of every file). For comparison it times a plain
// std::ofstream write of the same bytes, and shows where a save and a load
// spend their time, and the check of the texts that a save from the window
// makes first. Last, it times releasing a collection of 200,000 entries
// that repeat one path against one of 200,000 distinct paths.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/AudioRecords.h"
#include "core/CollectionFile.h"
#include "core/CollectionTextCheck.h"
#include "core/PathHelpers.h"
#include "core/WavoriaDoc.h"

namespace {

using namespace wavoria;
using wavoria::bench::Best;
using wavoria::bench::Cpus;
using wavoria::bench::Measure;
using wavoria::bench::TimeSeconds;
using wavoria::bench::Timing;
using wavoria::bench::Walls;

constexpr double SaveGoal = 0.1;
constexpr double LoadGoal = 1.0;

class SilentBoxes final : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageButtons) override
    {
        std::fprintf(stderr, "collection_bench: message box \"%s\"\n", text.c_str());
        ++Shown;
        return MessageAnswer::Ok;
    }
    int Shown = 0;
};

std::vector<std::string> MakeFiles(const std::string& root, long files, long folders)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files));
    char name[96];
    for (long f = 0; f < folders; ++f) {
        std::snprintf(name, sizeof name, "/Pack %03ld", f);
        const std::string dir = root + name;
        if (mkdir(dir.c_str(), 0777) != 0) return {};
        for (long i = f; i < files; i += folders) {
            std::snprintf(name, sizeof name, "/Kick %06ld tight.wav", i);
            std::string path = dir + name;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return {};
            close(fd);
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

void Fill(tag_Folder& collection, const std::vector<std::string>& paths)
{
    std::uint32_t mix = 2463534242u;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        CAudioDataRecord* r = CreateRecord(paths[i], CSonderRoutinen::GetFileName(paths[i]), collection);
        switch (i % 4) {
            case 0:
                break;  // no comment, no colour
            case 1:
                r->Comment = "punchy, good for the intro";
                break;
            case 2:
                r->Comment = "too much low end\r\nfilter below 40 Hz";
                break;
            default:
                r->Comment = "ok";
                break;
        }
        mix ^= mix << 13;
        mix ^= mix >> 17;
        mix ^= mix << 5;
        r->Color = i % 3 == 0 ? -1 : static_cast<std::int32_t>(mix & 0xFFFFFF);
    }
}

bool PlainWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The same bytes with the flush to disk that a safe save makes.
bool SyncedWrite(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// Releasing a collection of `entries` entries that name `distinct` paths in
// turn (one path repeated, or every path once), with the collections list
// that indexes them, as closing the document does.
double TimeTeardown(long entries, long distinct)
{
    auto collections = std::make_unique<FolderList>();
    tag_Folder* collection = collections->Append(std::make_unique<tag_Folder>("Teardown"));
    std::vector<CAudioDataRecord*> records;
    char name[64];
    for (long i = 0; i < entries; ++i) {
        if (i < distinct) {
            std::snprintf(name, sizeof name, "/lib/Pack %03ld/Kick %06ld.wav", i % 100, i);
            records.push_back(CreateRecord(name, CSonderRoutinen::GetFileName(name), *collection));
        } else {
            AttachRecord(*collection, *records[static_cast<std::size_t>(i % distinct)]);
        }
    }
    return TimeSeconds([&] { collections.reset(); });
}

// The floor: the standard library alone freeing as many shared pointers.
double TimeSharedPointerRelease(long entries)
{
    auto one = std::make_shared<std::string>("/lib/Pack 000/Kick 000000.wav");
    std::vector<std::shared_ptr<std::string>> held(static_cast<std::size_t>(entries), one);
    one.reset();
    return TimeSeconds([&] { std::vector<std::shared_ptr<std::string>>().swap(held); });
}

int Usage()
{
    std::fprintf(stderr, "usage: collection_bench [--files N] [--folders M] [--runs R]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    long files = 100000, folders = 100;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            files = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--folders") && i + 1 < argc)
            folders = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            return Usage();
    }
    if (files < 1 || folders < 1 || runs < 1) return Usage();

    wavoria::bench::TempFolder tree("wavoria-collbench-");
    std::vector<std::string> paths;
    const double makeSeconds = TimeSeconds([&] { paths = MakeFiles(tree.Path(), files, folders); });
    if (paths.size() != static_cast<std::size_t>(files)) {
        std::fprintf(stderr, "collection_bench: cannot create the files below %s\n", tree.Path().c_str());
        return 1;
    }
    std::printf("made %ld empty files in %ld folders in %.2f s\n", files, folders, makeSeconds);

    CWavoriaDoc doc;
    Fill(*doc.AddCollection("All Kicks"), paths);

    const std::string collectionPath = tree.Path() + "/bench.wavorix";
    const std::string plainPath = tree.Path() + "/plain.txt";

    std::vector<Timing> save, load;
    std::vector<double> format, plain, synced, statTimes, openTimes;
    std::string text;
    for (int i = 0; i < runs; ++i) {
        bool ok = true;
        save.push_back(Measure([&] { ok = SaveCollections(collectionPath, doc); }));
        if (!ok) {
            std::fprintf(stderr, "collection_bench: SaveCollections failed\n");
            return 1;
        }
        format.push_back(TimeSeconds([&] { text = FormatCollections(doc); }));
        plain.push_back(TimeSeconds([&] { ok = PlainWrite(plainPath, text); }));
        if (ok) synced.push_back(TimeSeconds([&] { ok = SyncedWrite(plainPath, text); }));
        if (!ok) {
            std::fprintf(stderr, "collection_bench: cannot write %s\n", plainPath.c_str());
            return 1;
        }
    }
    struct stat st {};
    stat(collectionPath.c_str(), &st);

    const FolderList noScannedFolders;
    for (int i = 0; i < runs; ++i) {
        CWavoriaDoc loaded;
        SilentBoxes boxes;
        bool ok = true;
        load.push_back(Measure([&] { ok = LoadCollections(loaded, collectionPath, &noScannedFolders, boxes); }));
        const bool complete =
            ok && loaded.Collections.size() == 1 && loaded.Collections.front()->Records.size() == paths.size();
        if (!complete) {
            std::fprintf(stderr, "collection_bench: the loaded document does not hold the saved collection\n");
            return 1;
        }
        long missing = 0;
        for (const RecordPtr& r : loaded.Collections.front()->Records) missing += r->HasFlag(FileMissing);
        if (missing != 0) {
            std::fprintf(stderr, "collection_bench: %ld existing files were marked missing\n", missing);
            return 1;
        }
    }
    // What the existence test alone costs, as the load makes it (stat) and
    // with an open and close of each file.
    for (int i = 0; i < runs; ++i) {
        statTimes.push_back(TimeSeconds([&] {
            for (const std::string& p : paths) {
                struct stat fileStat {};
                stat(p.c_str(), &fileStat);
            }
        }));
        openTimes.push_back(TimeSeconds([&] {
            for (const std::string& p : paths) {
                const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) close(fd);
            }
        }));
    }

    // The check of every name, path and comment that a save from the
    // window makes first; its floor looks for the same two bytes with memchr.
    std::vector<double> check, scan;
    std::size_t unsavable = 0, hits = 0;
    for (int i = 0; i < runs; ++i) {
        check.push_back(TimeSeconds([&] { unsavable = FindUnsavableTexts(doc).size(); }));
        scan.push_back(TimeSeconds([&] {
            for (const RecordPtr& r : doc.Collections.front()->Records)
                hits += std::memchr(r->Path.data(), '<', r->Path.size()) != nullptr ||
                        std::memchr(r->Comment.data(), '<', r->Comment.size()) != nullptr ||
                        std::memchr(r->Path.data(), '\0', r->Path.size()) != nullptr ||
                        std::memchr(r->Comment.data(), '\0', r->Comment.size()) != nullptr;
        }));
    }
    if (unsavable != 0 || hits != 0) {
        std::fprintf(stderr, "collection_bench: the check found texts that cannot be saved\n");
        return 1;
    }

    constexpr long TeardownEntries = 200000;
    std::vector<double> repeated, distinct, pointers;
    for (int i = 0; i < runs; ++i) {
        repeated.push_back(TimeTeardown(TeardownEntries, 1));
        distinct.push_back(TimeTeardown(TeardownEntries, TeardownEntries));
        pointers.push_back(TimeSharedPointerRelease(TeardownEntries));
    }

    const double saveBest = Best(Walls(save)), loadBest = Best(Walls(load));
    std::printf("collection file:  %ld records, %lld bytes\n", files, static_cast<long long>(st.st_size));
    std::printf("save:             best %.3f s (goal <= %.1f s): %s; CPU best %.3f s\n", saveBest, SaveGoal,
                saveBest <= SaveGoal ? "met" : "MISSED", Best(Cpus(save)));
    std::printf("  formatting:     best %.3f s\n", Best(format));
    std::printf("plain write:      best %.3f s (std::ofstream, same bytes, no flush to disk)\n", Best(plain));
    std::printf("write + fsync:    best %.3f s (same bytes)\n", Best(synced));
    std::printf("load:             best %.3f s (goal <= %.1f s): %s; CPU best %.3f s\n", loadBest, LoadGoal,
                loadBest <= LoadGoal ? "met" : "MISSED", Best(Cpus(load)));
    std::printf("  existence test: best %.3f s (stat of every file, alone); open and close instead: %.3f s\n",
                Best(statTimes), Best(openTimes));
    std::printf("check before save: best %.3f s (floor: memchr of every path and comment %.3f s)\n", Best(check),
                Best(scan));
    std::printf(
        "teardown of %ld entries: one path repeated best %.3f s, distinct paths best %.3f s "
        "(floor: freeing as many shared pointers %.3f s)\n",
        TeardownEntries, Best(repeated), Best(distinct), Best(pointers));
    return 0;
}
