// Sorting and filtering 300,000 rows with the real main window (offscreen):
// 300,000 audios in 3,000 folders made in memory (no files), each with its
// format facts, size and date, all of them listed (every folder searched,
// the length filter set so low that it keeps every file).
//
//   sort    a click on each fact column's header and on Name, timed until
//           the list is painted; against std::sort of the same keys alone
//           (strcasecmp(3) for the names, the numbers as they are);
//   filter  Down keys on the rate filter, each timed until the list is
//           painted; against a plain loop that compares the rates alone;
//   tags    each key of a tag typed into the tags filter (all of), with
//           1,000,000 tag links (every file 3 or 4 of 230 tags: its pack's,
//           its folder's, one or two of its own), timed until the list is
//           painted; against a plain loop over each file's tag numbers.
//
//   sort_filter_bench [--runs N]

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <strings.h>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "browse/AudioPane.h"
#include "browse/AudioSearch.h"
#include "browse/WavoriaView.h"
#include "resources/CommandIds.h"

using namespace wavoria;

namespace {

constexpr int Folders = 3000;
constexpr int PerFolder = 100;
// Both goals are printed beside the results and nothing else: a slow run still exits with 0.
constexpr double SortGoalMs = 100;
constexpr double FilterGoalMs = 30;

// What the floor sorts and filters: the facts as plain values.
struct Facts {
    std::string Name;
    std::int32_t Rate = 0;
    std::int32_t LengthMs = 0;
    std::int64_t Size = 0;
    std::vector<std::uint32_t> Tags;  // numbers of the document's book
};

// Milliseconds from just before act until the watch has noted a paint, so work that act does
// directly is counted too. The flag is cleared before act, or an earlier paint would end the wait
// at once. There is no timeout: an act that leads to no repaint keeps the loop waiting for good.
double Painted(bench::PaintWatch& watch, const std::function<void()>& act)
{
    QElapsedTimer clock;
    watch.Painted = false;
    clock.start();
    act();
    while (!watch.Painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return clock.nsecsElapsed() / 1e6;
}

// The same for a change that may leave the list as it was, and so paint
// nothing: until the events it posted (the paint, if any) are handled.
double Settled(const std::function<void()>& act)
{
    QElapsedTimer clock;
    clock.start();
    act();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TempFolder config("wavoria-sortsettings-");
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);

    std::mt19937 rng(300000);
    static const char* const words[] = {"Kick", "Snare", "hat", "Clap", "tom", "Bass", "Sub", "pad", "Lead", "Vox",
                                        "Loop", "fill", "Break", "Deep", "dark", "Wet", "Open", "closed", "FX", "Riser"};
    static const std::int32_t formats[] = {0x10002, 0x10003, 0x20002, 0x20003, 0x30002, 0x170002};
    static const std::int32_t rates[] = {22050, 32000, 44100, 48000, 88200, 96000};
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1), number(1, 999),
        format(0, int(std::size(formats)) - 1), rate(0, int(std::size(rates)) - 1), channels(1, 2),
        length(20, 30000), size(1000, 5'000'000), date(0, 300'000'000);
    std::vector<Facts> facts;

    bench::SilentBoxes boxes("sort_filter_bench");
    CWavoriaDoc doc;
    doc.OnNewDocument();
    UiServices services;
    services.Boxes = &boxes;
    CMainFrame frame(doc, services);
    frame.resize(1200, 800);
    frame.show();
    QCoreApplication::processEvents();
    char name[96];
    for (int f = 0; f < Folders; ++f) {
        const std::string path = "/library/Pack " + std::to_string(f / 100) + "/Folder " + std::to_string(f);
        tag_Folder* folder = frame.Scan().Folders().Append(std::make_unique<tag_Folder>(path, path));
        for (int i = 0; i < PerFolder; ++i) {
            std::snprintf(name, sizeof name, "%s %s %03d.wav", words[word(rng)], words[word(rng)], number(rng));
            CAudioDataRecord* r = CreateRecord(path + "/" + name, name, *folder);
            r->Info = AudioInfo{formats[format(rng)], rates[rate(rng)], channels(rng), length(rng)};
            r->Size = size(rng);
            r->ModifiedSec = 1'500'000'000 + date(rng);
            std::vector<std::string> tags = {"pack " + std::to_string(f / 100), "folder " + std::to_string(f % 100),
                                             words[word(rng)]};
            if (i % 3 == 0) tags.push_back(std::string(words[word(rng)]) + " 2");
            r->TagSet = doc.Tags().SetOfNames(tags);
            facts.push_back({name, r->Info.SampleRate, r->Info.LengthMs, r->Size, doc.Tags().Tags(r->TagSet)});
        }
    }
    CAudioPane* pane = frame.GetAudioPane();
    CWavoriaView* list = frame.GetAudioList();
    for (int column = 0; column < cmd::FactColumnCount; ++column) frame.Action(cmd::FactColumnFirst + column)->trigger();
    bench::PaintWatch watch(list->viewport());
    qApp->installEventFilter(&watch);
    pane->ScopeButton()->setChecked(true);
    Painted(watch, [&] { pane->FromFilter()->setValue(0.01); });  // keeps every file
    const int rows = list->RowCount();

