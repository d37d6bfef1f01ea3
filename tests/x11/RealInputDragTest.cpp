// Drags made on an X server as a user makes them: pointer and keys come from
// xdotool, typing while the program's event loop runs; the other program is
// a process of its own (DropTarget.cpp) and the drag to it is the X
// server's. tests/CMakeLists.txt runs this under xvfb-run. There is no
// window manager: every window stands where the test puts it.
//
// The case that matters is a press that follows the click on the same row
// at once: it reaches the lists as the second click of a double click, and
// a drag must start from it as from any press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PaneDragFilter.h"
#include "browse/ListHelpers.h"
#include "browse/SampleView.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"
#include "core/AudioFile.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// The screen is 1600 x 1000 (tests/CMakeLists.txt). The windows share it
// without overlapping; the gap is a point no window covers.
const QRect MainPlace(0, 0, 1000, 560);
const QRect CollectionWindowPlace(0, 600, 700, 380);
const QRect OtherProgramPlace(1250, 100, 300, 300);
const QPoint Gap(1120, 300);

// How long a step may take on a loaded machine.
constexpr int StepMs = 15000;

QString Xdotool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

// A point of the screen as xdotool takes it: in the X server's pixels.
QStringList At(QPoint global)
{
    const double ratio = qApp->devicePixelRatio();
    return {QString::number(std::lround(global.x() * ratio)), QString::number(std::lround(global.y() * ratio))};
}

// The pointer moving from one point to another in a few steps, as a hand
// moves it.
QStringList MoveAlong(QPoint from, QPoint to, int steps)
{
    QStringList chain;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        chain << QStringLiteral("mousemove") << At(p) << QStringLiteral("sleep") << QStringLiteral("0.03");
    }
    return chain;
}

// The drop target, a program of its own (DropTarget.cpp).
class OtherProgram {
public:
    OtherProgram()
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { output_ += process_.readAllStandardOutput(); });
    }
    ~OtherProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts it at the place and waits until its window is on the screen.
    bool Start(QRect place)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(WAVORIA_DROP_TARGET),
                       {QString::number(place.x()), QString::number(place.y()), QString::number(place.width()),
                        QString::number(place.height())});
        return test::WaitUntil([this] { return output_.startsWith("ready\n"); }, StepMs);
    }
    // It has answered a drag over its window.
    bool Over() const { return output_.contains("\nover\n"); }
    // It took a drop and ended.
    bool Dropped() const { return process_.state() == QProcess::NotRunning && output_.contains("\ndrop\n"); }
    int ExitCode() const { return process_.exitCode(); }
    QByteArray UriList() const { return output_.mid(output_.indexOf("\ndrop\n") + 6); }

private:
    QProcess process_;
    QByteArray output_;
};

enum class From { AudioList, CollectionWindow };
enum class To { OtherProgram, CollectionsRow, CollectionWindow };

struct DragCase {
    const char* Name;
    From Source;
    To Target;
    // Seconds from the Ctrl+click that selected the second row to the press
    // on that row that starts the drag: 0.1 makes the press the second click
    // of a double click, 0.8 a press of its own.
    const char* PressDelay;
};

