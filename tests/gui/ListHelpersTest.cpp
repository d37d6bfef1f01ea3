#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <deque>

#include "browse/ListHelpers.h"
#include "browse/ReportList.h"

namespace wavoria {
namespace {

// A list with rows A, B, C, ... whose item data is the row's letter.
struct Letters {
    explicit Letters(const QString& letters) : list({"Name", "Other"})
    {
        for (QChar c : letters) {
            names.push_back(c);
            list.AddRow({QString(c), QStringLiteral("x")}, &names.back());
        }
    }
    QString Order() const
    {
        QString s;
        for (int r = 0; r < list.RowCount(); ++r) s += *static_cast<const QChar*>(list.RowData(r));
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

    std::deque<QChar> names;  // stable addresses for the item data
    CReportList list;
};

TEST(ListHelpers, SelectedRowsComeInAscendingOrderAndAnEmptySelectionEmptiesTheOutput)
{
    Letters l("ABCDE");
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

TEST(ListHelpers, MovedRowsKeepTheirSelectionAndFocusButOnlyTheFirstText)
{
    Letters l("ABCDE");
    l.Select({1, 2});
    l.list.selectionModel()->setCurrentIndex(l.list.model()->index(2, 0), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(MoveSelectedRows(l.list, 2, l.Selected()), 1);
    EXPECT_EQ(l.Order(), QStringLiteral("ADEBC"));
    EXPECT_EQ(l.Selected(), (std::vector<int>{3, 4}));
    EXPECT_EQ(l.list.currentIndex().row(), 4);
    EXPECT_EQ(l.list.model()->index(0, 1).data().toString(), QString());
}

TEST(ListHelpers, ClearDropMarksKeepsOtherStateBits)
{
    Letters l("ABC");
    l.list.Model()->SetState(0, DropMark | 0x1);
    l.list.Model()->SetState(2, DropMark);
    ClearDropMarks(l.list);
    EXPECT_EQ(l.list.Model()->State(0), 0x1u);
    EXPECT_EQ(l.list.Model()->State(1), 0u);
    EXPECT_EQ(l.list.Model()->State(2), 0u);
}

}  // namespace
}  // namespace wavoria
