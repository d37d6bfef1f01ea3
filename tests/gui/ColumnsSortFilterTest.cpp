// The audio lists' fact columns, sorting by a click on a column header, and
// the filter row beside the search field.

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <algorithm>

#include "browse/AudioSearch.h"
#include "resources/CommandIds.h"
#include "tests/gui/FindByNameFixture.h"

namespace wavoria {
namespace {

using test::AudioRecipe;

// The finding fixture's library (WAV, 44.1 kHz, mono, 16-bit) and two more
// files, in folders the list never shows, so their facts come from the
// background reader alone:
//   lib/Drums/loop 120.wav   WAV 48 kHz stereo 16-bit, 500 ms
//   lib/Other/wide.aif       AIFF 48 kHz stereo 24-bit, 400 ms
class SortFilterTest : public test::FindByNameFixture {
protected:
    // Adds the two extra files, scans again and waits for the background reader. The base fixture
    // must come first, since it makes the folder tree and the frame used here.
    void SetUp() override
    {
        FindByNameFixture::SetUp();
        // A fatal ASSERT in the base SetUp returns from that function alone, so without this check
        // the rest would run on a fixture that is not ready.
        if (HasFatalFailure()) return;
        // The last number counts sample frames: 24000 at 48000 Hz is 0.5 s, and 19200 in the next
        // file is 0.4 s. The length filter cases below depend on both values.
        test::WriteAudioFile(dir.Sub("lib/Drums/loop 120.wav"), AudioRecipe{test::Wav16, 48000, 2, 24000});
        test::WriteAudioFile(dir.Sub("lib/Other/wide.aif"), AudioRecipe{test::Aiff24, 48000, 2, 19200});
        Scan();
        // A Format of 0 counts as not read yet. Tests that filter or show facts would depend on
        // timing if they started before this wait is over.
        ASSERT_TRUE(test::WaitUntil([&] {
            for (const auto& f : frame->Folders())
                for (const RecordPtr& r : f->Records)
                    if (r->Info.Format == 0) return false;
            return true;
        })) << "every file's facts are read after the scan";
        ASSERT_EQ(ListedNames(), ChosenFolderNames());
    }

