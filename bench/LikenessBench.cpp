// "Find similar" and "Find duplicates" with the real main window
// (offscreen) on a library of 300,000 files reopened from the index, each
// file with synthetic likeness features and a content hash (a tenth of the
// files in groups of three of the same sound). Timed from the key (Ctrl+L)
// or the menu command until the list is painted with the result; the first
// "Find similar" reads the library's features from the index, the next ones
// find them ready. Against SQLite alone reading every file's features, and
// grouping the hashes.
//
//   likeness_bench [--files N]

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/MainFrame.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/IndexedServices.h"
#include "browse/AudioSearch.h"
#include "browse/AudioPane.h"
#include "browse/LeftView.h"
#include "browse/WavoriaView.h"
#include "resources/CommandIds.h"

using namespace wavoria;

namespace {

constexpr double SimilarGoalMs = 50;
constexpr double DuplicatesGoalMs = 200;
constexpr int FilesPerFolder = 50;

// text and n, appended piece by piece: GCC 12 at -O3 warns (-Wrestrict)
// about "d" + std::to_string(n).
std::string Numbered(const char* text, int n, const char* after = "")
{
    std::string s = text;
    s += std::to_string(n);
    s += after;
    return s;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A query of SQLite alone on the index file, timed; the rows it steps.
double SqliteAlone(const std::string& file, const char* sql, long& rows)
{
    sqlite3* db = nullptr;
    rows = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    sqlite3_stmt* st = nullptr;
    double seconds = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        seconds = bench::TimeSeconds([&] {
            long sum = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                sum += sqlite3_column_bytes(st, 0);
                ++rows;
            }
            if (sum < 0) std::printf("-");
        });
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main(int argc, char* argv[])
{
    int files = 300000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--files") == 0) files = std::max(FilesPerFolder, std::atoi(argv[i + 1]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TempFolder settingsHome("likeness_bench_config_");
    setenv("XDG_CONFIG_HOME", settingsHome.Path().c_str(), 1);
    bench::TempFolder data("likeness_bench_data_");
    QApplication app(argc, argv);

    // A library that is not on disk: it opens offline, as the index kept it.
    const std::string root = "/likeness-bench/not-mounted";
    LibrarySnapshot library;
    library.Folders.push_back({root, root, -1});
    for (int f = 0; f < files / FilesPerFolder; ++f)
        library.Folders.push_back({root + "/" + Numbered("d", f), Numbered("d", f), 0});
    std::vector<FileAnalysis> analyses;
    analyses.reserve(static_cast<std::size_t>(files));
    unsigned seed = 12345;
    for (int i = 0; i < files; ++i) {
        const int folder = 1 + i / FilesPerFolder;
        const std::string name = Numbered("s", i, ".wav");
        library.Files.push_back({folder, name, 1000 + i, 1'700'000'000, 1'700'000'000, {}, {}});
        FileAnalysis a{library.Folders[static_cast<std::size_t>(folder)].Path + "/" + name, 1000 + i,
                       std::int64_t{1'700'000'000} * 1'000'000'000, {}};
        a.Analysis.ContentHash = i % 10 == 0 ? 1 + static_cast<std::uint64_t>(i / 30) : 1'000'000 + static_cast<std::uint64_t>(i);
        a.Analysis.Features.Known = true;
        for (std::uint8_t& b : a.Analysis.Features.Values) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
        analyses.push_back(std::move(a));
    }
    bench::IndexedServices indexed("likeness_bench", data.Path());
    LibraryIndex& index = *indexed.Index;
    if (!index.StoreLibrary(root, library)) return 1;
    for (std::size_t at = 0; at < analyses.size(); at += 20000) {
        const std::vector<FileAnalysis> batch(analyses.begin() + static_cast<std::ptrdiff_t>(at),
                                              analyses.begin() +
                                                  static_cast<std::ptrdiff_t>(std::min(at + 20000, analyses.size())));
        if (!index.StoreAnalysis(batch)) return 1;
    }
    analyses.clear();
    std::fprintf(stderr, "likeness_bench: %d files kept in the index\n", files);

    CWavoriaDoc doc;
    doc.OnNewDocument();
    CMainFrame frame(doc, indexed.Services);
    frame.resize(1200, 800);
    frame.show();
    if (!frame.ReopenFolder(root)) {
        std::fprintf(stderr, "likeness_bench: the index does not know %s\n", root.c_str());
        return 1;
    }
    bench::WaitFor([&] { return !frame.Scan().Building(); });
    CWavoriaView* list = frame.GetAudioList();
    AudioSearch* search = frame.GetAudioPane()->Search();
    QTreeWidgetItem* folder = frame.GetFolderTree()->topLevelItem(0)->child(0);
    frame.GetFolderTree()->setCurrentItem(folder);
    bench::WaitFor([&] { return list->model()->rowCount() > 0; });
    bench::PaintWatch watch(list->viewport());
    app.installEventFilter(&watch);

    // Find similar on a row of one folder after another: the key until the
    // result is painted.
    std::vector<double> similarMs;
    std::size_t shown = 0;
    for (int run = 0; run < 6; ++run) {
        frame.GetFolderTree()->setCurrentItem(frame.GetFolderTree()->topLevelItem(0)->child(run * 7));
        bench::RunEventsFor(20);
        list->setCurrentIndex(list->model()->index(run % FilesPerFolder, 0));
        watch.Painted = false;
        QElapsedTimer clock;
        clock.start();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
        QCoreApplication::sendEvent(list, &key);
        bench::WaitFor([&] { return search->ShowsResult() && watch.Painted; });
        similarMs.push_back(clock.nsecsElapsed() / 1e6);
        shown = static_cast<std::size_t>(list->model()->rowCount());
        search->Back();
    }
    const double coldMs = similarMs.front();
    similarMs.erase(similarMs.begin());

    std::vector<double> duplicatesMs;
    std::size_t listed = 0;
    for (int run = 0; run < 3; ++run) {
        search->Back();
        bench::RunEventsFor(20);
        watch.Painted = false;
        QElapsedTimer clock;
        clock.start();
        frame.Action(cmd::FindDuplicates)->trigger();
        bench::WaitFor([&] { return search->ShowsResult() && watch.Painted; });
        duplicatesMs.push_back(clock.nsecsElapsed() / 1e6);
        listed = static_cast<std::size_t>(list->model()->rowCount());
    }

    long featureRows = 0, groupRows = 0;
    const double featuresFloor = SqliteAlone(index.FilePath(), "SELECT features FROM files", featureRows);
    const double groupsFloor =
        SqliteAlone(index.FilePath(),
                    "SELECT content_hash FROM files WHERE content_hash IS NOT NULL GROUP BY content_hash "
                    "HAVING count(*) > 1",
                    groupRows);

    std::printf("likeness: %d files in %zu folders, reopened from the index\n", files, library.Folders.size() - 1);
    std::printf("  find similar, key to painted rows (%zu rows)  first %.1f ms (reads the features)  then median %.1f ms  "
                "worst %.1f ms   goal <= %.0f ms   (SQLite alone reading every file's features: %.1f ms, %ld rows)\n",
                shown, coldMs, Median(similarMs), *std::max_element(similarMs.begin(), similarMs.end()), SimilarGoalMs,
                featuresFloor * 1e3, featureRows);
    std::printf("  find duplicates, command to painted rows (%zu rows)  median %.1f ms  worst %.1f ms   goal <= %.0f ms   "
                "(SQLite alone grouping the hashes: %.1f ms, %ld groups)\n",
                listed, Median(duplicatesMs), *std::max_element(duplicatesMs.begin(), duplicatesMs.end()),
                DuplicatesGoalMs, groupsFloor * 1e3, groupRows);
    return 0;
}
