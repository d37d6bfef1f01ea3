#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <memory>
#include <ostream>
#include <string>

#include "app/MainFrame.h"
#include "app/PaneDragFilter.h"
#include "browse/AudioPane.h"
#include "browse/LeftView.h"
#include "browse/WavoriaView.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace wavoria::test {

// The real main window with the application's pane filter, after a scan of
//   lib/        Kick 01.wav (100 ms), Snare 01.wav, hat.wav
//   lib/Drums/  KICK deep.wav (200 ms), Snare fat.wav
//   lib/Drums/Deep/  Sub kick.wav (300 ms)
//   lib/Other/  pad.wav
// (the other files 50 ms), the chosen folder lib shown in the audio list.
class FindByNameFixture : public ::testing::Test {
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
        frame->SetDumpDir(dir.MakeDir("Dump"));
        const struct {
            const char* Path;
            int Ms;
        } files[] = {
            {"lib/Kick 01.wav", 100},         {"lib/Snare 01.wav", 50},        {"lib/hat.wav", 50},
            {"lib/Drums/KICK deep.wav", 200}, {"lib/Drums/Snare fat.wav", 50}, {"lib/Drums/Deep/Sub kick.wav", 300},
            {"lib/Other/pad.wav", 50},
        };
        for (const auto& f : files) {
            const std::string path = dir.Sub(f.Path);
            dir.MakeDir(std::string(f.Path).substr(0, std::string(f.Path).rfind('/')));
            AudioRecipe recipe;
            recipe.Frames = 44100LL * f.Ms / 1000;
            WriteAudioFile(path, recipe);
        }
        root = dir.Sub("lib");
        Scan();
        // The keyboard focus goes to the active window only (the progress
        // window was, while the scan ran).
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        pane = frame->GetAudioPane();
        audios = frame->GetAudioList();
        field = pane->SearchField();
        ASSERT_EQ(ListedNames(), ChosenFolderNames());
    }

    void TearDown() override
    {
        qApp->removeEventFilter(filter.get());
        doc.SetModifiedFlag(false);  // no question while the window goes
        frame.reset();
    }

    void Scan()
    {
        frame->StartScan(root);
        ASSERT_TRUE(WaitUntil([&] { return frame->ScanRunning() == 0; }));
    }

    QStringList ListedNames() const
    {
        QStringList names;
        for (int r = 0; r < audios->RowCount(); ++r) names << audios->model()->index(r, 0).data().toString();
        return names;
    }

    const tag_Folder* ChosenFolder() const
    {
        const QList<QTreeWidgetItem*> selected = frame->GetFolderTree()->selectedItems();
        return selected.isEmpty() ? nullptr : CLeftView::FolderOf(selected.front());
    }

    // Names of the folder's records (every folder of the scan when none)
    // that hold text, letter case aside, in walk order.
    QStringList NamesHolding(const tag_Folder* folder, const QString& text = {}) const
    {
        QStringList names;
        for (const auto& f : frame->Folders()) {
            if (folder && f.get() != folder) continue;
            for (const RecordPtr& r : f->Records) {
                const QString name = QString::fromStdString(r->Name);
                if (name.contains(text, Qt::CaseInsensitive)) names << name;
            }
        }
        return names;
    }
    QStringList ChosenFolderNames(const QString& text = {}) const { return NamesHolding(ChosenFolder(), text); }
    QStringList LibraryNames(const QString& text = {}) const { return NamesHolding(nullptr, text); }

    void ChooseFolder(const std::string& name)
    {
        for (const auto& f : frame->Folders()) {
            if (f->Name != name) continue;
            QTreeWidgetItemIterator it(frame->GetFolderTree());
            for (; *it; ++it)
                if (CLeftView::FolderOf(*it) == f.get()) frame->GetFolderTree()->setCurrentItem(*it);
        }
        ASSERT_TRUE(ChosenFolder() && ChosenFolder()->Name == name) << name;
    }

    void Type(const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    void ClickScope() { QTest::mouseClick(pane->ScopeButton(), Qt::LeftButton); }

    int RowOf(const QString& name) const { return ListedNames().indexOf(name); }
    QPoint RowCenter(const QAbstractItemView* view, int row) const
    {
        return view->visualRect(view->model()->index(row, 0)).center();
    }

    TempDir dir;
    std::string root;
    CWavoriaDoc doc;
    FakeServices services;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<PaneDragFilter> filter;
    CAudioPane* pane = nullptr;
    CWavoriaView* audios = nullptr;
    QLineEdit* field = nullptr;
};

}  // namespace wavoria::test
