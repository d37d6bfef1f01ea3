// Sorting the rows of an audio list by a column, at the model: long names
// that differ only late, letter case, bytes beyond ASCII, facts not read.

#include <gtest/gtest.h>

#include <QStringList>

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

}  // namespace
}  // namespace wavoria
