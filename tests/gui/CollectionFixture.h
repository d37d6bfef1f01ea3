#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PaneDragFilter.h"
#include "browse/WavoriaView.h"
#include "collections/WndCollections.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria::test {

// The real main window with the application's pane filter, a scanned
// folder "lib" of three short WAV files shown in the audio list, and the
// collections Default Collection, B, C and D.
class CollectionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearUserSettings();
        ASSERT_TRUE(doc.OnNewDocument());
        frame = std::make_unique<CMainFrame>(doc, services.Get());
        frame->resize(1200, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        filter = std::make_unique<PaneDragFilter>(frame.get());
        qApp->installEventFilter(filter.get());
        dir.MakeDir("lib");
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) WriteAudioFile(dir.Sub(std::string("lib/") + name), {});
        frame->StartScan(dir.Sub("lib"));
        ASSERT_TRUE(WaitUntil([&] { return frame->ScanRunning() == 0; }));
        audios = frame->GetAudioList();
        audios->ShowFolder(*frame->Folders().front());
        ASSERT_EQ(audios->RowCount(), 3);
        list = frame->GetCollectionsList();
        for (const char* name : {"B", "C", "D"}) doc.AddCollection(name);  // the list appends the rows
        doc.SetModifiedFlag(false);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        qApp->removeEventFilter(filter.get());
        doc.SetModifiedFlag(false);  // no question while the window goes
        frame.reset();
    }

    QPoint RowCenter(QAbstractItemView* view, int row) const
    {
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    // A point of the collections list's viewport in the audio list
    // viewport's coordinates: where Qt reports it to the widget that took
    // the press.
    QPoint InAudioList(QPoint collectionsPoint) const
    {
        return audios->viewport()->mapFromGlobal(list->viewport()->mapToGlobal(collectionsPoint));
    }
    // The audio list's row of the file (the scan's order is the directory's).
    int AudioRow(const std::string& name) const
    {
        for (int r = 0; r < audios->RowCount(); ++r)
            if (audios->RecordAt(r)->Name == name) return r;
        return -1;
    }
    void SelectAudios(const std::vector<int>& rows)
    {
        audios->clearSelection();
        for (int r : rows)
            audios->selectionModel()->select(audios->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void SelectCollection(int row)
    {
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (int r = 0; r < list->RowCount(); ++r) names.push_back(list->CollectionAt(r)->Name);
        return names;
    }
    std::vector<std::string> MemberNames(const tag_Folder* c) const
    {
        std::vector<std::string> names;
        for (const RecordPtr& r : c->Records) names.push_back(r->Name);
        return names;
    }

    TempDir dir;
    CWavoriaDoc doc;
    FakeServices services;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<PaneDragFilter> filter;
    CWavoriaView* audios = nullptr;
    CWndCollections* list = nullptr;
};

}  // namespace wavoria::test
