/*
 * Checks the helpers that read, move and unmark rows of a report list, using lists short enough
 * for their order to be read as a word. Letters joins a one-letter-per-row model to a real list,
 * and the tests select or move rows by index, then compare both the items and the texts the list's
 * model hands out. The last test puts a filter between list and rows, so that a row number in the
 * list no longer equals the row number in the model behind it.
 */
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>

#include "browse/AudioRowsModel.h"
#include "browse/ListHelpers.h"
#include "browse/ReportList.h"

namespace wavoria {
namespace {

// Rows whose item is a letter; the first column shows it.
class LetterRows : public TypedRowsModel<QChar> {
public:
    LetterRows() : TypedRowsModel<QChar>({"Name", "Other"}) {}

protected:
    // Other roles get an invalid QVariant, which Qt takes as "no value". The fixed "x" in the
    // second column lets a test see that its text survives a move.
    QVariant CellData(int row, int column, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return column == 0 ? QString(ItemAt(row)) : QStringLiteral("x");
    }
};

// A list with rows A, B, C, ...
struct Letters {
    explicit Letters(const QString& letters) : rows(new LetterRows), list(rows)
    {
        for (QChar c : letters) rows->AppendItem(c);
    }
    // Reads the items straight from the rows, while Texts asks the list's model. Comparing both
    // shows that stored order and displayed order agree after a move.
    QString Order() const
    {
        QString s;
        for (int r = 0; r < list.RowCount(); ++r) s += rows->ItemAt(r);
        return s;
    }
    QString Texts() const
    {
        QString s;
        for (int r = 0; r < list.RowCount(); ++r) s += list.model()->index(r, 0).data().toString();
        return s;
    }
    void Select(std::initializer_list<int> rows)
    {
        // The Select flag adds to the selection without clearing it, so the rows of one call and
        // of later calls accumulate.
        for (int r : rows)
            list.selectionModel()->select(list.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        GetSelectedRows(list, rows);
        return rows;
    }

    // Must stay declared before list: members are initialised in declaration order, and list is
    // constructed from this pointer.
    LetterRows* rows;  // owned by the list
    CReportList list;
};

TEST(ListHelpers, SelectedRowsComeInAscendingOrderAndAnEmptySelectionEmptiesTheOutput)
{
    Letters l("ABCDE");
    // Starts with stale entries so that an output left untouched would be noticed.
    std::vector<int> rows{7, 8, 9};
    EXPECT_EQ(GetSelectedRows(l.list, rows), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(GetFirstSelectedRow(l.list), -1);

    l.Select({3, 1, 4});
    EXPECT_EQ(GetSelectedRows(l.list, rows), 3);
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(GetFirstSelectedRow(l.list), 1);
}

TEST(ListHelpers, MoveSelectedRowsAsATable)
{
    // Each listed row lands at its index plus Offset and the others close up in their old order.
    // For rows 1 and 2 by 2, B goes to 3 and C to 4, while D and E move up to 1 and 2: ADEBC.
    const struct {
        const char* Letters;
        std::vector<int> Rows;
        int Offset;
        const char* Expected;
        int Result;
    } cases[] = {
        {"ABCDE", {1, 2}, 2, "ADEBC", 1},   // B and C two rows down
        {"ABCDE", {1, 2}, 0, "ABCDE", 0},   // no offset: nothing done
        {"ABCDE", {3, 4}, -3, "DEABC", 1},  // D and E up to the top
        {"ABCDE", {0}, 4, "BCDEA", 1},       {"ABCDE", {4}, -4, "EABCD", 1},
        {"ABCDE", {0, 2, 4}, 0, "ABCDE", 0}, {"AB", {0}, 1, "BA", 1},
    };
    for (const auto& c : cases) {
        Letters l(QString::fromLatin1(c.Letters));
        EXPECT_EQ(MoveSelectedRows(l.list, c.Offset, c.Rows), c.Result) << c.Letters << " by " << c.Offset;
        EXPECT_EQ(l.Order(), QString::fromLatin1(c.Expected)) << c.Letters << " by " << c.Offset;
        EXPECT_EQ(l.Texts(), QString::fromLatin1(c.Expected));
    }
}

TEST(ListHelpers, MovedRowsKeepTheirSelectionFocusAndEveryText)
{
    Letters l("ABCDE");
    l.Select({1, 2});
    // NoUpdate moves the focus without touching the selection. Focus on row 2 moved by 2 must end
    // on row 4.
    l.list.selectionModel()->setCurrentIndex(l.list.model()->index(2, 0), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(MoveSelectedRows(l.list, 2, l.Selected()), 1);
    EXPECT_EQ(l.Order(), QStringLiteral("ADEBC"));
    EXPECT_EQ(l.Selected(), (std::vector<int>{3, 4}));
    EXPECT_EQ(l.list.currentIndex().row(), 4);
    // Texts come from the row's item, so none is lost on the way (screen
    // readers read them all).
    EXPECT_EQ(l.list.model()->index(3, 1).data().toString(), QStringLiteral("x"));
}

TEST(ListHelpers, ClearDropMarksKeepsOtherStateBits)
{
    Letters l("ABC");
    l.rows->SetState(0, DropMark | 0x1);
    l.rows->SetState(2, DropMark);
    ClearDropMarks(l.list);
    EXPECT_EQ(l.rows->State(0), 0x1u);
    EXPECT_EQ(l.rows->State(1), 0u);
    EXPECT_EQ(l.rows->State(2), 0u);
}

// A filter between the list and its rows (a name search, say) changes
// nothing for the helpers and the record lookup: they go through roles.
TEST(ListHelpers, AFilterBetweenListAndRowsKeepsHelpersAndRecordsRight)
{
    tag_Folder folder{"f", "/f"};
    for (const char* name : {"kick.wav", "snare.wav", "kick2.wav"})
        CreateRecord(std::string("/f/") + name, name, folder);
    auto* rows = new AudioRowsModel;
    CReportList list(rows);
    rows->ShowFolder(folder);
    QSortFilterProxyModel kicks;
    kicks.setSourceModel(rows);
    kicks.setFilterFixedString(QStringLiteral("kick"));
    // Source rows 0 and 2 pass the filter, so list row 1 is now source row 2, the third record.
    list.setModel(&kicks);

    ASSERT_EQ(kicks.rowCount(), 2);
    EXPECT_EQ(RecordOf(kicks.index(1, 0)), folder.Records[2].get());
    list.selectionModel()->select(kicks.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(GetFirstSelectedRow(list), 1);

    // The mark is set on the source row, but ClearDropMarks gets the list, whose model is the
    // filter; the change has to travel through it.
    rows->SetState(2, DropMark | 0x1);
    ClearDropMarks(list);
    EXPECT_EQ(rows->State(2), 0x1u);
}

}  // namespace
}  // namespace wavoria