void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The real main window at a known place with the application's pane filter,
// a scanned folder of three short WAV files in the audio list, and the
// collections Default Collection, B and C.
class RealInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run (not found when configured)";
        if (Xdotool().isEmpty()) GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
        ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(OtherProgramPlace))
            << "the screen is smaller than the places need";
        test::ClearUserSettings();
        ASSERT_TRUE(doc.OnNewDocument());
        frame = std::make_unique<CMainFrame>(doc, services.Get());
        frame->setGeometry(MainPlace);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        filter = std::make_unique<PaneDragFilter>(frame.get());
        qApp->installEventFilter(filter.get());
        dir.MakeDir("lib");
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            test::WriteAudioFile(dir.Sub(std::string("lib/") + name), {});
        frame->StartScan(dir.Sub("lib"));
        ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
        audios = frame->GetAudioList();
        audios->ShowFolder(*frame->Folders().front());
        ASSERT_EQ(audios->RowCount(), 3);
        collections = frame->GetCollectionsList();
        for (const char* name : {"B", "C"}) doc.AddCollection(name);  // the list appends the rows
        doc.SetModifiedFlag(false);
        // Without a window manager no click activates a window.
        frame->activateWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return frame->isActiveWindow(); }, StepMs));
    }

    void TearDown() override
    {
        if (buttonHeld) {
            // A gesture that failed half-way leaves no button or key down
            // for the next case.
            QProcess::execute(Xdotool(), {QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("keyup"),
                                          QStringLiteral("ctrl")});
        }
        if (filter) qApp->removeEventFilter(filter.get());
        doc.SetModifiedFlag(false);
        frame.reset();
    }

    tag_Folder* Collection(int row) const { return collections->CollectionAt(row); }

    // Opens the collection window on the collection and places it.
    CDlgCollection& OpenCollectionWindow(int row)
    {
        collections->ShowCollection(row);
        CDlgCollection& dlg = collections->CollectionWindow();
        EXPECT_TRUE(dlg.HasWindow());
        dlg.Window()->setGeometry(CollectionWindowPlace);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
        QApplication::processEvents();
        return dlg;
    }

    static QPoint RowPoint(QAbstractItemView* view, int row, int column = 0)
    {
        return view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row, column)).center());
    }

    // Selects rows 0 and 2 of the list (a click, then a Ctrl+click, on the
    // column's cells), and pressDelay seconds later presses on row 2 again:
    // "mousedown" keeps the button down, "click" lets go at once.
    static QStringList SelectTwoThen(QAbstractItemView* list, int column, const char* pressDelay, const char* press)
    {
        const QPoint second = RowPoint(list, 2, column);
        return QStringList{"mousemove"} + At(RowPoint(list, 0, column)) +
               QStringList{"sleep", "0.05", "click", "1", "sleep", "0.3", "keydown", "ctrl", "mousemove"} + At(second) +
               QStringList{"sleep", "0.05", "click", "1", "keyup", "ctrl", "sleep", pressDelay, press, "1"};
    }

    // The row order of a list of audios.
    static std::vector<CAudioDataRecord*> Order(const CWavoriaView* list)
    {
        std::vector<CAudioDataRecord*> rows;
        for (int r = 0; r < list->RowCount(); ++r) rows.push_back(list->RecordAt(r));
        return rows;
    }

    // Runs the gesture asynchronously; while the button is still held at its
    // end, moves the pointer a little whenever nudge() holds (a drag between
    // programs follows the pointer's moves only once it runs), and lets go
    // once ready() holds. Then waits for done(). Returns what did not come
    // in time, empty when all did.
    std::string Drive(const QStringList& gesture, const std::function<bool()>& ready,
                      const std::function<bool()>& nudge, const std::function<bool()>& done)
    {
        QProcess hand;
        hand.start(Xdotool(), gesture);
        buttonHeld = true;
        bool released = false;
        int nudges = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            // Polled from the event loop, which a drag to another program
            // runs nested.
            if (released || hand.state() != QProcess::NotRunning) return;
            if (ready()) {
                released = true;
                hand.start(Xdotool(), {QStringLiteral("mouseup"), QStringLiteral("1")});
            } else if (nudge() && nudges < 20) {
                const QString d = QString::number(++nudges % 2 ? 2 : -2);
                hand.start(Xdotool(), {QStringLiteral("sleep"), QStringLiteral("0.1"),
                                       QStringLiteral("mousemove_relative"), QStringLiteral("--"), d, d});
            }
        });
        poll.start(10);
        if (!test::WaitUntil([&] { return released; }, StepMs)) return "the drop never became possible";
        if (!test::WaitUntil([&] { return hand.state() == QProcess::NotRunning; }, StepMs))
            return "the button was not let go";
        buttonHeld = false;
        if (!test::WaitUntil(done, StepMs)) return "the drop did not arrive";
        return {};
    }

    static std::vector<std::string> Paths(const tag_Folder* c)
    {
        std::vector<std::string> paths;
        for (const RecordPtr& r : c->Records) paths.push_back(r->Path);
        return paths;
    }

    static QByteArray UriList(const std::vector<std::string>& paths)
    {
        QByteArray list;
        for (const std::string& p : paths) list += QUrl::fromLocalFile(QString::fromStdString(p)).toEncoded() + "\r\n";
        return list;
    }

    test::TempDir dir;
    CWavoriaDoc doc;
    test::FakeServices services;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<PaneDragFilter> filter;
    CWavoriaView* audios = nullptr;
    CWndCollections* collections = nullptr;
    bool buttonHeld = false;
};

