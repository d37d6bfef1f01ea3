// The favourite mark: the "*" key and the context menu's item on the
// selected rows, the star in the name cell, the favourites filter, and the
// marks kept in the library index.

#include <QCheckBox>
#include <QImage>

#include "resources/CommandIds.h"
#include "browse/AudioRowsModel.h"
#include "tests/gui/FindByNameFixture.h"

namespace wavoria {
namespace {

class FavouritesTest : public test::FindByNameFixture {
protected:
    CAudioDataRecord* RecordNamed(const QString& name) const { return audios->RecordAt(RowOf(name)); }
    void SelectRows(const QStringList& names)
    {
        audios->clearSelection();
        for (const QString& name : names)
            audios->selectionModel()->select(audios->model()->index(RowOf(name), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void Star()
    {
        audios->setFocus();
        QTest::keyClick(audios, Qt::Key_Asterisk);
    }
    // The listed rows' names that are favourites, and names, sorted.
    QStringList Favourites() const
    {
        QStringList names;
        for (const QString& name : ListedNames())
            if (RecordNamed(name)->HasFlag(Favourite)) names << name;
        return Sorted(names);
    }
    static QStringList Sorted(QStringList names)
    {
        names.sort();
        return names;
    }
    // Whether the right end of the row's Name cell shows the gold star.
    bool StarShown(const QString& name) const
    {
        const QRect cell = audios->visualRect(audios->model()->index(RowOf(name), AudioRowsModel::NameColumn));
        const QImage image = audios->viewport()->grab().toImage();
        const int dpr = static_cast<int>(audios->viewport()->devicePixelRatioF());
        for (int x = cell.right() - 20; x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                const QColor c = image.pixelColor(x * dpr, y * dpr);
                if (c.red() > 180 && c.green() > 100 && c.green() < 200 && c.blue() < 90) return true;
            }
        return false;
    }
};

TEST_F(FavouritesTest, TheStarKeyMarksTheSelectionAndTakesTheMarkOffWhenEveryRowHasIt)
{
    const QString kick = QStringLiteral("Kick 01.wav"), snare = QStringLiteral("Snare 01.wav");
    SelectRows({kick});
    Star();
    EXPECT_EQ(Favourites(), QStringList{kick});
    EXPECT_TRUE(StarShown(kick));
    EXPECT_FALSE(StarShown(snare));
    EXPECT_FALSE(doc.IsModified()) << "collection files hold no marks";

    SelectRows({kick, snare});
    Star();  // one of them is not marked yet: both are
    EXPECT_EQ(Favourites(), Sorted({kick, snare}));
    EXPECT_TRUE(StarShown(snare));
    Star();  // both are: the marks come off
    EXPECT_EQ(Favourites(), QStringList{});
    EXPECT_FALSE(StarShown(kick));

    // The context menu's item does the same.
    SelectRows({snare});
    QAction* item = nullptr;
    for (QAction* a : audios->findChildren<QAction*>())
        if (a->data().toInt() == cmd::ToggleFavourite) item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(Favourites(), QStringList{snare});
}

TEST_F(FavouritesTest, TheFavouritesFilterShowsTheMarkedOnesAndFollowsTheMarks)
{
    const QString kick = QStringLiteral("Kick 01.wav"), hat = QStringLiteral("hat.wav");
    SelectRows({kick, hat});
    Star();
    pane->FavouritesFilter()->setChecked(true);
    EXPECT_EQ(Sorted(ListedNames()), Sorted({kick, hat}));
    ClickScope();  // every folder: still the two
    EXPECT_EQ(Sorted(ListedNames()), Sorted({kick, hat}));
    SelectRows({hat});
    Star();
    EXPECT_EQ(ListedNames(), QStringList{kick}) << "a mark taken off takes its row out";
    pane->FavouritesFilter()->setChecked(false);
    EXPECT_EQ(ListedNames(), ChosenFolderNames()) << "nothing asked: the folder as it is";
}

}  // namespace
}  // namespace wavoria
