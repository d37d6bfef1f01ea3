// How well "sounds like" finds sounds of the same kind, and how fast its
// features are, on Debian's hydrogen-drumkits:
// - each file is labelled by the name of the kit instrument that plays it
//   (drumkit.xml), grouped into kick, snare, hi-hat, cymbal, tom and other
//   percussion (rules at GroupOf);
// - for each file, its 10 nearest other files by FeatureDistance: the share
//   of them in its own group, averaged over all files, beside what neighbours
//   drawn at random would give (for each file the share of its group among
//   the other files, averaged);
// - the same with the neighbours taken from the other kits only, for
//   information: the velocity layers of one instrument in one kit are
//   nearly the same sound, and make the first figure easier;
// - time per file: FeaturesOf on the decoded sound, beside AnalyseFile (which
//   computes them) and libsndfile decoding alone (the floor), on one core.
//
//   similarity_bench   (SIMILARITY_BENCH_TRACE=1: print each file's ten
//                       nearest)

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/SoundAnalysis.h"
#include "analysis/SoundFeatures.h"
#include "bench/BenchSupport.h"

using namespace wavoria;

namespace {

enum Group { Kick, Snare, HiHat, Cymbal, Tom, OtherPercussion, Unnamed, GroupCount = Unnamed };
const char* const GroupNames[] = {"kick", "snare", "hi-hat", "cymbal", "tom", "other percussion", "unnamed"};

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Whether key starts a word of name ("tom" in "floor tom" and "tomhi2", not
// in "custom"); with whole, also ends one ("bd", not "bdrum").
bool HasWord(const std::string& name, const std::string& key, bool whole = false)
{
    for (std::size_t at = name.find(key); at != std::string::npos; at = name.find(key, at + 1)) {
        if (at > 0 && IsLetter(name[at - 1])) continue;
        const std::size_t after = at + key.size();
        if (whole && after < name.size() && IsLetter(name[after])) continue;
        return true;
    }
    return false;
}

// The group of an instrument by its name, the first rule that matches:
// - hi-hat: hat, hihat, hh, ohh, chh ("Closed HH", "Side OHH", "Hat Op
//   Dirty"); before kick and snare, so that "Hi-Hat Pedal" is a hat;
// - kick: kick, bass drum, bassdrum, bd;
// - snare: snare, sd; a snare's rimshot and roll are snares, but a rim click
//   or side stick (the stick on the rim alone, a click with no snare wires)
//   is other percussion, and so is a clap;
// - cymbal: crash, ride, china, splash, cymbal (a ride's bell too);
// - tom: tom;
// - other percussion: everything else (cowbell, clap, conga, djembe,
//   tambourine, a cymbal named by its maker alone as in "Paiste Bell", ...);
// - unnamed: a name that says nothing, left out: empty, a number, a bare
//   note ("f#4 - ") or "Sample: file.flac", as dozens of one kit's are.
Group GroupOf(const std::string& instrument)
{
    std::string name = Lower(instrument);
    if (name.rfind("sample:", 0) == 0) return Unnamed;
    // A note before the name: "c#3 - bass drum 1".
    if (const std::size_t dash = name.find(" - "); dash != std::string::npos && dash <= 3) name = name.substr(dash + 3);
    if (std::none_of(name.begin(), name.end(), IsLetter)) return Unnamed;
    for (const char* key : {"hat", "hihat", "hh", "ohh", "chh"})
        if (HasWord(name, key)) return HiHat;
    for (const char* key : {"kick", "bass drum", "bassdrum"})
        if (HasWord(name, key)) return Kick;
    if (HasWord(name, "bd", true)) return Kick;
    if (HasWord(name, "snare") || HasWord(name, "sd", true)) return Snare;
    for (const char* key : {"crash", "ride", "china", "splash", "cymbal"})
        if (HasWord(name, key)) return Cymbal;
    if (HasWord(name, "tom")) return Tom;
    return OtherPercussion;
}

struct KitFile {
    std::string Path, Kit, Instrument;
    Group Label = OtherPercussion;
    SoundFeatures Features;
};

std::string Unescape(std::string s)
{
    const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    return s;
}

// The text of the first <tag>..</tag> in xml[from, limit), and where it
// ends; none when there is none.
std::pair<std::string, std::size_t> Element(const std::string& xml, const std::string& tag, std::size_t from,
                                            std::size_t limit)
{
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t a = xml.find(open, from);
    if (a == std::string::npos || a >= limit) return {{}, std::string::npos};
    const std::size_t b = xml.find(close, a);
    if (b == std::string::npos || b > limit) return {{}, std::string::npos};
    return {Unescape(xml.substr(a + open.size(), b - a - open.size())), b + close.size()};
}

// Every sample file of every kit that its drumkit.xml names, with the name
// of the instrument that plays it: each <instrument>'s <name> and its
// layers' <filename>s. A file named by two instruments of a kit counts once,
// for the first; a file named but missing is left out.
std::vector<KitFile> ReadKits(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> kits;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root, ec))
        if (e.is_directory(ec)) kits.push_back(e.path());
    std::sort(kits.begin(), kits.end());
    std::vector<KitFile> files;
    for (const auto& kit : kits) {
        std::ifstream in(kit / "drumkit.xml");
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();
        std::set<std::string> seen;
        for (std::size_t at = xml.find("<instrument>"); at != std::string::npos; at = xml.find("<instrument>", at + 1)) {
            const std::size_t end = xml.find("</instrument>", at);
            if (end == std::string::npos) break;
            const std::string name = Element(xml, "name", at, end).first;
            std::size_t from = at;
            for (;;) {
                const auto [file, next] = Element(xml, "filename", from, end);
                if (next == std::string::npos) break;
                from = next;
                if (!seen.insert(file).second) continue;
                const std::filesystem::path path = kit / file;
                if (!std::filesystem::is_regular_file(path, ec)) continue;
                files.push_back({path.string(), kit.filename().string(), name, GroupOf(name), {}});
            }
        }
    }
    return files;
}

