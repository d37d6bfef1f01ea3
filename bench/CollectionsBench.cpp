// The collection commands with the real main window (offscreen), each next
// to a floor timed in the same run:
//
//  open  "Open Collections" of a file of 10 collections with 100,000 entries
//        in all: half of them are empty WAVs in folders the frame has scanned,
//        the other half name files that do not exist (every entry is tested
//        for existence). Timed from OpenCollectionsFile until the collections
//        list has painted its rows with their counts, against the core's
//        LoadCollections alone on the same file with the same scanned folders.
//  add   20,000 selected audios added to a collection by the frame's command,
//        and 20,000 dragged audios dropped on a collection (AddDraggedAudios),
//        each into an empty collection and again into the collection that
//        already holds them all, against appending the same references and
//        back links with the standard library alone for the same
//        records.
//  dump  DumpCollection of 1,000 WAVs of 0.2 to 30 s into a fresh folder,
//        against `cp` of the same files into a fresh folder.
//
//   collections_bench [--runs N] [--only open|add|dump]

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/CollectionCommands.h"
#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"
#include "core/AudioFile.h"
#include "core/CollectionFile.h"
#include "core/PathHelpers.h"
#include "resources/CommandIds.h"

using namespace wavoria;
namespace fs = std::filesystem;

namespace {

constexpr double OpenGoalRatio = 1.5;
constexpr double AddGoalSeconds = 0.5;
constexpr double DumpGoalRatio = 1.3;

// Answers every message box with Ok and counts them; a box the benchmark does
// not expect is printed.
class BenchBoxes final : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageButtons) override
    {
        if (text != Expected) std::fprintf(stderr, "collections_bench: message box \"%s\"\n", text.c_str());
        ++Shown;
        return MessageAnswer::Ok;
    }
    std::string Expected;
    int Shown = 0;
};

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++Paints;
        return QObject::eventFilter(watched, event);
    }
    int Paints = 0;
};

bool TouchFile(const std::string& path)
{
    return static_cast<bool>(std::ofstream(path, std::ios::binary));
}

// count empty WAVs spread over folders below root; their paths in creation order.
std::vector<std::string> MakeEmptyWavs(const std::string& root, long count, long folders)
{
    std::vector<std::string> paths;
    char name[64];
    for (long f = 0; f < folders; ++f) {
        std::snprintf(name, sizeof name, "/Pack %03ld", f);
        const std::string dir = folders == 1 ? root : root + name;
        fs::create_directories(dir);
        for (long i = f; i < count; i += folders) {
            std::snprintf(name, sizeof name, "/Snare %06ld.wav", i);
            paths.push_back(dir + name);
            if (!TouchFile(paths.back())) return {};
        }
    }
    return paths;
}

