// Find by name with the real main window (offscreen): 300,000 audios (or
// --files N) in folders of 100 made in memory (no files), searched in every
// folder of the scan. Words are typed into the search field one key at a time; each
// keystroke is timed from the key press until the list shows the result (its
// rows replaced and its viewport painted).
//
// Floor: the same prefixes looked up with strcasestr(3) in a plain loop over
// the same names, which only compares them.
//
//   find_bench [--runs N] [--files N]

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <strings.h>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/EventLoopGapMeter.h"
#include "browse/AudioPane.h"
#include "browse/AudioSearch.h"
#include "browse/WavoriaView.h"

using namespace wavoria;

namespace {

constexpr int PerFolder = 100;
constexpr double GoalMs = 30;
const char* const Typed[] = {"groove", "sub 12"};

// Sample-library names: two or three words, a number, sometimes a tempo or a
// key; one in fifty has a letter outside ASCII.
std::vector<std::string> MakeNames(std::mt19937& rng, int count)
{
    static const char* const words[] = {
        "Kick",  "Snare", "Hat",   "Clap",   "Tom",    "Rim",    "Crash",   "Ride",  "Perc",   "Shaker", "Bass",
        "Sub",   "Pad",   "Lead",  "Pluck",  "Chord",  "Stab",   "FX",      "Riser", "Vox",    "Loop",   "Fill",
        "Break", "Tape",  "Vinyl", "Analog", "Deep",   "Bright", "Dark",    "Wet",   "Dry",    "Long",   "Short",
        "Hard",  "Soft",  "Open",  "Closed", "Groove", "Swing",  "Ambient", "Drone", "Impact", "Sweep",  "Noise",
    };
    static const char* const foreign[] = {"Höhe", "Ärger", "Café", "Straße", "Σκιά", "Überzug"};
    static const char* const keys[] = {"Am", "C", "F#m", "G", "Dm", "Eb"};
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1), number(1, 99), tempo(70, 174),
        keyOf(0, int(std::size(keys)) - 1), foreignOf(0, int(std::size(foreign)) - 1), dice(0, 99);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    char buf[128];
    for (int i = 0; i < count; ++i) {
        std::string stem = words[word(rng)];
        stem += std::string(" ") + words[word(rng)];
        if (dice(rng) < 40) stem += std::string(" ") + words[word(rng)];
        if (dice(rng) < 2) stem += std::string(" ") + foreign[foreignOf(rng)];
        const int d = dice(rng);
        if (d < 30)
            std::snprintf(buf, sizeof buf, "%s %02d %dbpm %s.wav", stem.c_str(), number(rng), tempo(rng),
                          keys[keyOf(rng)]);
        else
            std::snprintf(buf, sizeof buf, "%s %02d.%s", stem.c_str(), number(rng), d < 80 ? "wav" : "aif");
        names.emplace_back(buf);
    }
    return names;
}

struct Typing {
    std::vector<double> Ms;  // per keystroke
    std::vector<int> Rows;   // rows shown after it
};

// Types word into the empty field, one key at a time.
Typing TypeWord(QLineEdit* field, CWavoriaView* list, bench::PaintWatch& watch, const char* word)
{
    Typing t;
    QElapsedTimer clock;
    bool reset = false;
    const QMetaObject::Connection resets =
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&reset] { reset = true; });
    for (const char* c = word; *c; ++c) {
        watch.Painted = false;
        reset = false;
        clock.start();
        QTest::keyClick(field, *c);
        // A blank that ends a word changes no words: the rows stay as they are.
        if (reset)
            while (!watch.Painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents();
        t.Ms.push_back(clock.nsecsElapsed() / 1e6);
        t.Rows.push_back(list->RowCount());
    }
    QObject::disconnect(resets);
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    return t;
}

