#pragma once

#include <QMainWindow>
#include <QSplitter>
#include <array>
#include <map>
#include <memory>

#include "resources/CommandTable.h"
#include "app/ScanController.h"
#include "app/UiServices.h"
#include "browse/WavoriaPlayback.h"
#include "core/WavoriaDoc.h"
#include "extras/DlgSplash.h"

class QAction;
class QLabel;
class QSplitter;
class QSlider;
class QToolBar;

namespace wavoria {

class CAudioPane;
class CTagList;
class CollectionCommands;
class FileCommands;
class LikenessSearch;
class RecentCommands;
class RemarkKeeper;
class CDlgDataRecordProperty;
class CDlgPreferencies;
class CWaveDlg;
class CLeftView;
class CWavoriaView;
class CWndCollections;
class CSampleView;

// The three-pane splitter; behaves exactly like its base.
class CMySplitterWnd : public QSplitter {
    Q_OBJECT

public:
    explicit CMySplitterWnd(QWidget* parent = nullptr) : QSplitter(Qt::Horizontal, parent) {}
};

// The main window: folder tree, audio list and collections side by side,
// the menus, toolbar and status bar, the options and the folder scan. It
// shows the document it is given, which outlives it. It makes the panes and
// hands each the narrow services it needs (the document, the options, the
// file and collection commands, the preview playback's needs, which the
// window answers itself), and wires what they announce.
class CMainFrame : public QMainWindow, public IPlaybackHost {
    Q_OBJECT

public:
    CMainFrame(CWavoriaDoc& doc, UiServices services, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // "<document title> - Wavoria", as a single-document frame shows it.
    void UpdateCaption();

    CLeftView* GetFolderTree() const { return tree_; }
    CWavoriaView* GetAudioList() const { return audioList_; }
    // The middle pane: the search row over the audio list.
    CAudioPane* GetAudioPane() const { return audioPane_; }
    CWndCollections* GetCollectionsList() const { return panesCreated_ ? collections_ : nullptr; }
    // Below the audio pane: the selected file's sound ("View" > "Sample view").
    CSampleView* GetSampleView() const { return sampleView_; }
    CDlgSplash& Splash() { return splash_; }
    CDlgDataRecordProperty& PropertiesDialog();
    // True while the properties dialog is on screen.
    bool PropertiesShown() const;
    CDlgPreferencies& OptionsDialog();
    CWaveDlg& WaveDialog();

    // After an OK in the options dialog: a new preview length draws the
    // pictures again, a new row height shows at once.
    void ApplyOptionChanges();
    // The output device and the loop option reach the player.
    void ApplyPlaybackOptions();
    // Drops the pictures of the scanned folders' records; records held only
    // by collections keep theirs.
    void DiscardWavePictures();
    ScanController& Scan() { return *scan_; }
    ScanWorker& Scanner() { return scan_->Worker(); }

    const wavoria::Options& CurrentOptions() const { return options_; }
    wavoria::Options& EditOptions() { return options_; }
    // The folders of the last scan; the first is the chosen folder.
    const FolderList& Folders() const { return scan_->Folders(); }
    // 1 while a scan runs.
    int ScanRunning() const { return scan_->Running() ? 1 : 0; }
    // Shows the library at path as the index kept it and checks it in the
    // background; false when the index does not know it.
    bool ReopenFolder(const std::string& path);

    void StartScan(std::string path);  // by value: callers pass paths of the folders it clears
    void RefreshFolderCounts() { scan_->RefreshFolderCounts(); }

    // The command's action (menu item, key or toolbar button), or none.
    QAction* Action(int command) const;
    // An action that runs the command through the table.
    QAction* MakeAction(int command, const QString& text);
    void RunCommand(int command) { commands_.Run(command); }
    // Recomputes which commands are enabled from the current state.
    void UpdateCommandUi();

    QString StatusText() const;
    void SetStatusText(const QString& text);
    // Ideal widths given to the three panes at the last resize.
    std::array<int, 3> IdealPaneWidths() const { return idealWidths_; }
    CWavoriaDoc& Document() { return doc_; }
    IMessageBoxes& Boxes() { return *services_.Boxes; }
    // The folder picker of the options; empty when the user cancels.
    std::string PickFolder();

    // What preview playback asks of the window.
    int AudioMs() const override { return options_.AudioMs; }
    std::string DumpDir() const override { return dumpDir_; }
    void SetStatusBarGreen(bool green) override;
    CSoundPlayer* SoundPlayer() override { return services_.Player; }
    double PreviewGain(const CAudioDataRecord& record) const override;
    bool PlayWholeFile() const override { return options_.PlayWholeFile != 0; }
    void PreviewStarted(const CAudioDataRecord& record) override;
    void SetDumpDir(std::string dir) { dumpDir_ = std::move(dir); }

    // The collection commands and the commands on one file.
    CollectionCommands& Collections() { return *collectionCommands_; }
    FileCommands& Files() { return *fileCommands_; }
    // The "Start" menu's recent folders and collection files.
    RecentCommands& Recent() { return *recentCommands_; }
    const UiServices& Services() const { return services_; }
    // Where the save dialog of the collections starts: the working folder "Database".
    const std::string& DatabaseDir() const { return databaseDir_; }
    void SetDatabaseDir(std::string dir) { databaseDir_ = std::move(dir); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A modified document asks whether to save before the window closes.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreatePanes();
    void CreateCommands();
    void CreateToolBar();
    void CreateStatusBar();
    // The analysis label and the pause item follow the analyser.
    void ShowAnalysisProgress();
    // The library's records came or went: the tags filter's completion and
    // the tag list follow.
    void TagsOfLibraryChanged();
    // "Relink moved files": after a question, each file found moved takes
    // the place of its old path in the collections.
    void RelinkMovedFiles();
    void LayoutPanes();

    void OnSelectFolder();
    void OnReloadPath();
    void OnUpOneLevel();
    void OnAbout();
    void OnOptions();
    void OnToggleStatusBar();
    // "View" > "Sample view": shows or hides it, as the options keep.
    void ShowSampleView(bool show);
    // "View" > "Columns": fact column fact shows or goes, in every audio list.
    void ToggleFactColumn(int fact);
    // Format facts or sound traits came in: the lists show and sort by them,
    // the filter takes them.
    void FactsChanged();
    // The menu's check marks and the lists' columns as the options say.
    void ShowColumnChoice();

    CWavoriaDoc& doc_;
    UiServices services_;
    CMySplitterWnd* splitter_ = nullptr;
    CLeftView* tree_ = nullptr;
    CWavoriaView* audioList_ = nullptr;
    CAudioPane* audioPane_ = nullptr;  // holds audioList_
    QSplitter* middlePane_ = nullptr;  // the audio pane over the sample view
    CSampleView* sampleView_ = nullptr;
    bool middleLaidOut_ = false;  // the sample view has had its kept height
    CWndCollections* collections_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QSlider* levelSlider_ = nullptr;  // the preview level, in the tool bar
    QLabel* levelText_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* analysisLabel_ = nullptr;
    QSplitter* leftPane_ = nullptr;      // the tree over the tag list
    CTagList* tagList_ = nullptr;        // a child of the left pane
    CWavoriaDoc::ChangeListeners::Subscription docChanges_;  // "analysing n of m" while the sounds are analysed
    CommandTable commands_;
    std::map<int, QAction*> actions_;
    std::array<int, 3> idealWidths_{0, 0, 0};
    QWidget* activePane_ = nullptr;
    std::string dumpDir_;  // where previews are written; the application's working folder "Dump"
    std::string databaseDir_;
    std::unique_ptr<FileCommands> fileCommands_;
    std::unique_ptr<CollectionCommands> collectionCommands_;
    std::unique_ptr<LikenessSearch> likeness_;  // before the panes, whose lists ask it
    std::unique_ptr<RecentCommands> recentCommands_;
    wavoria::Options options_;
    bool panesCreated_ = false;

    CDlgSplash splash_;
    std::unique_ptr<CDlgDataRecordProperty> propertiesDialog_;  // made when first needed
    std::unique_ptr<CDlgPreferencies> optionsDialog_;           // likewise
    std::unique_ptr<CWaveDlg> waveDialog_;                      // likewise
    // Made once the panes exist; declared last: destroyed first, so the walk
    // stops before the panes and the progress window go.
    std::unique_ptr<ScanController> scan_;
    std::unique_ptr<RemarkKeeper> remarks_;  // with an index only
};

}  // namespace wavoria