    // Clicks the middle of the section, away from the edges where a press would start a resize.
    // The column must be shown first: a hidden section has size 0, and the click would land on a
    // neighbour. The event goes to the viewport, where Qt's item views take their mouse input.
    void ClickHeader(int column)
    {
        QHeaderView* header = audios->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Triggers the menu action that belongs to the column; the command ids run in the same order
    // as the fact columns. The action is a toggle, so a second call hides the column again, which
    // several tests use to clean up.
    void ShowColumn(int column) { frame->Action(cmd::FactColumnFirst + column - AudioRowsModel::FirstFactColumn)->trigger(); }
    // A missing row gives a text of its own, so that it cannot pass for an empty cell where a test
    // expects one.
    QString Cell(const QString& name, int column) const
    {
        const int row = RowOf(name);
        return row < 0 ? QStringLiteral("(no row)") : audios->model()->index(row, column).data().toString();
    }
    // Picks an entry by its stored data, so the tests depend neither on its position nor on its
    // caption. A value the box does not offer fails the test, but the ASSERT leaves only this
    // function and the caller goes on.
    static void Choose(QComboBox* box, int value)
    {
        const int at = box->findData(value);
        ASSERT_GE(at, 0) << value;
        box->setCurrentIndex(at);
    }
    // The pointer is borrowed from the folder's RecordPtr and is null when no record has the name.
    // The callers use it unchecked, so they must pass names the library holds.
    CAudioDataRecord* Record(const char* name) const
    {
        for (const auto& f : frame->Folders())
            for (const RecordPtr& r : f->Records)
                if (r->Name == name) return r.get();
        return nullptr;
    }
    // Waits until the analyser has been through every record.
    bool AllAnalysed() const
    {
        // Known on each record is not enough: the analyser must be idle too, so that a test may
        // then set traits by hand or expect the status label to be hidden. Gives false if that
        // does not happen in time.
        return test::WaitUntil([&] {
            for (const auto& f : frame->Folders())
                for (const RecordPtr& r : f->Records)
                    if (!r->Traits.Known) return false;
            return !frame->Scan().Analyser().Busy();
        });
    }
    // selectedRows() gives the indexes of column 0, whose text is the file name.
    QStringList SelectedNames() const
    {
        QStringList names;
        for (const QModelIndex& i : audios->selectionModel()->selectedRows()) names << i.data().toString();
        return names;
    }
};

TEST_F(SortFilterTest, HeaderClicksSortUpThenDownThenBackToTheOrderFound)
{
    const QStringList found = ListedNames();  // walk order: Kick 01 100 ms, Snare 01 and hat 50 ms
    // The length column is hidden at the start, and its header can take a click only once it is
    // shown.
    ShowColumn(AudioRowsModel::LengthColumn);
    audios->selectRow(RowOf("Kick 01.wav"));
    // Taken from the list itself, so no walk order is assumed. It stands unreversed in both Up and
    // Down below: equal lengths keep the order found in either direction.
    QStringList fifty = found;
    fifty.removeAll(QStringLiteral("Kick 01.wav"));  // the two of 50 ms, in the order found

    // By plain character codes 'K' and 'S' come before 'h', so hat.wav stands first going up only
    // if letter case is ignored.
    const struct {
        const char* What;
        int Column;
        QStringList Up, Down;
    } cases[] = {
        {"by name, letter case aside", AudioRowsModel::NameColumn,
         {"hat.wav", "Kick 01.wav", "Snare 01.wav"}, {"Snare 01.wav", "Kick 01.wav", "hat.wav"}},
        {"by length, equal lengths as found", AudioRowsModel::LengthColumn, fifty + QStringList{"Kick 01.wav"},
         QStringList{"Kick 01.wav"} + fifty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ClickHeader(c.Column);
        EXPECT_EQ(ListedNames(), c.Up);
        EXPECT_TRUE(audios->horizontalHeader()->isSortIndicatorShown());
        ClickHeader(c.Column);
        EXPECT_EQ(ListedNames(), c.Down);
        EXPECT_EQ(SelectedNames(), QStringList{"Kick 01.wav"}) << "the selection follows its row";
        // The third click drops the sort, so the next column starts from the order found.
        ClickHeader(c.Column);
        EXPECT_EQ(ListedNames(), found);
        EXPECT_FALSE(audios->horizontalHeader()->isSortIndicatorShown());
    }
}

TEST_F(SortFilterTest, ASortHoldsForOtherFoldersAndFoundRowsAndTheOptionTurnsItOff)
{
    // The first click sorts A to Z, the second turns the order round.
    ClickHeader(AudioRowsModel::NameColumn);
    ClickHeader(AudioRowsModel::NameColumn);  // Z to A
    ChooseFolder("Drums");
    EXPECT_EQ(ListedNames(), (QStringList{"Snare fat.wav", "loop 120.wav", "KICK deep.wav"}));
    Type(QStringLiteral("kick"));
    // Widens the search from the chosen folder to every folder. The rows found there obey the same
    // sort: "KICK deep" stands above "Kick 01" because 'd' comes after '0' and the order is Z to
    // A.
    ClickScope();
    EXPECT_EQ(ListedNames(), (QStringList{"Sub kick.wav", "KICK deep.wav", "Kick 01.wav"}));
    EXPECT_EQ(frame->StatusText(), QStringLiteral("3 of 9 audios"));

    // With sorting on, the next click would be the third and would drop the sort. With the option
    // at 0 the list has to keep its Z to A order.
    frame->EditOptions().SortByHeader = 0;
    ClickHeader(AudioRowsModel::NameColumn);
    EXPECT_EQ(ListedNames(), (QStringList{"Sub kick.wav", "KICK deep.wav", "Kick 01.wav"})) << "the click sorts no more";
}

TEST_F(SortFilterTest, ChosenColumnsShowTheFilesFactsAndComeBackAtTheNextStart)
{
    for (int column = AudioRowsModel::FirstFactColumn; column < AudioRowsModel::ColumnCount; ++column)
        EXPECT_TRUE(audios->isColumnHidden(column)) << "a fresh start shows the three columns alone";
    for (int column = AudioRowsModel::FirstFactColumn; column < AudioRowsModel::ColumnCount; ++column)
        ShowColumn(column);
    // This folder holds both pad.wav and wide.aif, which differ in each fact of the table below,
    // so a column showing the wrong fact or the wrong row is noticed.
    ChooseFolder("Other");
    const struct {
        int Column;
        const char* Wav;
        const char* Aiff;
    } cells[] = {
        {AudioRowsModel::LengthColumn, "0.05 s", "0.40 s"}, {AudioRowsModel::FormatColumn, "WAV", "AIFF"},
        {AudioRowsModel::RateColumn, "44.1 kHz", "48 kHz"},  {AudioRowsModel::ChannelsColumn, "mono", "stereo"},
        {AudioRowsModel::BitsColumn, "16", "24"},
    };
    for (const auto& c : cells) {
        EXPECT_FALSE(audios->isColumnHidden(c.Column));
        EXPECT_EQ(Cell(QStringLiteral("pad.wav"), c.Column), QString::fromUtf8(c.Wav)) << c.Column;
        EXPECT_EQ(Cell(QStringLiteral("wide.aif"), c.Column), QString::fromUtf8(c.Aiff)) << c.Column;
    }
    // The time of writing changes with each run, so these two cells are only checked to be filled.
    EXPECT_FALSE(Cell(QStringLiteral("wide.aif"), AudioRowsModel::SizeColumn).isEmpty());
    EXPECT_FALSE(Cell(QStringLiteral("wide.aif"), AudioRowsModel::ModifiedColumn).isEmpty());

    // Only Length stays, dragged wider; the three defined columns make room
    // for it, and the next start shows it so.
    for (int column = AudioRowsModel::FormatColumn; column < AudioRowsModel::ColumnCount; ++column) ShowColumn(column);
    audios->horizontalHeader()->resizeSection(AudioRowsModel::LengthColumn, 90);
    // Index 0 belongs to Length, the first of the fact columns.
    EXPECT_EQ(frame->CurrentOptions().FactColumnWidths[0], 90);
    // All sections together fit the viewport, so nothing has to be scrolled sideways, and the next
    // check makes sure that the comment column was not squeezed to nothing for it.
    EXPECT_LE(audios->horizontalHeader()->length(), audios->viewport()->width());
    EXPECT_GT(audios->columnWidth(AudioRowsModel::CommentColumn), 0);
    // Ends the first window before a second one is built on the same doc and services, as at a
    // restart. From here on the list comes from the new frame, not from audios.
    frame.reset();
    CMainFrame again(doc, services.Get());
    CWavoriaView* list = again.GetAudioList();
    EXPECT_FALSE(list->isColumnHidden(AudioRowsModel::LengthColumn));
    EXPECT_EQ(list->columnWidth(AudioRowsModel::LengthColumn), 90);
    for (int column = AudioRowsModel::FormatColumn; column < AudioRowsModel::ColumnCount; ++column)
        EXPECT_TRUE(list->isColumnHidden(column)) << column;
}

TEST_F(SortFilterTest, TheFilterRowNarrowsFindingInBothScopesAndTheStatusBarCounts)
{
    ClickScope();  // every folder
    // The boxes store the value itself, here the rate in Hz. The two files written by SetUp are
    // the ones at 48 kHz.
    Choose(pane->RateFilter(), 48000);
    EXPECT_EQ(ListedNames(), (QStringList{"loop 120.wav", "wide.aif"}));
    EXPECT_EQ(frame->StatusText(), QStringLiteral("2 of 9 audios"));
    // Text and filter must both match, so wide.aif drops out although its rate fits.
    Type(QStringLiteral("loop"));
    EXPECT_EQ(ListedNames(), QStringList{"loop 120.wav"});
    EXPECT_EQ(frame->StatusText(), QStringLiteral("1 of 9 audios"));
    field->clear();
    EXPECT_EQ(ListedNames(), (QStringList{"loop 120.wav", "wide.aif"})) << "the filter alone";
    // A row that the next result holds too stays selected.
    audios->selectRow(RowOf("wide.aif"));
    Choose(pane->BitsFilter(), 24);
    EXPECT_EQ(SelectedNames(), QStringList{"wide.aif"});
    // Entry 0 asks for nothing. The rate filter is left at 48 kHz, so each case below chooses
    // between loop 120.wav (0.5 s, 16-bit) and wide.aif (0.4 s, 24-bit), both stereo. That is why
    // asking for one channel shows nothing.
    pane->BitsFilter()->setCurrentIndex(0);

    const struct {
        const char* What;
        // The setters are stored and run one at a time in the loop, so that each filter is tried
        // by itself. A length from 0.45 keeps the 0.5 s file; a length to 0.4 still keeps the file
        // of exactly 0.4 s, so the bound is inclusive.
        std::function<void()> Set;
        QStringList Shown;
    } cases[] = {
        {"format", [&] { Choose(pane->FormatFilter(), 0x20000); }, {"wide.aif"}},
        {"bit depth", [&] { Choose(pane->BitsFilter(), 24); }, {"wide.aif"}},
        {"channels", [&] { Choose(pane->ChannelsFilter(), 1); }, {}},
        {"length from", [&] { pane->FromFilter()->setValue(0.45); }, {"loop 120.wav"}},
        {"length to", [&] { pane->ToFilter()->setValue(0.4); }, {"wide.aif"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        EXPECT_EQ(ListedNames(), c.Shown);
        // Puts back what the cases changed, apart from the rate, which the next case still needs.
        for (QComboBox* box : {pane->FormatFilter(), pane->BitsFilter(), pane->ChannelsFilter()}) box->setCurrentIndex(0);
        pane->FromFilter()->setValue(0);
        pane->ToFilter()->setValue(0);
    }

    // In the chosen folder: lib holds Kick 01 (100 ms), Snare 01 and hat (50 ms).
    Choose(pane->RateFilter(), 0);
    ClickScope();
    // 0.06 s lies between the 50 ms of Snare 01 and hat and the 100 ms of Kick 01. The total in
    // the status text is now the folder's 3 files instead of the library's 9.
    pane->ToFilter()->setValue(0.06);
    EXPECT_EQ(ListedNames(), ChosenFolderNames().filter(QRegularExpression(QStringLiteral("Snare|hat"))));
    EXPECT_EQ(frame->StatusText(), QStringLiteral("2 of 3 audios"));
    pane->ToFilter()->setValue(0);
    EXPECT_EQ(ListedNames(), ChosenFolderNames()) << "nothing asked: the folder as it is";
}


// Builds a finished set of traits from plain values; an empty optional stands for a value the
// analysis did not find.
SoundTraits Traits(std::optional<double> bpm, FactSource tempoSource, std::optional<MusicalKey> key,
                   FactSource keySource, std::optional<double> lufs, std::optional<double> peak, SoundType type,
                   FactSource typeSource)
{
    SoundTraits t;
    t.SetTempo(bpm, tempoSource);
    t.SetKey(key, keySource);
    t.SetLoudness(lufs);
    t.SetPeak(peak);
    t.Type = type;
    t.TypeSource = typeSource;
    // Set even when every value is empty: analysed without a result is not the same as not
    // analysed yet, and AllAnalysed() waits on this flag.
    t.Known = true;
    return t;
}

// The sounds of the library are analysed after the scan; the values below
// are set by hand, as the tiny sounds of the fixture hold no tempo or key:
//   Kick 01   128 BPM (name), Am (detected), -14.26 LUFS, -0.3 dBFS, loop (detected)
//   Snare 01  92.46 (detected), C (name), -20 LUFS, -6 dBFS, one-shot (chunk)
//   hat       nothing found
class TraitsTest : public SortFilterTest {
protected:
    void SetUp() override
    {
        SortFilterTest::SetUp();
        if (HasFatalFailure()) return;
        // The background work has to be over before the values are replaced, or its results could
        // land on top of them.
        ASSERT_TRUE(AllAnalysed()) << "every file is analysed after the scan";
        Record("Kick 01.wav")->Traits = Traits(128.0, FactSource::FileName, MusicalKey{9, true}, FactSource::Detected,
                                               -14.26, -0.3, SoundType::Loop, FactSource::Detected);
        Record("Snare 01.wav")->Traits = Traits(92.46, FactSource::Detected, MusicalKey{0, false},
                                                FactSource::FileName, -20.0, -6.0, SoundType::OneShot,
                                                FactSource::FileChunk);
        Record("hat.wav")->Traits = Traits(std::nullopt, FactSource::None, std::nullopt, FactSource::None,
                                           std::nullopt, std::nullopt, SoundType::Unknown, FactSource::None);
        // Writing to the records tells nobody, so the analyser's signal is sent by hand to make
        // the list take up the new values.
        emit frame->Scan().Analyser().TraitsFound();
    }
    // names as the chosen folder holds them.
    QStringList InWalkOrder(const QStringList& names) const
    {
        // The order comes from the folder, not from the argument, so expected rows can be written
        // in any order. A name the folder does not hold is left out.
        QStringList ordered;
        for (const QString& name : ChosenFolderNames())
            if (names.contains(name)) ordered << name;
        return ordered;
    }
};

TEST_F(TraitsTest, WhatTheAnalysersFoundShowsInItsColumnsADetectedValueMarked)
{
    for (int column : {AudioRowsModel::TempoColumn, AudioRowsModel::KeyColumn, AudioRowsModel::LoudnessColumn,
                       AudioRowsModel::PeakColumn, AudioRowsModel::TypeColumn})
        ShowColumn(column);
    const struct {
        int Column;
        const char *Kick, *Snare;
    } cells[] = {
        {AudioRowsModel::TempoColumn, "128", "\u224892.5"},     {AudioRowsModel::KeyColumn, "\u2248Am", "C"},
        {AudioRowsModel::LoudnessColumn, "-14.3", "-20.0"},     {AudioRowsModel::PeakColumn, "-0.3", "-6.0"},
        {AudioRowsModel::TypeColumn, "\u2248Loop", "One-shot"},
    };
    for (const auto& c : cells) {
        EXPECT_FALSE(audios->isColumnHidden(c.Column));
        EXPECT_EQ(Cell(QStringLiteral("Kick 01.wav"), c.Column), QString::fromUtf8(c.Kick)) << c.Column;
        EXPECT_EQ(Cell(QStringLiteral("Snare 01.wav"), c.Column), QString::fromUtf8(c.Snare)) << c.Column;
        EXPECT_EQ(Cell(QStringLiteral("hat.wav"), c.Column), QString()) << c.Column;
    }
    // What the analysers made of a real file: a 50 ms tone at half of full
    // scale is a one-shot without an integrated loudness.
    ChooseFolder("Other");
    EXPECT_EQ(Cell(QStringLiteral("pad.wav"), AudioRowsModel::TypeColumn), QStringLiteral("\u2248One-shot"));
    // Half of full scale is 20 * log10(0.5) = -6.02 dB, shown as -6.0. No traits were set by hand
    // for this file.
    EXPECT_EQ(Cell(QStringLiteral("pad.wav"), AudioRowsModel::PeakColumn), QStringLiteral("-6.0"));
    EXPECT_EQ(Cell(QStringLiteral("pad.wav"), AudioRowsModel::LoudnessColumn), QString());
}

// Down is not Up reversed: hat.wav, which has no values, stays last both ways, while Kick 01 and
// Snare 01 change places.
TEST_F(TraitsTest, HeaderClicksSortByTheTraitsWithoutAValueLast)
{
    const struct {
        const char* What;
        int Column;
        QStringList Up, Down;
    } cases[] = {
        {"tempo", AudioRowsModel::TempoColumn, {"Snare 01.wav", "Kick 01.wav", "hat.wav"},
         {"Kick 01.wav", "Snare 01.wav", "hat.wav"}},
        {"key, C before Am on the circle of fifths", AudioRowsModel::KeyColumn,
         {"Snare 01.wav", "Kick 01.wav", "hat.wav"}, {"Kick 01.wav", "Snare 01.wav", "hat.wav"}},
        {"loudness", AudioRowsModel::LoudnessColumn, {"Snare 01.wav", "Kick 01.wav", "hat.wav"},
         {"Kick 01.wav", "Snare 01.wav", "hat.wav"}},
        {"peak", AudioRowsModel::PeakColumn, {"Snare 01.wav", "Kick 01.wav", "hat.wav"},
         {"Kick 01.wav", "Snare 01.wav", "hat.wav"}},
        {"type", AudioRowsModel::TypeColumn, {"Snare 01.wav", "Kick 01.wav", "hat.wav"},
         {"Kick 01.wav", "Snare 01.wav", "hat.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ShowColumn(c.Column);
        ClickHeader(c.Column);
        EXPECT_EQ(ListedNames(), c.Up);
        ClickHeader(c.Column);
        EXPECT_EQ(ListedNames(), c.Down);
        // The third click drops the sort while the header can still be clicked; the toggle after
        // it hides the column, so each case starts with the same columns.
        ClickHeader(c.Column);
        ShowColumn(c.Column);
    }
}

// Each case sets its filters, compares the rows and puts everything back. hat.wav has no values
// and is therefore absent wherever something is asked.
TEST_F(TraitsTest, TheSoundFilterRowAsksTempoKeyLoudnessAndType)
{
    const struct {
        const char* What;
        std::function<void()> Set;
        QStringList Shown;
    } cases[] = {
        {"tempo from-to", [&] { pane->TempoFromFilter()->setValue(120), pane->TempoToFilter()->setValue(130); },
         {"Kick 01.wav"}},
        {"half tempo", [&] {
             // Half of 128 is 64, which lies within 60 to 70. Neither 92.46 nor its half 46.23 nor
             // its double 184.92 does, so Snare 01 stays out. The next case asks the same range
             // without the check box and finds nothing.
             pane->TempoFromFilter()->setValue(60), pane->TempoToFilter()->setValue(70);
             pane->HalfDoubleFilter()->setChecked(true);
         },
         {"Kick 01.wav"}},
        {"the half tempo only when asked", [&] { pane->TempoFromFilter()->setValue(60), pane->TempoToFilter()->setValue(70); },
         {}},
        {"key", [&] { Choose(pane->KeyFilter(), 1 + 9 + 12); }, {"Kick 01.wav"}},
        {"compatible keys", [&] {
             // The key box stores 1 + tonic, plus 12 for minor, and 0 for any key: C is 1 and Am
             // is 1 + 9 + 12 = 22. Am is the relative minor of C, so asking for keys compatible
             // with C finds both files.
             Choose(pane->KeyFilter(), 1 + 0);
             pane->CompatibleFilter()->setChecked(true);
         },
         {"Kick 01.wav", "Snare 01.wav"}},
        {"loudness from", [&] { pane->LoudnessFromFilter()->setValue(-15); }, {"Kick 01.wav"}},
        {"loudness to", [&] { pane->LoudnessToFilter()->setValue(-15); }, {"Snare 01.wav"}},
        {"type", [&] { Choose(pane->TypeFilter(), static_cast<int>(SoundType::OneShot)); }, {"Snare 01.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        EXPECT_EQ(ListedNames(), InWalkOrder(c.Shown));
        for (QComboBox* box : {pane->KeyFilter(), pane->TypeFilter()}) box->setCurrentIndex(0);
        // These boxes ask for nothing at their minimum, not at 0, which could be a real loudness
        // bound.
        for (QDoubleSpinBox* box : {pane->TempoFromFilter(), pane->TempoToFilter(), pane->LoudnessFromFilter(),
                                    pane->LoudnessToFilter()})
            box->setValue(box->minimum());
        for (QCheckBox* box : {pane->HalfDoubleFilter(), pane->CompatibleFilter()}) box->setChecked(false);
        EXPECT_EQ(ListedNames(), ChosenFolderNames()) << "nothing asked: the folder as it is";
    }
    // Traits that come in later bring the files they match.
    Choose(pane->TypeFilter(), static_cast<int>(SoundType::Loop));
    EXPECT_EQ(ListedNames(), QStringList{"Kick 01.wav"});
    // The filter is already set when the trait changes, so the row can appear only if the signal
    // makes the list search again.
    Record("hat.wav")->Traits.Type = SoundType::Loop;
    emit frame->Scan().Analyser().TraitsFound();
    EXPECT_EQ(ListedNames(), InWalkOrder({"Kick 01.wav", "hat.wav"}));
}

// The status bar counts the analysis, and the "Misc" menu pauses it.
TEST_F(SortFilterTest, TheStatusBarCountsTheAnalysisAndTheMenuPausesIt)
{
    // The first analysis has to be finished, or its counts would mix with those of the second one
    // started below.
    ASSERT_TRUE(AllAnalysed());
    auto* label = frame->findChild<QLabel*>(QStringLiteral("AnalysisStatus"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isHidden()) << "nothing to analyse, nothing shown";
    QAction* pause = frame->Action(cmd::PauseAnalysis);
    // Pausing before any work is handed over keeps the count at 0, so the label's text can be
    // compared exactly.
    pause->trigger();
    EXPECT_TRUE(pause->isChecked());
    std::vector<RecordPtr> all;
    for (const auto& f : frame->Folders())
        for (const RecordPtr& r : f->Records) {
            // Default traits are not Known, so the record counts as not analysed and AllAnalysed()
            // will wait for it again.
            r->Traits = {};
            all.push_back(r);
        }
    frame->Scan().Analyser().Analyse(all);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("analysing 0 of %1 (paused)").arg(all.size()));
    // Runs the event loop for a while, so that an analyser ignoring the pause would have time to
    // fill in the record.
    QTest::qWait(200);
    EXPECT_FALSE(Record("pad.wav")->Traits.Known) << "paused";
    // The second trigger ends the pause, and the records handed over earlier are analysed without
    // another call to Analyse().
    pause->trigger();
    EXPECT_FALSE(pause->isChecked());
    ASSERT_TRUE(AllAnalysed());
    EXPECT_TRUE(label->isHidden());
}

}  // namespace
}  // namespace wavoria