class RealInputDrag : public RealInput, public ::testing::WithParamInterface<DragCase> {};

// Two audios selected, the press on the second one, the drag to a target:
// every target gets both files.
TEST_P(RealInputDrag, APressSoonAfterAClickDragsTheSelectedAudios)
{
    const DragCase& c = GetParam();
    OtherProgram other;
    if (c.Target == To::OtherProgram) {
        ASSERT_TRUE(other.Start(OtherProgramPlace)) << "the other program never showed";
    }

    // The dragged rows and their paths, in the source list's order.
    QAbstractItemView* source = audios;
    std::vector<std::string> paths = {audios->RecordAt(0)->Path, audios->RecordAt(2)->Path};
    tag_Folder* collectionB = Collection(1);
    if (c.Source == From::CollectionWindow) {
        for (int r : {1, 2, 0}) AttachRecord(*collectionB, *audios->RecordAt(r));
        CDlgCollection& dlg = OpenCollectionWindow(1);
        ASSERT_TRUE(dlg.HasWindow());
        source = dlg.List();
        paths = {dlg.List()->RecordAt(0)->Path, dlg.List()->RecordAt(2)->Path};
    } else if (c.Target == To::CollectionWindow) {
        ASSERT_TRUE(OpenCollectionWindow(1).HasWindow());
    }
    const QPoint start = RowPoint(source, 2);
    int doubleClicks = 0;
    QObject::connect(source, &QAbstractItemView::doubleClicked, source, [&] { ++doubleClicks; });

    QStringList path;
    std::function<bool()> ready;
    std::function<bool()> nudge = [] { return false; };
    std::function<bool()> done;
    tag_Folder* receiver = nullptr;
    switch (c.Target) {
        case To::OtherProgram: {
            const QPoint inside = OtherProgramPlace.center();
            path = MoveAlong(start, Gap, 6) + MoveAlong(Gap, inside, 3);
            ready = [&] { return other.Over(); };
            nudge = [source] { return source->viewport()->findChild<QDrag*>() != nullptr; };
            done = [&] { return other.Dropped(); };
            break;
        }
        case To::CollectionsRow: {
            receiver = Collection(2);
            path = MoveAlong(start, RowPoint(collections, 2), 6);
            ready = [&] { return audios->Drag().Active() && collections->SelectedCollection() == receiver; };
            done = [&] { return !audios->Drag().Active() && !receiver->Records.empty(); };
            break;
        }
        case To::CollectionWindow: {
            receiver = collectionB;
            CWavoriaView* window = collections->CollectionWindow().List();
            path = MoveAlong(start, window->viewport()->mapToGlobal(window->viewport()->rect().center()), 6);
            ready = [&] { return audios->Drag().Active() && audios->Drag().Shown() == AudioDrag::Cursor::Drop; };
            done = [&] { return !audios->Drag().Active() && !receiver->Records.empty(); };
            break;
        }
    }

    const QStringList gesture =
        SelectTwoThen(source, 0, c.PressDelay, "mousedown") + MoveAlong(start, start + QPoint(0, 6), 2) + path;
    const std::string missed = Drive(gesture, ready, nudge, done);
    std::vector<int> selected;
    GetSelectedRows(*source, selected);
    ASSERT_EQ(missed, "") << "rows selected then: " << ::testing::PrintToString(selected);
    // What the case is about: the press came as a double click or on its own.
    EXPECT_EQ(doubleClicks, std::string(c.PressDelay) == "0.1" ? 1 : 0);

    if (c.Target == To::OtherProgram) {
        EXPECT_EQ(other.ExitCode(), 0);
        EXPECT_EQ(other.UriList().toStdString(), UriList(paths).toStdString());
    } else {
        EXPECT_EQ(Paths(receiver), paths);
    }
    // The program's drag is over.
    EXPECT_FALSE(audios->Drag().Active());
    EXPECT_EQ(audios->Drag().PressedRow(), -1);
    CDlgCollection& dlg = collections->CollectionWindow();
    EXPECT_FALSE(dlg.RowPressed());
    EXPECT_TRUE(dlg.DraggedRows().empty());
}