// The floor: each prefix of word looked up in every name with strcasestr.
std::vector<double> FloorWord(const std::vector<std::string>& names, const char* word, std::vector<int>& counts)
{
    std::vector<double> ms;
    const std::string w = word;
    for (std::size_t n = 1; n <= w.size(); ++n) {
        const std::string prefix = w.substr(0, n);
        int found = 0;
        ms.push_back(1000 * bench::TimeSeconds([&] {
                         for (const std::string& name : names)
                             found += strcasestr(name.c_str(), prefix.c_str()) != nullptr;
                     }));
        counts.push_back(found);
    }
    return ms;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 3;
    int folders = 3000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--files") == 0) folders = std::max(1, std::atoi(argv[i + 1]) / PerFolder);
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TempFolder config("wavoria-findsettings-");
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);

    std::mt19937 rng(300000);
    const std::vector<std::string> names = MakeNames(rng, folders * PerFolder);

    bench::SilentBoxes boxes("find_bench");
    CWavoriaDoc doc;
    doc.OnNewDocument();
    UiServices services;
    services.Boxes = &boxes;
    int failed = 0;
    {
        CMainFrame frame(doc, services);
        frame.resize(1200, 800);
        frame.show();
        QCoreApplication::processEvents();
        for (int f = 0; f < folders; ++f) {
            const std::string path = "/library/Pack " + std::to_string(f / 100) + "/Folder " + std::to_string(f);
            tag_Folder* folder = frame.Scan().Folders().Append(std::make_unique<tag_Folder>(path, path));
            for (int i = 0; i < PerFolder; ++i) {
                const std::string& name = names[static_cast<std::size_t>(f * PerFolder + i)];
                CreateRecord(path + "/" + name, name, *folder);
            }
        }
        CAudioPane* pane = frame.GetAudioPane();
        QLineEdit* field = pane->SearchField();
        CWavoriaView* list = frame.GetAudioList();
        pane->ScopeButton()->setChecked(true);  // every folder of the scan
        // The names are gathered once per scan, in slices from the moment
        // the field takes the focus; a search before the end finishes them
        // at once.
        AudioSearch& search = *pane->Search();
        const double atOnceMs = 1000 * bench::TimeSeconds([&] { search.Prepare(); });
        search.LibraryChanged();
        bench::EventLoopGapMeter gaps("FIND_BENCH_GAPS");
        gaps.Start();
        QElapsedTimer gathering;
        gathering.start();
        field->setFocus();
        while (!search.Prepared()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double slicedMs = gathering.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        gaps.Stop();
        bench::PaintWatch watch(list->viewport());
        qApp->installEventFilter(&watch);

        for (const char* word : Typed) TypeWord(field, list, watch, word);  // warm up
        std::printf("find by name: %d audios in %d folders (in memory), every folder searched, %d runs\n",
                    folders * PerFolder, folders, runs);
        std::printf(
            "  gathering the names from the field's first focus (once per scan): in slices over %.1f ms, "
            "longest event-loop gap %.1f ms   goal <= 30 ms\n",
            slicedMs, gaps.LongestMs());
        std::printf("  a search before the gathering ends finishes it at once: at most %.1f ms\n", atOnceMs);
        std::vector<double> all, floorAll;
        for (const char* word : Typed) {
            std::vector<double> keys, floor;
            std::vector<int> counts;
            Typing last;
            for (int r = 0; r < runs; ++r) {
                last = TypeWord(field, list, watch, word);
                keys.insert(keys.end(), last.Ms.begin(), last.Ms.end());
                counts.clear();
                const std::vector<double> f = FloorWord(names, word, counts);
                floor.insert(floor.end(), f.begin(), f.end());
            }
            // Both count every name holding the typed text (one word each
            // after the first blank aside, where the list holds fewer).
            if (std::string(word).find(' ') == std::string::npos && last.Rows != counts) failed = 1;
            all.insert(all.end(), keys.begin(), keys.end());
            floorAll.insert(floorAll.end(), floor.begin(), floor.end());
            std::printf("  \"%s\" rows after each key:", word);
            for (int n : last.Rows) std::printf(" %d", n);
            std::printf(
                "\n    keystroke to painted list  median %.1f ms  worst %.1f ms   "
                "floor (strcasestr loop)  median %.1f ms  worst %.1f ms\n",
                bench::Median(keys), *std::max_element(keys.begin(), keys.end()), bench::Median(floor),
                *std::max_element(floor.begin(), floor.end()));
        }
        std::printf(
            "  all keystrokes  median %.1f ms  worst %.1f ms   goal <= %.0f ms   "
            "floor median %.1f ms  worst %.1f ms\n",
            bench::Median(all), *std::max_element(all.begin(), all.end()), GoalMs, bench::Median(floorAll),
            *std::max_element(floorAll.begin(), floorAll.end()));
        if (failed) std::printf("  warning: the list and the floor found different counts\n");
        qApp->removeEventFilter(&watch);
    }
    return failed;
}