    QHeaderView* header = list->horizontalHeader();
    auto click = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const struct {
        const char* Name;
        int Column;
    } columns[] = {{"Name", AudioRowsModel::NameColumn},         {"Length", AudioRowsModel::LengthColumn},
                   {"Format", AudioRowsModel::FormatColumn},     {"Rate", AudioRowsModel::RateColumn},
                   {"Size", AudioRowsModel::SizeColumn},         {"Modified", AudioRowsModel::ModifiedColumn}};

    std::printf("sort and filter: %d rows listed (%d audios in %d folders, in memory), %d runs\n", rows,
                Folders * PerFolder, Folders, runs);
    std::vector<double> allSorts;
    for (const auto& c : columns) {
        list->horizontalHeader()->setSectionHidden(c.Column, false);
        list->scrollTo(list->model()->index(0, c.Column));
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            ms.push_back(Painted(watch, [&] { click(c.Column); }));  // up
            ms.push_back(Painted(watch, [&] { click(c.Column); }));  // down
            Painted(watch, [&] { click(c.Column); });                // as found
        }
        allSorts.insert(allSorts.end(), ms.begin(), ms.end());
        std::printf("  sort by %-8s  median %.1f ms  worst %.1f ms\n", c.Name, bench::Median(ms),
                    *std::max_element(ms.begin(), ms.end()));
    }
    // The floors: the keys alone sorted by the standard library.
    std::vector<double> nameFloor, numberFloor;
    for (int r = 0; r < runs; ++r) {
        std::vector<const Facts*> order;
        for (const Facts& f : facts) order.push_back(&f);
        nameFloor.push_back(1000 * bench::TimeSeconds([&] {
                                std::sort(order.begin(), order.end(), [](const Facts* a, const Facts* b) {
                                    return strcasecmp(a->Name.c_str(), b->Name.c_str()) < 0;
                                });
                            }));
        std::vector<std::int64_t> sizes;
        for (const Facts& f : facts) sizes.push_back(f.Size);
        numberFloor.push_back(1000 * bench::TimeSeconds([&] { std::sort(sizes.begin(), sizes.end()); }));
    }
    std::printf("  all sorts  median %.1f ms  worst %.1f ms   goal <= %.0f ms   "
                "floor: names (strcasecmp) %.1f ms, sizes %.1f ms (medians)\n",
                bench::Median(allSorts), *std::max_element(allSorts.begin(), allSorts.end()), SortGoalMs,
                bench::Median(nameFloor), bench::Median(numberFloor));

    // Filter keystrokes: Down through the rates and back to "Any rate".
    QComboBox* rateBox = pane->RateFilter();
    rateBox->setFocus();
    std::vector<double> keys, floor;
    for (int r = 0; r < runs; ++r) {
        for (int k = 1; k < rateBox->count(); ++k) {
            keys.push_back(Painted(watch, [&] { QTest::keyClick(rateBox, Qt::Key_Down); }));
            const int wanted = rateBox->currentData().toInt();
            int kept = 0;
            floor.push_back(1000 * bench::TimeSeconds([&] {
                                for (const Facts& f : facts) kept += f.Rate == wanted && f.LengthMs >= 10;
                            }));
            if (kept != list->RowCount())
                std::printf("  warning: %d rows listed at %d Hz, the floor kept %d\n", list->RowCount(), wanted, kept);
        }
        Painted(watch, [&] { rateBox->setCurrentIndex(0); });
    }
    std::printf("  filter keystroke  median %.1f ms  worst %.1f ms   goal <= %.0f ms   floor (a loop over the rates) "
                "median %.2f ms\n",
                bench::Median(keys), *std::max_element(keys.begin(), keys.end()), FilterGoalMs, bench::Median(floor));
    // Tag keystrokes: "dark" typed key by key (no tag is named "d", "da"
    // or "dar": those show nothing), then cleared.
    std::size_t links = 0;
    for (const Facts& f : facts) links += f.Tags.size();
    QLineEdit* tagsField = pane->TagsFilter();
    pane->TagsChanged();  // the tags given above, as a scan brings them
    // The text as each key leaves it (the completion's popup aside).
    std::vector<double> tagKeys, tagFloor;
    const std::uint32_t dark = *doc.Tags().Find("dark");
    for (int r = 0; r < runs; ++r) {
        std::string typed;
        for (const char key : std::string("dark")) {
            typed += key;
            tagKeys.push_back(Settled([&] { tagsField->setText(QString::fromStdString(typed)); }));
            int kept = 0;
            tagFloor.push_back(1000 * bench::TimeSeconds([&] {
                                   for (const Facts& f : facts)
                                       kept += f.LengthMs >= 10 &&
                                               std::find(f.Tags.begin(), f.Tags.end(), dark) != f.Tags.end();
                               }));
            if (typed == "dark" && kept != list->RowCount())
                std::printf("  warning: %d rows listed for the tag, the floor kept %d\n", list->RowCount(), kept);
        }
        Settled([&] { tagsField->clear(); });
    }
    std::printf("  tag filter keystroke (%zu tag links)  median %.1f ms  worst %.1f ms   goal <= %.0f ms   floor (a loop "
                "over the tag numbers) median %.2f ms\n",
                links, bench::Median(tagKeys), *std::max_element(tagKeys.begin(), tagKeys.end()), FilterGoalMs,
                bench::Median(tagFloor));
    qApp->removeEventFilter(&watch);
    return 0;
}