// The collections list moves rows (selected by the press) rather than
// selecting others. A press right after the click on the row moves it too;
// the double click opens the row's collection, and the window stays.
TEST_F(RealInput, APressSoonAfterAClickMovesACollectionRow)
{
    tag_Folder* moved = Collection(2);
    const QPoint from = RowPoint(collections, 2);
    const QStringList gesture = QStringList{"mousemove"} + At(from) +
                                QStringList{"sleep", "0.05", "click", "1", "sleep", "0.1", "mousedown", "1"} +
                                MoveAlong(from, RowPoint(collections, 0), 4);
    auto order = [this] {
        std::vector<tag_Folder*> rows;
        for (int r = 0; r < collections->RowCount(); ++r) rows.push_back(Collection(r));
        return rows;
    };
    const std::vector<tag_Folder*> expected = {moved, Collection(0), Collection(1)};
    const std::string missed = Drive(
        gesture, [this] { return (collections->Rows()->State(0) & DropMark) != 0; }, [] { return false; },
        [&] { return order() == expected; });
    ASSERT_EQ(missed, "");
    CDlgCollection& dlg = collections->CollectionWindow();
    ASSERT_TRUE(dlg.HasWindow());
    EXPECT_EQ(dlg.ShownCollection(), moved);
    EXPECT_EQ(collections->SelectedCollection(), moved);
    EXPECT_TRUE(collections->DraggedRows().empty());
}

const DragCase DragCases[] = {
    {"AudioListToOtherProgram_PressAfter100ms", From::AudioList, To::OtherProgram, "0.1"},
    {"AudioListToOtherProgram_PressAfter800ms", From::AudioList, To::OtherProgram, "0.8"},
    {"AudioListToCollectionsRow_PressAfter100ms", From::AudioList, To::CollectionsRow, "0.1"},
    {"AudioListToCollectionsRow_PressAfter800ms", From::AudioList, To::CollectionsRow, "0.8"},
    {"AudioListToCollectionWindow_PressAfter100ms", From::AudioList, To::CollectionWindow, "0.1"},
    {"AudioListToCollectionWindow_PressAfter800ms", From::AudioList, To::CollectionWindow, "0.8"},
    {"CollectionWindowToOtherProgram_PressAfter100ms", From::CollectionWindow, To::OtherProgram, "0.1"},
    {"CollectionWindowToOtherProgram_PressAfter800ms", From::CollectionWindow, To::OtherProgram, "0.8"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RealInputDrag, ::testing::ValuesIn(DragCases),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.Name); });

struct PlainCase {
    const char* Name;
    From List;
    int Column;
};

void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.Name;
}

class PlainDoubleClick : public RealInput, public ::testing::WithParamInterface<PlainCase> {};

