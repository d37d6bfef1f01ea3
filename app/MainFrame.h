#pragma once

#include <QMainWindow>
#include <QSplitter>
#include <array>
#include <map>
#include <memory>

#include "app/CommandTable.h"
#include "app/ScanController.h"
#include "app/UiServices.h"
#include "browse/AudioListHost.h"
#include "browse/WavoriaPlayback.h"
#include "collections/CollectionListHost.h"
#include "core/WavoriaDoc.h"
#include "extras/DlgSplash.h"

class QAction;
class QLabel;
class QToolBar;

namespace wavoria {

class CAudioPane;
class CollectionCommands;
class RecentCommands;
class CDlgDataRecordProperty;
class CDlgPreferencies;
class CWaveDlg;
class CLeftView;
class CWavoriaView;
class CWndCollections;

// The three-pane splitter; behaves exactly like its base.
class CMySplitterWnd : public QSplitter {
    Q_OBJECT

public:
    explicit CMySplitterWnd(QWidget* parent = nullptr) : QSplitter(Qt::Horizontal, parent) {}
};

// The main window: folder tree, audio list and collections side by side,
// the menus, toolbar and status bar, the options and the folder scan. It
// shows the document it is given, which outlives it. The panes reach it
// through their host interfaces.
class CMainFrame : public QMainWindow, public ICollectionListHost {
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
    CDlgSplash& Splash() { return splash_; }
    CDlgDataRecordProperty& PropertiesDialog();
    // True while the properties dialog is on screen.
    bool PropertiesShown() const;
    CDlgPreferencies& OptionsDialog();
    CWaveDlg& WaveDialog();

    // After an OK in the options dialog: a new preview length draws the
    // pictures again, a new row height shows at once.
    void ApplyOptionChanges();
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
    // The colour chooser: the chosen colour as 0x00BBGGRR, or -1 when cancelled.
    std::int32_t PickColor() override;

    // What the audio list asks of the window.
    const wavoria::Options& ListOptions() const override { return options_; }
    CWavoriaDoc& Document() override { return doc_; }
    IMessageBoxes& Boxes() override { return *services_.Boxes; }
    void AddSelectedAudiosToCollection() override;
    // Starts the editor of the options on the file: the path is its one
    // argument, no shell in between. 0 when no editor is set.
    int OpenInExternalEditor(const std::string& path) override;
    int DeleteRecordFromDisk(CAudioDataRecord* record) override;
    void ShowProperties(CAudioDataRecord* record) override;
    void ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter) override;

    // What preview playback asks of the window.
    int AudioMs() const override { return options_.AudioMs; }
    std::string DumpDir() const override { return dumpDir_; }
    void SetStatusBarGreen(bool green) override;
    CSoundPlayer* SoundPlayer() override { return services_.Player; }
    void SetDumpDir(std::string dir) { dumpDir_ = std::move(dir); }

    // What the collections list and the collection window ask of the window.
    CWavoriaView* AudioList() override { return audioList_; }
    WavePictures* Pictures() override { return services_.Pictures; }
    void AddDraggedAudios(tag_Folder* collection) override;
    void DumpCollection(const std::string& folder, tag_Folder* collection) override;
    std::string PickFolder() override;
    void NewCollection() override;
    void RemoveSelectedCollection() override;
    bool PromptText(const std::string& title, std::string& answer) override;

    // The collection and file commands.
    CollectionCommands& Collections() { return *collectionCommands_; }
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
    void LayoutPanes();

    void OnSelectFolder();
    void OnReloadPath();
    void OnUpOneLevel();
    void OnAbout();
    void OnOptions();
    void OnToggleStatusBar();

    CWavoriaDoc& doc_;
    UiServices services_;
    CMySplitterWnd* splitter_ = nullptr;
    CLeftView* tree_ = nullptr;
    CWavoriaView* audioList_ = nullptr;
    CAudioPane* audioPane_ = nullptr;  // holds audioList_
    CWndCollections* collections_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    CommandTable commands_;
    std::map<int, QAction*> actions_;
    std::array<int, 3> idealWidths_{0, 0, 0};
    QWidget* activePane_ = nullptr;
    std::string dumpDir_;  // where previews are written; the application's working folder "Dump"
    std::string databaseDir_;
    std::unique_ptr<CollectionCommands> collectionCommands_;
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
};

}  // namespace wavoria
