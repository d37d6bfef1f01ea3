// Sorting the rows of an audio list by a column, at the model: long names
// that differ only late, letter case, bytes beyond ASCII, facts not read.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "browse/AudioRowsModel.h"

namespace wavoria {
namespace {

struct Row {
    const char* Name;
    std::int32_t LengthMs;  // 0: facts never read
    std::int64_t Size;      // -1: unknown
};

QStringList Names(const AudioRowsModel& rows)
{
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r) names << QString::fromStdString(rows.RecordAt(r)->Name);
    return names;
}

TEST(AudioRowsSort, EachColumnSortsUpAndDownWithUnknownValuesLastAndTiesAsGiven)
{
    const Row given[] = {
        {"Drum Loop Funky Break 120bpm 02.wav", 900, 10},
        {"drum loop funky break 120bpm 01.wav", 0, 30},  // facts never read
        {"Drum Loop Funky Break 120bpm 10.wav", 300, -1},
        {"\xC3\xA4rger.wav", 300, 20},  // a byte beyond ASCII sorts after the letters
        {"Zap.wav", 100, 20},
    };
    tag_Folder folder("f", "/f");
    for (const Row& r : given) {
        CAudioDataRecord* record = CreateRecord(std::string("/f/") + r.Name, r.Name, folder);
        if (r.LengthMs) record->Info = AudioInfo{0x10002, 44100, 1, r.LengthMs};
        record->Size = r.Size;
    }
    const QString a = "Drum Loop Funky Break 120bpm 02.wav", b = "drum loop funky break 120bpm 01.wav",
                  c = "Drum Loop Funky Break 120bpm 10.wav", d = QString::fromUtf8("\xC3\xA4rger.wav"), z = "Zap.wav";
    const struct {
        const char* What;
        int Column;
        QStringList Up, Down;
    } cases[] = {
        {"names differing after sixteen bytes, case aside", AudioRowsModel::NameColumn, {b, a, c, z, d}, {d, z, c, a, b}},
        {"length: equal lengths as given, unread last", AudioRowsModel::LengthColumn, {z, c, d, a, b}, {a, c, d, z, b}},
        {"size: unknown last", AudioRowsModel::SizeColumn, {a, d, z, b, c}, {b, d, z, a, c}},
    };
    AudioRowsModel rows;
    rows.ShowFolder(folder);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        rows.SortBy(k.Column, Qt::AscendingOrder);
        EXPECT_EQ(Names(rows), k.Up);
        rows.SortBy(k.Column, Qt::DescendingOrder);
        EXPECT_EQ(Names(rows), k.Down);
        rows.SortBy(AudioRowsModel::Unsorted);
        EXPECT_EQ(Names(rows), (QStringList{a, b, c, d, z}));
    }
    // Rows given later take the sort that holds.
    rows.SortBy(AudioRowsModel::NameColumn, Qt::DescendingOrder);
    rows.ShowFolder(folder);
    EXPECT_EQ(Names(rows), (QStringList{d, z, c, a, b}));
}

// A list long enough to be sorted on two threads, with names that share
// long beginnings, names that begin others and names that repeat: each sort
// gives the order of a plain stable sort of the folded names (or sizes).
TEST(AudioRowsSort, ALongListSortsAsAStableSortOfItsKeys)
{
    const char* const starts[] = {"Vengeance Essential Kick ", "vengeance essential kick ", "Snare ",
                                  "Vengeance Essential Kick Long Tail Variation "};
    tag_Folder folder("f", "/f");
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
    for (int i = 0; i < 60000; ++i) {
        const std::string name = starts[next() % 4] + std::to_string(next() % 300) + (next() % 3 ? ".wav" : "");
        CAudioDataRecord* record = CreateRecord("/f/" + std::to_string(i) + "/" + name, name, folder);
        record->Size = next() % 50 ? static_cast<std::int64_t>(next()) : -1;
    }
    auto folded = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    std::vector<const CAudioDataRecord*> given;
    for (const RecordPtr& r : folder.Records) given.push_back(r.get());

    AudioRowsModel rows;
    rows.ShowFolder(folder);
    const struct {
        const char* What;
        int Column;
        Qt::SortOrder Order;
    } cases[] = {
        {"names up", AudioRowsModel::NameColumn, Qt::AscendingOrder},
        {"names down", AudioRowsModel::NameColumn, Qt::DescendingOrder},
        {"sizes up", AudioRowsModel::SizeColumn, Qt::AscendingOrder},
        {"sizes down", AudioRowsModel::SizeColumn, Qt::DescendingOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<const CAudioDataRecord*> expected = given;
        const bool down = c.Order == Qt::DescendingOrder;
        std::stable_sort(expected.begin(), expected.end(), [&](const CAudioDataRecord* a, const CAudioDataRecord* b) {
            if (c.Column == AudioRowsModel::NameColumn)
                return down ? folded(b->Name) < folded(a->Name) : folded(a->Name) < folded(b->Name);
            if ((a->Size < 0) != (b->Size < 0)) return b->Size < 0;  // unknown last
            return down ? b->Size < a->Size : a->Size < b->Size;
        });
        rows.SortBy(c.Column, c.Order);
        std::vector<const CAudioDataRecord*> sorted;
        for (int r = 0; r < rows.rowCount(); ++r) sorted.push_back(rows.RecordAt(r));
        EXPECT_TRUE(sorted == expected);
        rows.SortBy(AudioRowsModel::Unsorted);
    }
}

}  // namespace
}  // namespace wavoria