struct Figures {
    double Share = 0, Random = 0;
    std::array<double, GroupCount> ByGroup{};
    std::array<std::array<double, GroupCount>, GroupCount> Confusion{};  // [query][neighbour]
};

constexpr std::size_t Neighbours = 10;

// The figures over files, each with the group it counts in; with
// otherKitsOnly, a file's neighbours come from the other kits.
Figures Rank(const std::vector<const KitFile*>& files, const std::vector<Group>& groups, bool otherKitsOnly,
             bool trace)
{
    Figures fig;
    std::array<double, GroupCount> queries{};
    std::map<std::pair<std::string, Group>, int> inKit;
    std::map<std::string, int> kitSize;
    std::array<int, GroupCount> groupSize{};
    for (std::size_t i = 0; i < files.size(); ++i) {
        ++inKit[{files[i]->Kit, groups[i]}];
        ++kitSize[files[i]->Kit];
        ++groupSize[groups[i]];
    }
    std::vector<std::pair<std::uint32_t, std::size_t>> order;
    for (std::size_t q = 0; q < files.size(); ++q) {
        order.clear();
        for (std::size_t j = 0; j < files.size(); ++j) {
            if (j == q || (otherKitsOnly && files[j]->Kit == files[q]->Kit)) continue;
            order.emplace_back(FeatureDistance(files[q]->Features.Values.data(), files[j]->Features.Values.data()), j);
        }
        const std::size_t k = std::min(Neighbours, order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end());
        int same = 0;
        for (std::size_t i = 0; i < k; ++i) {
            same += groups[order[i].second] == groups[q];
            fig.Confusion[groups[q]][groups[order[i].second]] += 1.0 / static_cast<double>(k);
        }
        const double share = k ? static_cast<double>(same) / static_cast<double>(k) : 0.0;
        fig.Share += share;
        fig.ByGroup[groups[q]] += share;
        queries[groups[q]] += 1;
        // Random neighbours: the share of the query's group among the files
        // it may be given.
        const int others = otherKitsOnly ? static_cast<int>(files.size()) - kitSize[files[q]->Kit]
                                         : static_cast<int>(files.size()) - 1;
        const int sameGroup = otherKitsOnly ? groupSize[groups[q]] - inKit[{files[q]->Kit, groups[q]}]
                                            : groupSize[groups[q]] - 1;
        fig.Random += others > 0 ? static_cast<double>(sameGroup) / others : 0.0;
        if (trace) {
            std::fprintf(stderr, "%s %s/%s (%s):", otherKitsOnly ? "other kits" : "all", files[q]->Kit.c_str(),
                         std::filesystem::path(files[q]->Path).filename().c_str(), GroupNames[groups[q]]);
            for (std::size_t i = 0; i < k; ++i)
                std::fprintf(stderr, " %s%s", groups[order[i].second] == groups[q] ? "" : "*",
                             files[order[i].second]->Instrument.c_str());
            std::fprintf(stderr, "\n");
        }
    }
    const auto n = static_cast<double>(files.size());
    fig.Share /= n;
    fig.Random /= n;
    for (int g = 0; g < GroupCount; ++g) {
        if (queries[g] == 0) continue;
        fig.ByGroup[g] /= queries[g];
        for (double& c : fig.Confusion[g]) c /= queries[g];
    }
    return fig;
}

void PrintByGroup(const Figures& fig, const std::array<int, GroupCount>& counts)
{
    std::printf("    by group:");
    for (int g = 0; g < GroupCount; ++g)
        if (counts[g]) std::printf("  %s %.2f", GroupNames[g], fig.ByGroup[g]);
    std::printf("\n");
}

}  // namespace