// Two rows selected, then a double click on the second one without a move:
// no drag, the selection stays, and on the Comment column the comment
// editor opens.
TEST_P(PlainDoubleClick, OpensOnlyTheCommentEditorOnItsColumn)
{
    const PlainCase& c = GetParam();
    QAbstractItemView* list = audios;
    CEditor* editor = &audios->CommentEditor();
    CDlgCollection& dlg = collections->CollectionWindow();
    std::vector<CAudioDataRecord*> order;
    if (c.List == From::CollectionWindow) {
        for (int r : {1, 2, 0}) AttachRecord(*Collection(1), *audios->RecordAt(r));
        ASSERT_TRUE(OpenCollectionWindow(1).HasWindow());
        list = dlg.List();
        editor = &dlg.CommentEditor();
        order = Order(dlg.List());
    }
    int doubleClicks = 0;
    QObject::connect(list, &QAbstractItemView::doubleClicked, list, [&] { ++doubleClicks; });

    QProcess hand;
    hand.start(Xdotool(), SelectTwoThen(list, c.Column, "0.1", "click"));
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            return hand.state() == QProcess::NotRunning && doubleClicks == 1 &&
                   QGuiApplication::mouseButtons() == Qt::NoButton;
        },
        StepMs))
        << "double clicks: " << doubleClicks;

    std::vector<int> selected;
    GetSelectedRows(*list, selected);
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    const bool comment = c.Column == AudioRowsModel::CommentColumn;
    EXPECT_EQ(editor->IsOpen(), comment);
    if (comment) {
        EXPECT_EQ(editor->EditedRecord(),
                  c.List == From::CollectionWindow ? dlg.List()->RecordAt(2) : audios->RecordAt(2));
    }
    EXPECT_EQ(list->viewport()->findChild<QDrag*>(), nullptr);
    EXPECT_FALSE(audios->Drag().Active());
    EXPECT_EQ(audios->Drag().PressedRow(), -1);
    EXPECT_EQ(audios->Drag().Shown(), AudioDrag::Cursor::Normal);
    if (c.List == From::CollectionWindow) {
        EXPECT_FALSE(dlg.RowPressed());
        EXPECT_TRUE(dlg.DraggedRows().empty());
        EXPECT_EQ(Order(dlg.List()), order);
        for (int r = 0; r < dlg.List()->RowCount(); ++r) EXPECT_EQ(dlg.List()->Rows()->State(r) & DropMark, 0u) << r;
    }
}

const PlainCase PlainCases[] = {
    {"AudioListName", From::AudioList, AudioRowsModel::NameColumn},
    {"AudioListComment", From::AudioList, AudioRowsModel::CommentColumn},
    {"CollectionWindowName", From::CollectionWindow, AudioRowsModel::NameColumn},
    {"CollectionWindowComment", From::CollectionWindow, AudioRowsModel::CommentColumn},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlainDoubleClick, ::testing::ValuesIn(PlainCases),
                         [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.Name); });

// A region of the sample view dragged out: written into the dump folder and
// handed over as that file, to another program, a collections row or the
// collection window.
class RegionDrag : public RealInput, public ::testing::WithParamInterface<To> {};

