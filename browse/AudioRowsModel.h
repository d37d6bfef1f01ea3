#pragma once

#include <QMetaType>
#include <unordered_map>
#include <vector>

#include "browse/ReportRowsModel.h"
#include "core/AudioRecords.h"
#include "core/TagBook.h"

Q_DECLARE_METATYPE(wavoria::CAudioDataRecord*)

namespace wavoria {

// The rows of a list of audio records: Name, Wave and Comment. Each row
// holds its record, so a row never points at freed memory; a record that
// its folders let go (a rescan, a deletion) still shows until its row goes.
// Every text is read from the record when asked, so an edit made anywhere
// shows in every list once RecordChanged tells it.
class AudioRowsModel : public TypedRowsModel<RecordPtr> {
    Q_OBJECT

public:
    static constexpr int NameColumn = 0;
    static constexpr int WaveColumn = 1;
    static constexpr int CommentColumn = 2;
    // The facts' columns, each shown by choice.
    static constexpr int LengthColumn = 3;
    static constexpr int FormatColumn = 4;
    static constexpr int RateColumn = 5;
    static constexpr int ChannelsColumn = 6;
    static constexpr int BitsColumn = 7;
    static constexpr int SizeColumn = 8;
    static constexpr int ModifiedColumn = 9;
    // What the analysers found; a detected value shows with "≈" before it.
    static constexpr int TempoColumn = 10;
    static constexpr int KeyColumn = 11;
    static constexpr int LoudnessColumn = 12;
    static constexpr int PeakColumn = 13;
    static constexpr int TypeColumn = 14;
    static constexpr int TagsColumn = 15;
    static constexpr int FirstFactColumn = LengthColumn;
    static constexpr int ColumnCount = 16;
    static constexpr int Unsorted = -1;

    explicit AudioRowsModel(QObject* parent = nullptr);

    // Where the Tags column finds the names of a record's tags (the
    // document's book, which outlives the rows); none shows no tags.
    void SetTagBook(const TagBook* book) { tags_ = book; }

    // Sorts the rows by column (Unsorted: the order they were given in).
    // Rows whose value is unknown (facts never read, nothing found) come
    // last either way; rows of equal value keep their given order. The Wave
    // column sorts by length, the Key column around the circle of fifths
    // (C, G, D, ...; each major before its relative minor).
    void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // The facts or traits of records behind some rows were found: their
    // cells repaint, and a sorted list sorts again.
    void FactsChanged();

    // One row per record of the folder, in its order, replacing the rows.
    void ShowFolder(const tag_Folder& folder);
    // The records as the rows, in their order, replacing the rows. With
    // showFolders each name's tooltip names the folder that holds the file
    // (rows of many folders, as a search of the library shows them).
    void ShowRecords(std::vector<RecordPtr> records, bool showFolders);
    // What a row of a found result says of its file before its name: the
    // number of its group of duplicates and whether it is byte for byte the
    // same file as another of the group ("=") or only the same sound ("≈").
    struct Mark {
        int Group = 0;
        bool SameBytes = false;
    };
    // The records as the rows in the order given (a sort by a column ends),
    // with the folders in the tooltips as ShowRecords does, and each
    // record's mark; the marks go with the next rows shown.
    void ShowResult(std::vector<RecordPtr> records, std::unordered_map<const CAudioDataRecord*, Mark> marks = {});
    // Deletes the first row showing the record; false when none does.
    bool RemoveRecord(const CAudioDataRecord* record);
    // Every row that shows the record is repainted with what it holds now.
    void RecordChanged(const CAudioDataRecord& record);
    // Every row is repainted (favourite marks of many records changed).
    void RowsChanged();

    CAudioDataRecord* RecordAt(int row) const;

protected:
    QVariant CellData(int row, int column, int role) const override;

    void RowsMovedByHand() override;

private:
    QVariant NameToolTip(const CAudioDataRecord& record) const;
    void ApplySort();

    const TagBook* tags_ = nullptr;
    bool showFolders_ = false;
    std::unordered_map<const CAudioDataRecord*, Mark> marks_;
    int sortColumn_ = Unsorted;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// The record behind an index of any audio list's model (or a proxy of
// one), or none. The row holds the record, so it stays valid while the row
// does; whoever keeps it longer takes a RecordPtr (shared_from_this).
CAudioDataRecord* RecordOf(const QModelIndex& index);

}  // namespace wavoria