int main()
{
    const bool trace = std::getenv("SIMILARITY_BENCH_TRACE") != nullptr;
    const std::filesystem::path root = "/usr/share/hydrogen/data/drumkits";
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        std::printf("similarity: hydrogen-drumkits is not installed (apt-get install hydrogen-drumkits): not measured\n");
        return 0;
    }
    std::vector<KitFile> files = ReadKits(root);

    // ---- features, and the time they take on one core
    double featureSeconds = 0, analyseSeconds = 0, floorSeconds = 0;
    std::vector<double> lengths;
    for (KitFile& f : files) {
        DecodedSound sound;
        if (!DecodeSoundFile(f.Path, sound, MaxAnalysedSamples)) continue;
        lengths.push_back(sound.SampleRate > 0 ? static_cast<double>(sound.Frames()) / sound.SampleRate : 0.0);
        featureSeconds += bench::TimeSeconds([&] { f.Features = FeaturesOf(sound); });
    }
    // A second round for the features' time, the sounds decoded again (all
    // of them at once would take some hundreds of MB); the faster round counts.
    {
        double second = 0;
        for (const KitFile& f : files) {
            DecodedSound sound;
            if (!DecodeSoundFile(f.Path, sound, MaxAnalysedSamples)) continue;
            second += bench::TimeSeconds([&] { (void)FeaturesOf(sound); });
        }
        featureSeconds = std::min(featureSeconds, second);
    }
    analyseSeconds = bench::TimeSeconds([&] {
        for (const KitFile& f : files) {
            SoundAnalysis a;
            AnalyseFile(f.Path, a);
        }
    });
    std::vector<float> buffer;
    floorSeconds = bench::TimeSeconds([&] {
        for (const KitFile& f : files) {
            SF_INFO info{};
            SNDFILE* file = sf_open(f.Path.c_str(), SFM_READ, &info);
            if (!file) continue;
            const auto samples = std::min<sf_count_t>(info.frames * info.channels,
                                                      static_cast<sf_count_t>(MaxAnalysedSamples));
            buffer.resize(static_cast<std::size_t>(samples));
            sf_read_float(file, buffer.data(), samples - samples % std::max(1, info.channels));
            sf_close(file);
        }
    });

    // ---- the ranking
    std::vector<const KitFile*> ranked, withUnnamed;
    std::vector<Group> groups, groupsWithUnnamed;
    std::array<int, GroupCount> counts{};
    int unnamed = 0, unknown = 0;
    std::set<std::string> kits;
    for (const KitFile& f : files) {
        if (!f.Features.Known) {
            ++unknown;  // silence, or not decoded
            continue;
        }
        withUnnamed.push_back(&f);
        groupsWithUnnamed.push_back(f.Label == Unnamed ? OtherPercussion : f.Label);
        if (f.Label == Unnamed) {
            ++unnamed;
            continue;
        }
        ranked.push_back(&f);
        groups.push_back(f.Label);
        ++counts[f.Label];
        kits.insert(f.Kit);
    }
    if (ranked.size() < 2) {
        std::printf("similarity: fewer than two sounds found in %s\n", root.c_str());
        return 0;
    }
    const Figures all = Rank(ranked, groups, false, trace);
    const Figures otherKits = Rank(ranked, groups, true, trace);
    const Figures namedOrNot = Rank(withUnnamed, groupsWithUnnamed, false, false);

    std::printf("similarity: %zu sounds of %zu hydrogen kits (", ranked.size(), kits.size());
    for (int g = 0; g < GroupCount; ++g) std::printf("%s%s %d", g ? ", " : "", GroupNames[g], counts[g]);
    std::printf("); left out: %d of instruments named by no word, %d silent or unreadable\n", unnamed, unknown);
    std::printf("  share of the %zu nearest in the query's group: %.3f   goal >= 0.70;  random neighbours %.3f\n",
                Neighbours, all.Share, all.Random);
    PrintByGroup(all, counts);
    std::printf("    where the nearest fall (rows: the query's group; columns: ");
    for (int g = 0; g < GroupCount; ++g) std::printf("%s%s", g ? ", " : "", GroupNames[g]);
    std::printf(")\n");
    for (int g = 0; g < GroupCount; ++g) {
        std::printf("      %-16s", GroupNames[g]);
        for (double c : all.Confusion[g]) std::printf(" %5.2f", c);
        std::printf("\n");
    }
    std::printf("  the nearest from the other kits only (for information): %.3f;  random neighbours %.3f\n",
                otherKits.Share, otherKits.Random);
    PrintByGroup(otherKits, counts);
    std::printf("  with the %d unnamed counted as other percussion (for information): %.3f;  random neighbours %.3f\n",
                unnamed, namedOrNot.Share, namedOrNot.Random);

    // Every file is timed, the few unreadable ones too (they cost their
    // opening): per file of the kits.
    const double perFile = 1000.0 / static_cast<double>(files.size());
    std::printf("time per file, one core, %zu files (median %.2f s, longest %.1f s):\n", files.size(),
                bench::Median(lengths), lengths.empty() ? 0.0 : *std::max_element(lengths.begin(), lengths.end()));
    std::printf("  FeaturesOf %.2f ms   goal: a small share of AnalyseFile's %.2f ms (here %.0f%%);"
                "  floor (libsndfile decoding alone) %.2f ms\n",
                featureSeconds * perFile, analyseSeconds * perFile,
                analyseSeconds > 0 ? 100.0 * featureSeconds / analyseSeconds : 0.0, floorSeconds * perFile);
    return 0;
}