TEST_P(RegionDrag, ARegionDraggedOutArrivesAsItsOwnFile)
{
    const To target = GetParam();
    OtherProgram other;
    if (target == To::OtherProgram) {
        ASSERT_TRUE(other.Start(OtherProgramPlace)) << "the other program never showed";
    }
    if (target == To::CollectionWindow) {
        ASSERT_TRUE(OpenCollectionWindow(1).HasWindow());
        frame->activateWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return frame->isActiveWindow(); }, StepMs));
    }
    frame->SetDumpDir(dir.MakeDir("Dump"));
    CSampleView* view = frame->GetSampleView();
    audios->setCurrentIndex(audios->model()->index(0, 0));
    ASSERT_TRUE(test::WaitUntil([&] { return view->ShownState() == CSampleView::State::Shown; }, StepMs));
    view->SetRegion(1000, 3000);  // 44.1 kHz: 0.023 s to 0.068 s
    const std::string stem = std::filesystem::path(audios->RecordAt(0)->Name).stem().string();
    const std::string written = dir.Sub("Dump/" + stem + " 0.023-0.068.wav");
    const QPoint start = view->mapToGlobal(QPoint(view->XOfFrame(2000), view->WaveRect().center().y()));

    QStringList path;
    std::function<bool()> ready;
    std::function<bool()> done;
    auto dragging = [view] { return view->findChild<QDrag*>() != nullptr; };
    tag_Folder* receiver = nullptr;
    switch (target) {
        case To::OtherProgram:
            path = MoveAlong(start, Gap, 6) + MoveAlong(Gap, OtherProgramPlace.center(), 3);
            ready = [&] { return other.Over(); };
            done = [&] { return other.Dropped(); };
            break;
        case To::CollectionsRow:
            receiver = Collection(2);
            path = MoveAlong(start, RowPoint(collections, 2), 6);
            ready = [&] { return dragging() && collections->SelectedCollection() == receiver; };
            done = [&] { return !receiver->Records.empty(); };
            break;
        case To::CollectionWindow: {
            receiver = Collection(1);
            QWidget* window = collections->CollectionWindow().List()->viewport();
            const QPoint inside = window->mapToGlobal(window->rect().center());
            path = MoveAlong(start, inside, 6);
            ready = [&, window] {
                return dragging() && window->rect().contains(window->mapFromGlobal(QCursor::pos()));
            };
            done = [&] { return !receiver->Records.empty(); };
            break;
        }
    }
    const QStringList gesture = QStringList{"mousemove"} + At(start) + QStringList{"sleep", "0.05", "mousedown", "1"} +
                                MoveAlong(start, start + QPoint(12, 0), 3) + path;
    ASSERT_EQ(Drive(gesture, ready, dragging, done), "");

    ASSERT_TRUE(std::filesystem::exists(written));
    DecodedSound region;
    ASSERT_TRUE(DecodeSoundFile(written, region));
    EXPECT_EQ(region.Frames(), 2000u);
    if (target == To::OtherProgram) {
        EXPECT_EQ(other.ExitCode(), 0);
        EXPECT_EQ(other.UriList().toStdString(), UriList({written}).toStdString());
    } else {
        EXPECT_EQ(Paths(receiver), std::vector<std::string>{written});
    }
    EXPECT_TRUE(view->HasRegion());
}

INSTANTIATE_TEST_SUITE_P(Targets, RegionDrag,
                         ::testing::Values(To::OtherProgram, To::CollectionsRow, To::CollectionWindow),
                         [](const ::testing::TestParamInfo<To>& info) {
                             return std::string(info.param == To::OtherProgram     ? "ToOtherProgram"
                                                : info.param == To::CollectionsRow ? "ToCollectionsRow"
                                                                                   : "ToCollectionWindow");
                         });

// A double click on a collection row opens the collection and moves nothing.
TEST_F(RealInput, PlainDoubleClickOnACollectionRowOpensItAndMovesNothing)
{
    tag_Folder* opened = Collection(2);
    const std::vector<tag_Folder*> order = {Collection(0), Collection(1), opened};
    CDlgCollection& dlg = collections->CollectionWindow();
    QProcess hand;
    hand.start(Xdotool(), QStringList{"mousemove"} + At(RowPoint(collections, 2)) +
                              QStringList{"sleep", "0.05", "click", "1", "sleep", "0.1", "click", "1"});
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            return hand.state() == QProcess::NotRunning && dlg.HasWindow() &&
                   QGuiApplication::mouseButtons() == Qt::NoButton;
        },
        StepMs));
    EXPECT_EQ(dlg.ShownCollection(), opened);
    EXPECT_EQ(collections->SelectedCollection(), opened);
    EXPECT_EQ((std::vector<tag_Folder*>{Collection(0), Collection(1), Collection(2)}), order);
    EXPECT_TRUE(collections->DraggedRows().empty());
}

}  // namespace
}  // namespace wavoria