void ScanAndWait(CMainFrame& frame, const std::string& root)
{
    frame.StartScan(root);
    while (frame.ScanRunning() == 1 || !frame.isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

void ClearCollections(CMainFrame& frame, CWavoriaDoc& doc)
{
    frame.GetCollectionsList()->CollectionWindow().SetShownCollection(nullptr);
    doc.RemoveAllCollections();
    frame.GetCollectionsList()->FillCollections();
    doc.SetModifiedFlag(false);
    QCoreApplication::processEvents();
}

void PrintSeconds(const char* what, const std::vector<double>& v)
{
    std::printf("  %-34s best %.3f s  median %.3f s\n", what, bench::Best(v), bench::Median(v));
}

// ---------------------------------------------------------------- open

int BenchOpen(CMainFrame& frame, CWavoriaDoc& doc, int runs)
{
    constexpr long Entries = 100000, Collections = 10;
    bench::TempFolder temp("wavoria-openbench-");
    const std::vector<std::string> scanned = MakeEmptyWavs(temp.Path() + "/library", Entries / 2, 100);
    if (scanned.size() != Entries / 2) {
        std::fprintf(stderr, "collections_bench: cannot create the library below %s\n", temp.Path().c_str());
        return 1;
    }
    // Entry k of a collection alternates between a scanned file and one that
    // does not exist, so every collection holds both halves.
    const std::string path = temp.Path() + "/bench.wavorix";
    {
        CWavoriaDoc source;
        long next = 0;
        char name[96];
        for (long c = 0; c < Collections; ++c) {
            tag_Folder* collection = source.AddCollection("Collection " + std::to_string(c));
            for (long k = 0; k < Entries / Collections; ++k, ++next) {
                std::string p;
                if (next % 2 == 0) {
                    p = scanned[static_cast<std::size_t>(next / 2)];
                } else {
                    std::snprintf(name, sizeof name, "/gone/Pack %03ld/Hat %06ld.wav", next % 100, next);
                    p = temp.Path() + name;
                }
                CAudioDataRecord* r = CreateRecord(p, CSonderRoutinen::GetFileName(p), *collection);
                if (next % 3 == 1) r->Comment = "bright, use in the chorus";
                r->Color = next % 4 == 0 ? -1 : static_cast<std::int32_t>(next * 2654435761u & 0xFFFFFF);
            }
        }
        if (!SaveCollections(path, source)) {
            std::fprintf(stderr, "collections_bench: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    ScanAndWait(frame, temp.Path() + "/library");
    std::size_t scannedRecords = 0;
    for (const auto& f : frame.Folders()) scannedRecords += f->Records.size();

    CWndCollections* list = frame.GetCollectionsList();
    PaintCounter paints;
    list->viewport()->installEventFilter(&paints);

    auto openOnce = [&] {
        ClearCollections(frame, doc);
        const int paintsBefore = paints.Paints;
        QElapsedTimer clock;
        clock.start();
        const bool ok = frame.Collections().OpenCollectionsFile(path);
        while (paints.Paints == paintsBefore) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = clock.nsecsElapsed() / 1e9;
        return ok ? seconds : -1.0;
    };
    auto loadAlone = [&](const FolderList* folders) {
        CWavoriaDoc fresh;
        BenchBoxes silent;
        bool ok = false;
        const double seconds = bench::TimeSeconds([&] { ok = LoadCollections(fresh, path, folders, silent); });
        return ok ? seconds : -1.0;
    };

    openOnce();  // warm the cache and the program
    loadAlone(&frame.Folders());
    std::vector<double> opens, floors, floorsNoScan;
    for (int r = 0; r < runs; ++r) {
        opens.push_back(openOnce());
        floors.push_back(loadAlone(&frame.Folders()));
        floorsNoScan.push_back(loadAlone(nullptr));
    }
    list->viewport()->removeEventFilter(&paints);

    long shownCount = 0, missing = 0;
    for (int row = 0; row < list->RowCount(); ++row) shownCount += list->CollectionAt(row)->DisplayCount;
    for (const auto& c : doc.Collections)
        for (const RecordPtr& rec : c->Records) missing += rec->HasFlag(FileMissing);
    if (list->RowCount() != Collections || shownCount != Entries || missing != Entries / 2) {
        std::fprintf(stderr, "collections_bench: the open showed %d rows, %ld entries, %ld missing\n", list->RowCount(),
                     shownCount, missing);
        return 1;
    }
    std::printf(
        "open collections: %ld collections, %ld entries (%ld in %zu scanned records, %ld missing files), "
        "%lld bytes\n",
        Collections, Entries, Entries - missing, scannedRecords, missing, static_cast<long long>(fs::file_size(path)));
    PrintSeconds("open with the main window", opens);
    PrintSeconds("LoadCollections alone (floor)", floors);
    PrintSeconds("LoadCollections, no scanned folders", floorsNoScan);
    std::printf("  ratio open/LoadCollections (best) %.2fx  (median) %.2fx   goal <= %.1fx\n",
                bench::Best(opens) / bench::Best(floors), bench::Median(opens) / bench::Median(floors), OpenGoalRatio);
    ClearCollections(frame, doc);
    return 0;
}

// ---------------------------------------------------------------- add

int BenchAdd(CMainFrame& frame, CWavoriaDoc& doc, int runs)
{
    constexpr long Audios = 20000;
    bench::TempFolder temp("wavoria-addbench-");
    if (MakeEmptyWavs(temp.Path(), Audios, 1).size() != Audios) {
        std::fprintf(stderr, "collections_bench: cannot create the audios below %s\n", temp.Path().c_str());
        return 1;
    }
    ScanAndWait(frame, temp.Path());
    CWavoriaView* audios = frame.GetAudioList();
    audios->ShowFolder(*frame.Folders().front());
    if (audios->RowCount() != Audios) {
        std::fprintf(stderr, "collections_bench: the audio list shows %d rows\n", audios->RowCount());
        return 1;
    }
    audios->selectAll();
    std::vector<int> allRows(Audios);
    for (int i = 0; i < Audios; ++i) allRows[static_cast<std::size_t>(i)] = i;

    CWndCollections* list = frame.GetCollectionsList();
    int made = 0;
    auto freshCollection = [&] {
        ClearCollections(frame, doc);
        tag_Folder* c = doc.AddCollection("Target " + std::to_string(++made));
        const int row = list->RowCount() - 1;  // the list appended it
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCoreApplication::processEvents();
        return c;
    };
    bool complete = true;
    auto addBySelection = [&](tag_Folder* c) {
        frame.UpdateCommandUi();
        if (!frame.Action(cmd::AddAudiosToCollection)->isEnabled()) complete = false;
        const double s = bench::TimeSeconds([&] { frame.RunCommand(cmd::AddAudiosToCollection); });
        complete = complete && c->Records.size() == Audios;
        return s;
    };
    auto addByDrop = [&](tag_Folder* c) {
        audios->Drag().Start();  // the selection: every row
        const double s = bench::TimeSeconds([&] { list->AddDraggedAudios(c); });
        audios->Drag().End();
        complete = complete && c->Records.size() == Audios && audios->Drag().Rows() == allRows;
        return s;
    };
    // The least any add can cost, in the standard library alone: one
    // reference per audio into the collection and one back link per audio.
    auto attachAlone = [&] {
        const tag_Folder& source = *frame.Folders().front();
        std::vector<RecordPtr> members;
        std::vector<std::vector<const void*>> links(source.Records.size());
        const double s = bench::TimeSeconds([&] {
            for (std::size_t i = 0; i < source.Records.size(); ++i) {
                members.push_back(source.Records[i]);
                links[i].push_back(&members);
            }
        });
        complete = complete && members.size() == Audios;
        return s;
    };

    std::vector<double> addFresh, addAgain, dropFresh, dropAgain, floors;
    for (int r = 0; r <= runs; ++r) {  // the first round warms up and is not counted
        tag_Folder* c = freshCollection();
        const double fresh = addBySelection(c), again = addBySelection(c);
        c = freshCollection();
        const double dropped = addByDrop(c), droppedAgain = addByDrop(c);
        const double floor = attachAlone();
        if (r == 0) continue;
        addFresh.push_back(fresh);
        addAgain.push_back(again);
        dropFresh.push_back(dropped);
        dropAgain.push_back(droppedAgain);
        floors.push_back(floor);
    }
    if (!complete) {
        std::fprintf(stderr, "collections_bench: a collection did not end with all %ld audios\n", Audios);
        return 1;
    }
    std::printf("add %ld audios to a collection, with the main window (goal <= %.1f s each)\n", Audios, AddGoalSeconds);
    PrintSeconds("command, empty collection", addFresh);
    PrintSeconds("command, all already members", addAgain);
    PrintSeconds("drop, empty collection", dropFresh);
    PrintSeconds("drop, all already members", dropAgain);
    PrintSeconds("append references and links (floor)", floors);
    audios->clearSelection();
    ClearCollections(frame, doc);
    return 0;
}

// ---------------------------------------------------------------- dump

// count mono or stereo 16-bit WAVs of 44.1 or 48 kHz, lengths log-uniform
// from 0.2 to 30 s, written with the program's own writer.
std::vector<std::string> MakeWavs(const std::string& dir, int count, std::uintmax_t& bytes)
{
    std::mt19937 rng(1000);
    std::uniform_int_distribution<int> bit(0, 1);
    std::uniform_real_distribution<double> logLength(std::log(0.2), std::log(30.0)), unit(0.0, 1.0);
    std::vector<std::string> paths;
    AudioData data;
    bytes = 0;
    for (int i = 0; i < count; ++i) {
        AudioInfo info;
        info.SampleRate = bit(rng) ? 48000 : 44100;
        info.Channels = bit(rng) ? 2 : 1;
        const auto frames = static_cast<std::int32_t>(std::exp(logLength(rng)) * info.SampleRate);
        info.LengthMs = static_cast<std::int32_t>(1000LL * frames / info.SampleRate);
        data.Info = info;
        data.SampleCount = frames * info.Channels;
        data.Samples.resize(static_cast<std::size_t>(data.SampleCount));
        const double step = 2 * std::numbers::pi * (80.0 + 800.0 * unit(rng)) / info.SampleRate;
        for (std::int32_t k = 0; k < data.SampleCount; ++k)
            data.Samples[static_cast<std::size_t>(k)] = 0.6 * std::sin(step * (k / info.Channels));
        char name[64];
        std::snprintf(name, sizeof name, "/Loop %04d.wav", i);
        paths.push_back(dir + name);
        if (!WriteWave(paths.back(), info, data)) return {};
        bytes += fs::file_size(paths.back());
    }
    return paths;
}

int BenchDump(CMainFrame& frame, CWavoriaDoc& doc, BenchBoxes& boxes, int runs)
{
    constexpr int Files = 1000;
    bench::TempFolder temp("wavoria-dumpbench-");
    const std::string source = temp.Path() + "/source";
    fs::create_directories(source);
    std::uintmax_t bytes = 0;
    const std::vector<std::string> paths = MakeWavs(source, Files, bytes);
    if (paths.size() != Files) {
        std::fprintf(stderr, "collections_bench: cannot write the WAVs below %s\n", source.c_str());
        return 1;
    }
    ClearCollections(frame, doc);
    tag_Folder* collection = doc.AddCollection("Dumped");
    for (const std::string& p : paths) CreateRecord(p, CSonderRoutinen::GetFileName(p), *collection);
    frame.GetCollectionsList()->FillCollections();

    int round = 0;
    auto fresh = [&](const char* kind) {
        const std::string dir = temp.Path() + "/" + kind + std::to_string(++round);
        fs::create_directories(dir);
        return dir;
    };
    // Both start with the sources in the cache and the last copies written back.
    auto settle = [&] {
        for (const auto& e : fs::directory_iterator(temp.Path()))
            if (e.path().filename() != "source") fs::remove_all(e.path());
        sync();
    };
    bool copiedAll = true;
    auto dumpOnce = [&] {
        const std::string dir = fresh("dump");
        boxes.Expected = "Ready";
        const int shownBefore = boxes.Shown;
        const double s = bench::TimeSeconds([&] { frame.Collections().DumpCollectionTo(dir, collection); });
        std::size_t copied = 0;
        for (const auto& e : fs::directory_iterator(dir + "/Dumped")) copied += e.is_regular_file();
        copiedAll = copiedAll && copied == Files && boxes.Shown == shownBefore + 1;
        boxes.Expected.clear();
        return s;
    };
    auto cpOnce = [&] {
        const std::string dir = fresh("cp");
        const std::string command = "mkdir " + bench::ShellQuote(dir + "/Dumped") + " && cp " +
                                    bench::ShellQuote(source) + "/*.wav " + bench::ShellQuote(dir + "/Dumped");
        int status = 0;
        const double s = bench::TimeSeconds([&] { status = std::system(command.c_str()); });
        return status == 0 ? s : -1.0;
    };

    sync();
    dumpOnce();
    cpOnce();
    std::vector<double> dumps, cps;
    for (int r = 0; r < runs; ++r) {
        settle();
        dumps.push_back(dumpOnce());
        settle();
        cps.push_back(cpOnce());
    }
    settle();
    if (!copiedAll) {
        std::fprintf(stderr, "collections_bench: a dump did not copy every file\n");
        return 1;
    }
    std::printf("dump of %d files, %.0f MB (0.2 to 30 s, WAV 16-bit)\n", Files, static_cast<double>(bytes) / 1e6);
    PrintSeconds("DumpCollection with the main window", dumps);
    PrintSeconds("cp (floor)", cps);
    std::printf("  ratio dump/cp (best) %.2fx  (median) %.2fx   goal <= %.1fx\n", bench::Best(dumps) / bench::Best(cps),
                bench::Median(dumps) / bench::Median(cps), DumpGoalRatio);
    ClearCollections(frame, doc);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 3;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window's settings go to a folder of their own, not the user's.
    bench::TempFolder config("wavoria-collsettings-");
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);
    BenchBoxes boxes;
    CWavoriaDoc doc;
    doc.OnNewDocument();
    UiServices services;
    services.Boxes = &boxes;
    CMainFrame frame(doc, services);
    frame.resize(1200, 800);
    frame.show();
    QCoreApplication::processEvents();

    int failed = 0;
    if (only.empty() || only == "open") failed |= BenchOpen(frame, doc, runs);
    if (only.empty() || only == "add") failed |= BenchAdd(frame, doc, runs);
    if (only.empty() || only == "dump") failed |= BenchDump(frame, doc, boxes, runs);
    doc.SetModifiedFlag(false);  // no question while the window goes
    return failed;
}
