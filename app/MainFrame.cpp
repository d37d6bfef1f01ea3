/*
 * Builds the main window and joins its panes, commands, scan, player and options. The constructor
 * makes the helpers, panes, scan, commands and bars, then reads the options, and each step relies
 * on what earlier ones made. Menu entries, toolbar buttons and keys become actions through
 * MakeAction and run through RunCommand, while UpdateCommandUi asks commands_ which of them are
 * enabled. Changes in the scan and the document come back through callbacks that refresh the
 * lists, the search and the tags. The panes share options_ by pointer; it is loaded in the
 * constructor and saved in the destructor.
 */
#include "app/MainFrame.h"

#include "app/CollectionCommands.h"
#include "app/DlgPreferencies.h"
#include "app/FileCommands.h"
#include "app/LikenessSearch.h"
#include "browse/SoundPlayer.h"
#include "app/OptionsStore.h"
#include "app/RecentCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QSlider>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "app/RemarkKeeper.h"
#include "browse/AudioPane.h"
#include "browse/LeftView.h"
#include "browse/SampleView.h"
#include "browse/TagList.h"
#include "browse/WaveDlg.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/DlgDataRecordProperty.h"
#include "collections/WndCollections.h"
#include "extras/AboutDlg.h"
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"
#include "resources/Pictures.h"

namespace wavoria {

namespace {

// Toolbar buttons show their prompt in the status bar, never a tooltip.
class NoToolTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // True ends the event here, so the button does not get the tooltip request; other events
        // go on to it as usual.
        return event->type() == QEvent::ToolTip || QObject::eventFilter(watched, event);
    }
};

}  // namespace

CMainFrame::CMainFrame(CWavoriaDoc& doc, UiServices services, QWidget* parent)
    : QMainWindow(parent), doc_(doc), services_(services)
{
    {
        // With an error code a failing current_path throws nothing and gives an empty path, which
        // leaves the relative names "Dump" and "Database". The folder is taken once, so a later
        // change of the working directory does not move them.
        std::error_code ec;
        dumpDir_ = (std::filesystem::current_path(ec) / "Dump").string();
        databaseDir_ = (std::filesystem::current_path(ec) / "Database").string();
    }
    resize(1200, 700);
    // These three come before CreatePanes, which hands their pointers to the lists. The first two
    // get a frame that is still being built, so their constructors must not use its panes.
    fileCommands_ = std::make_unique<FileCommands>(*this);
    collectionCommands_ = std::make_unique<CollectionCommands>(*this);
    likeness_ = std::make_unique<LikenessSearch>(services_.Index);
    CreatePanes();
    // Made after the panes, whose tree and list it takes, and before whatever refers to its
    // folders: the two searches and the list of tags. The callbacks use likeness_ and audioPane_,
    // which exist by now.
    scan_ = std::make_unique<ScanController>(
        ScanController::Window{this, tree_, audioList_, &splash_, services_.Boxes, &doc_.Collections, services_.Index,
                               &doc_.Tags(), [this](const QString& text) { SetStatusText(text); },
                               [this] {
                                   UpdateCommandUi();
                                   TagsOfLibraryChanged();  // a scan brings the tags the index keeps
                               },
                               [this] {
                                   audioPane_->Search()->LibraryChanged();
                                   likeness_->LibraryChanged();
                                   TagsOfLibraryChanged();
                               },
                               [this] { FactsChanged(); }});
    if (services_.Index) remarks_ = std::make_unique<RemarkKeeper>(doc_, *services_.Index);
    audioPane_->SetSearchSources(AudioSearch::Sources{
        [this]() -> const tag_Folder* {
            const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
            return selected.isEmpty() ? nullptr : CLeftView::FolderOf(selected.front());
        },
        &scan_->Folders(), [this] { return StatusText(); }, [this](const QString& text) { SetStatusText(text); }});
    // The root is asked for at each search, so a scan of another folder needs no new call here;
    // the folder list is passed by address and has to stay the same object.
    likeness_->SetSources(LikenessSearch::Sources{[this] { return scan_->Root(); }, &scan_->Folders(),
                                                  audioPane_->Search(),
                                                  [this](const QString& text) { SetStatusText(text); }});
    // The favourites and tags filters follow the marks and tags as they are set.
    docChanges_ = doc_.Changes().Subscribe([this](const DocumentChange& change) {
        if (change.What == DocumentChange::Kind::Favourites) audioPane_->Search()->FactsChanged();
        if (change.What == DocumentChange::Kind::Tags) {
            audioPane_->TagsChanged();
            audioPane_->Search()->FactsChanged();
            tagList_->Refresh();
        }
    });
    audioPane_->SetTagBook(&doc_.Tags());
    // Below the tree once the scan's folders are there to count.
    tagList_ = new CTagList(scan_->Folders(), doc_.Tags(), leftPane_);
    leftPane_->addWidget(tagList_);
    // The sizes act as weights: about three quarters of the height for the tree and one for the
    // tags.
    leftPane_->setSizes({3, 1});
    connect(tagList_, &CTagList::TagChosen, audioPane_, &CAudioPane::ShowTag);
    CreateCommands();
    CreateToolBar();
    CreateStatusBar();
    {
        // The options are read after the commands and bars are made, because ShowSampleView checks
        // a menu action and the level goes to the slider.
        auto settings = OpenUserSettings();
        LoadOptions(options_, *settings);
        ApplyPlaybackOptions();
        ShowSampleView(options_.SampleView != 0);
        const int level = options_.PreviewLevelDb;
        levelSlider_->setValue(level);
        // Set by hand as well, because the slider signals only a change: if the level read equals
        // the value it already has, its handler does not run and the label would stay empty.
        levelText_->setText(QStringLiteral(" preview level %1 dB ").arg(level));
    }
    audioList_->SetRowHeight(options_.ItemHeight);
    // Brings the check marks of the column menu and the columns of the list in line with the
    // options just read.
    ShowColumnChoice();
    collections_->ShowCollections(doc_);
    UpdateCaption();
    UpdateCommandUi();
}

CMainFrame::~CMainFrame()
{
    // Child widgets still signal while QWidget tears them down, after this
    // object is gone as a CMainFrame.
    disconnect(qApp, nullptr, this, nullptr);
    // The document is held by reference and outlives this step, and the subscribed callback
    // reaches into the panes, so the subscription ends before they do.
    docChanges_ = {};
    disconnect(audioList_->selectionModel(), nullptr, this, nullptr);
    disconnect(collections_->selectionModel(), nullptr, this, nullptr);
    // The collection window asks the frame for things while it goes, and the
    // audio list's playback tells it the preview stopped when the list loses
    // the focus as the windows close: both let go of the frame now.
    collections_->CollectionWindow().DestroyWindow();
    // Empty services take the pointers to the frame, its options and its helpers away from the
    // list, which as a child widget lives longer than the members they point to.
    audioList_->SetServices({});
    // The scan works with the tree, the list and the splash window, so it is stopped before any of
    // them is emptied or destroyed.
    scan_->Stop();
    {
        auto settings = OpenUserSettings();
        // Saved once the collection window is gone, so that what it still changed in the options
        // on its way out is kept.
        SaveOptions(options_, *settings);
    }
    splash_.DestroyWindow();
    // The tree's items point at the scanned folders; empty it before they go.
    tree_->clear();
    // The rows refer to records of the scanned folders, so they go before ClearFolders, as the
    // tree's items do.
    audioList_->DeleteAllRows();
    scan_->ClearFolders();
}

void CMainFrame::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(doc_.GetTitle()) + QStringLiteral(" - Wavoria"));
}

void CMainFrame::CreatePanes()
{
    splitter_ = new CMySplitterWnd(this);
    // The left pane: the folder tree over the list of tags.
    leftPane_ = new QSplitter(Qt::Vertical, splitter_);
    leftPane_->setObjectName(QStringLiteral("LeftPane"));
    tree_ = new CLeftView(leftPane_);
    // The middle pane: the audio pane over the sample view, which keeps its
    // height when the window grows or shrinks.
    middlePane_ = new QSplitter(Qt::Vertical, splitter_);
    middlePane_->setObjectName(QStringLiteral("MiddlePane"));
    audioPane_ = new CAudioPane(services_.Pictures, middlePane_);
    audioList_ = audioPane_->List();
    sampleView_ = new CSampleView(middlePane_);
    middlePane_->addWidget(audioPane_);
    middlePane_->addWidget(sampleView_);
    middlePane_->setStretchFactor(0, 1);
    middlePane_->setStretchFactor(1, 0);
    middlePane_->setChildrenCollapsible(false);
    connect(middlePane_, &QSplitter::splitterMoved, this, [this] {
        // Only a drag of the handle leads here, not setSizes or a resized window, so the option
        // holds a height the user chose. LayoutPanes uses it at the next start.
        if (sampleView_->isVisible()) options_.SampleViewHeight = sampleView_->height();
    });
    sampleView_->SetServices(SampleViewServices{
        this,
        [this](const std::string& suggested) {
            return services_.Files
                       ? services_.Files->SaveFileName("WAV files (*.wav)|*.wav||", suggested, "wav", dumpDir_)
                       : std::string();
        },
        [this](const QString& text) { SetStatusText(text); },
        [this] {
            // Previews can come from the main list or from the list in an open collection window,
            // so both are asked to stop. Either may have no player, and without an open window
            // there is no second list.
            if (CWavoriaPlayback* playback = audioList_->Player()) playback->StopList();
            if (CWavoriaView* list = collections_->CollectionWindow().List())
                if (CWavoriaPlayback* playback = list->Player()) playback->StopList();
        }});
    // The same services go to the main list and to the collections, so both work on one document,
    // one set of options and one set of file commands. They hold plain pointers, which the frame
    // has to keep valid until the destructor takes them back.
    const AudioListServices audioServices{&doc_, services_.Boxes, &options_, fileCommands_.get(), this,
                                          likeness_.get()};
    audioList_->SetServices(audioServices);
    // The width goes straight into the options, one entry per fact, and is saved with them when
    // the frame closes.
    connect(audioList_, &CWavoriaView::FactColumnResized, this,
            [this](int fact, int width) { options_.FactColumnWidths[static_cast<std::size_t>(fact)] = width; });
    connect(audioList_, &CWavoriaView::AddToCollectionRequested, this,
            [this] { collectionCommands_->AddSelectedAudiosToCollection(); });
    collections_ = new CWndCollections(
        CollectionServices{audioServices, collectionCommands_.get(), services_.Pictures, audioList_}, splitter_);
    leftPane_->addWidget(tree_);
    leftPane_->setChildrenCollapsible(false);
    for (QWidget* pane :
         {static_cast<QWidget*>(leftPane_), static_cast<QWidget*>(middlePane_), static_cast<QWidget*>(collections_)}) {
        // Equal sizes to begin with; LayoutPanes gives the panes their real widths once the window
        // is resized.
        pane->resize(100, 100);
        splitter_->addWidget(pane);
    }
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);
    tree_->SetAudioList(audioList_);
    tree_->SetScanRunning([this] { return scan_->Running(); });
    activePane_ = tree_;  // the tree is the view a new window starts with
    // The focus is often in a child of a pane, so the parents are walked up to the pane itself.
    // Focus that lands elsewhere, such as on the toolbar or in the sample view, leaves activePane_
    // as it was, so commands for the last pane used stay available.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == tree_ || w == audioList_ || w == collections_) {
                activePane_ = w;
                break;
            }
        }
        UpdateCommandUi();
    });
    connect(audioList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommandUi(); });
    // Follows the current row and not the selection, so that with several rows selected the sample
    // view still has one sound to show.
    connect(audioList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { sampleView_->ShowSound(RecordOf(current)); });
    connect(collections_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommandUi(); });
    // From here on LayoutPanes may work; a resize that arrives earlier finds no splitter and is
    // ignored.
    panesCreated_ = true;
}

void CMainFrame::CreateCommands()
{
    // What each command does and when it is offered.
    auto haveFolders = [this] { return !Folders().empty(); };
    // A command and its Tool twin share one handler but keep separate ids, because actions_ holds
    // one action per id. Both are listed with the same condition, so they are enabled together.
    commands_.Add({cmd::SelectFolder, cmd::ToolSelectFolder}, [this] { OnSelectFolder(); });
    commands_.Add(
        {cmd::ReloadPath, cmd::ToolReloadPath}, [this] { OnReloadPath(); }, haveFolders);
    commands_.Add(
        {cmd::UpOneLevel, cmd::ToolUpOneLevel}, [this] { OnUpOneLevel(); }, haveFolders);
    commands_.Add({cmd::TestFunction}, [this] { services_.Boxes->Show("TESTFUCTION", MessageButtons::Ok); });
    commands_.Add({cmd::Exit}, [this] { close(); });
    commands_.Add({cmd::ToggleStatusBar}, [this] { OnToggleStatusBar(); });
    commands_.Add({cmd::ToggleSampleView}, [this] { ShowSampleView(options_.SampleView == 0); });
    // While the view shows; a view without a sound ignores the zoom (its
    // sound comes in the background, after the last update of the items).
    auto zoomable = [this] { return options_.SampleView != 0; };
    commands_.Add(
        {cmd::ZoomIn}, [this] { sampleView_->ZoomIn(); }, zoomable);
    commands_.Add(
        {cmd::ZoomOut}, [this] { sampleView_->ZoomOut(); }, zoomable);
    commands_.Add(
        {cmd::ZoomWhole}, [this] { sampleView_->ZoomWhole(); }, zoomable);
    commands_.Add({cmd::About}, [this] { OnAbout(); });
    commands_.Add({cmd::Options, cmd::ToolOptions}, [this] { OnOptions(); });
    commands_.Add({cmd::WaveDialog}, [this] { WaveDialog().Show(this); });
    commands_.Add({cmd::FindByName}, [this] { audioPane_->FocusSearch(); });
    commands_.Add(
        {cmd::RelinkMovedFiles}, [this] { RelinkMovedFiles(); }, [this] { return scan_->MovedInCollections() > 0; });
    commands_.Add({cmd::FindDuplicates}, [this] { likeness_->FindDuplicates(); });
    commands_.Add({cmd::PauseAnalysis}, [this] {
        // The state is taken from the analyser and not from the check mark, which
        // ShowAnalysisProgress sets from the analyser in turn.
        SoundAnalyser& analyser = scan_->Analyser();
        analyser.SetPaused(!analyser.Paused());
    });
    // The ids of the fact columns follow one another: the command FactColumnFirst + 2 toggles fact
    // 2, which is bit 2 of options_.FactColumns. Each handler needs its own copy of i.
    for (int i = 0; i < cmd::FactColumnCount; ++i)
        commands_.Add({cmd::FactColumnFirst + i}, [this, i] { ToggleFactColumn(i); });
    // The helpers add their commands before the first UpdateCommandUi, which asks commands_ about
    // every action made below.
    collectionCommands_->Register(commands_);
    recentCommands_ = std::make_unique<RecentCommands>(*this);
    recentCommands_->Register(commands_);
    // Only the collections list renames: while it is the active pane and one
    // of its rows is selected.
    commands_.Add(
        {cmd::RenameCollection}, [this] { collections_->RenameCollection(); },
        [this] { return activePane_ == collections_ && collections_->SelectedCollection() != nullptr; });

    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.Title));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
        for (const MenuEntry& entry : popup.Entries) {
            if (entry.Command == cmd::Separator) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(MakeAction(entry.Command, QString::fromUtf8(entry.Text)));
        }
        // Action gives null until the entry has been made, and a menu holds no null action, so the
        // menus built before the right one fail this test and the next.
        if (menu->actions().contains(Action(RecentMenuAfter()))) recentCommands_->AttachMenu(menu);
        if (menu->actions().contains(Action(cmd::ToggleStatusBar))) {
            // After the panes' items, before the zoom.
            QAction* before = nullptr;
            // Finds the first separator. If the menu has none, before stays null and insertMenu
            // puts the submenu at the end.
            for (QAction* action : menu->actions())
                if (!before && action->isSeparator()) before = action;
            auto* columns = new QMenu(QString::fromLatin1(ColumnsMenu().Title), menu);
            menu->insertMenu(before, columns);
            for (const MenuEntry& entry : ColumnsMenu().Entries) {
                if (entry.Command == cmd::Separator) {
                    columns->addSeparator();
                    continue;
                }
                QAction* action = MakeAction(entry.Command, QString::fromUtf8(entry.Text));
                action->setCheckable(true);
                columns->addAction(action);
            }
        }
    }
    // Key-only commands still need an action for their shortcut.
    for (const Accelerator& key : MainAccelerators()) {
        QAction* action = Action(key.Command);
        if (!action) {
            // An action without text shows in no menu; adding it to the frame is what makes its
            // key work.
            action = MakeAction(key.Command, QString());
            addAction(action);
        }
        action->setShortcut(QKeySequence(QString::fromLatin1(key.Keys)));
        // The key works while any window of the program is active, not only the main one.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    QAction* statusBarAction = Action(cmd::ToggleStatusBar);
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
    // Made checkable here, before the options are read and the analysis reports, since both set
    // the check marks afterwards.
    Action(cmd::PauseAnalysis)->setCheckable(true);
    Action(cmd::ToggleSampleView)->setCheckable(true);
    // The key beside the minus zooms in too, without Shift.
    Action(cmd::ZoomIn)->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
}

QAction* CMainFrame::MakeAction(int command, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setData(command);
    // Uses triggered and not toggled: setChecked then updates a check mark without running the
    // command, which would otherwise switch the state back.
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    // The last action made for an id is the one that Action finds and UpdateCommandUi enables. An
    // id made twice would leave the earlier action out of both, so menu and toolbar entries need
    // different ids.
    actions_[command] = action;
    return action;
}

void CMainFrame::CreateToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, toolBar_);
    auto* noToolTips = new NoToolTips(toolBar_);

    // Counts the buttons alone, because separators have no picture: button, separator, button
    // takes pictures 0 and 1. ToolbarPictures must keep the order of ToolbarButtons.
    std::size_t picture = 0;
    for (int command : ToolbarButtons()) {
        if (command == cmd::Separator) {
            toolBar_->addSeparator();
            continue;
        }
        const QString prompt = QString::fromLatin1(CommandPrompt(command));
        QAction* action = MakeAction(command, prompt);
        action->setStatusTip(prompt);
        action->setIcon(QIcon(LoadBitmap(ToolbarPictures()[picture++])));
        toolBar_->addAction(action);
        if (QWidget* button = toolBar_->widgetForAction(action)) {
            button->setFixedSize(37, 37);
            // One filter serves all the buttons; the toolbar owns it, so it lives as long as they
            // do.
            button->installEventFilter(noToolTips);
        }
    }
    // The level previews play at, kept with the options (set once they are
    // read), on a bar of its own beside the buttons.
    auto* previewBar = new QToolBar(this);
    previewBar->setObjectName(QStringLiteral("PreviewBar"));
    previewBar->setMovable(false);
    previewBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, previewBar);
    levelText_ = new QLabel(previewBar);
    levelSlider_ = new QSlider(Qt::Horizontal, previewBar);
    levelSlider_->setObjectName(QStringLiteral("PreviewLevel"));
    // The slider limits a value to this range, so the range has to be set before the constructor
    // passes on the level read from the options.
    levelSlider_->setRange(Options::MinPreviewLevelDb, Options::MaxPreviewLevelDb);
    levelSlider_->setFixedWidth(120);
    levelSlider_->setToolTip(QStringLiteral("The level previews play at"));
    previewBar->addWidget(levelText_);
    previewBar->addWidget(levelSlider_);
    connect(levelSlider_, &QSlider::valueChanged, this, [this](int db) {
        // Each step of the slider is written to the options at once, so there is nothing to apply
        // afterwards; the destructor saves the last value.
        options_.PreviewLevelDb = db;
        levelText_->setText(QStringLiteral(" preview level %1 dB ").arg(db));
    });
}

void CMainFrame::CreateStatusBar()
{
    statusLabel_ = new QLabel(QStringLiteral("Ready"), this);
    statusLabel_->setObjectName(QStringLiteral("StatusText"));
    // The stretch gives this label the free width, while the permanent widget below stays at the
    // right end.
    statusBar()->addWidget(statusLabel_, 1);
    // The analysis has a place of its own, so that the other messages do
    // not take turns with it.
    analysisLabel_ = new QLabel(this);
    analysisLabel_->setObjectName(QStringLiteral("AnalysisStatus"));
    analysisLabel_->setContentsMargins(0, 0, 4, 0);  // off the window's edge
    analysisLabel_->hide();
    statusBar()->addPermanentWidget(analysisLabel_);
    statusBar()->setSizeGripEnabled(false);
    // Needs scan_, which is why the status bar is made after it. ProgressChanged shows the label,
    // hides it and sets the check mark of the pause command.
    connect(&scan_->Analyser(), &SoundAnalyser::ProgressChanged, this, &CMainFrame::ShowAnalysisProgress);
    // The last analyses may reach the index after the pass ended: "Find
    // similar" reads them again, ahead of time once nothing waits.
    connect(&scan_->Analyser(), &SoundAnalyser::AnalysesKept, this, [this] {
        likeness_->LibraryChanged();
        if (scan_->Analyser().TotalCount() == 0) likeness_->Warm();
    });
}

void CMainFrame::RelinkMovedFiles()
{
    const std::size_t count = scan_->MovedInCollections();
    if (count == 0) return;
    // For example "Relink 1 moved file in the collections?" or "Relink 3 moved files in the
    // collections?", each followed by the note on what happens.
    const std::string question = "Relink " + std::to_string(count) +
                                 (count == 1 ? " moved file" : " moved files") +
                                 " in the collections? Each takes the place of the file it was.";
    if (services_.Boxes->Show(question, MessageButtons::YesNo) != MessageAnswer::Yes) return;
    std::size_t relinked = 0;
    // Each pair is looked up again by path: the old file among the collections, the new one among
    // the scanned folders. A pair with either record gone, or refused by the document, is passed
    // over, so the number reported can be below the one in the question.
    for (const auto& [from, to] : scan_->MovedFiles()) {
        CAudioDataRecord* old = FindRecordByPath(doc_.Collections, from);
        CAudioDataRecord* moved = FindRecordByPath(scan_->Folders(), to);
        if (old && moved && doc_.Relink(*old, *moved)) ++relinked;
    }
    SetStatusText(QStringLiteral("Relinked %1 moved files in the collections").arg(relinked));
    UpdateCommandUi();
}

void CMainFrame::TagsOfLibraryChanged()
{
    audioPane_->TagsChanged();
    // The list of tags is made after the scan controller whose callbacks lead here, hence the
    // test.
    if (tagList_) tagList_->Refresh();
}

void CMainFrame::ShowAnalysisProgress()
{
    const SoundAnalyser& analyser = scan_->Analyser();
    Action(cmd::PauseAnalysis)->setChecked(analyser.Paused());
    const std::size_t total = analyser.TotalCount();
    // A total of 0 means that no analysis is under way or waiting, which is the quiet moment Warm
    // is meant for.
    if (total == 0) {
        analysisLabel_->hide();
        likeness_->Warm();  // the analyses are done: "Find similar" finds them ready
        return;
    }
    // The number done is capped at the total, so that counts read at slightly different moments do
    // not show as "analysing 12 of 10".
    QString text = QStringLiteral("analysing %1 of %2").arg(std::min(analyser.DoneCount(), total)).arg(total);
    if (analyser.Paused()) text += QStringLiteral(" (paused)");
    analysisLabel_->setText(text);
    analysisLabel_->show();
}

QAction* CMainFrame::Action(int command) const
{
    auto it = actions_.find(command);
    // Null for an id without an action. Callers that use the result unchecked rely on
    // CreateCommands having made that action.
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommandUi()
{
    // Goes through every action, so it is enough to call this after a change of focus, selection
    // or state, without knowing which commands depend on it.
    for (const auto& [command, action] : actions_) action->setEnabled(commands_.IsEnabled(command));
}

void CMainFrame::ShowSampleView(bool show)
{
    // Written first, because the zoom commands read this option when UpdateCommandUi asks whether
    // they are enabled. CreateCommands must have run before, since the action below is used
    // unchecked.
    options_.SampleView = show ? 1 : 0;
    sampleView_->setVisible(show);
    Action(cmd::ToggleSampleView)->setChecked(show);
    UpdateCommandUi();
}

void CMainFrame::PreviewStarted(const CAudioDataRecord& record)
{
    sampleView_->PreviewStarted(record);
}

void CMainFrame::OnToggleStatusBar()
{
    const bool show = !statusBar()->isVisible();
    statusBar()->setVisible(show);
    // The choice is not written to options_, so it holds for this run only.
    Action(cmd::ToggleStatusBar)->setChecked(show);
}

void CMainFrame::FactsChanged()
{
    // New facts can mean new features, so the next "Find similar" reads them again. The rows of
    // both lists and the search's filters are then brought up to date.
    likeness_->LibraryChanged();
    audioList_->AudioRows()->FactsChanged();
    audioPane_->Search()->FactsChanged();
    if (CWavoriaView* open = collections_->CollectionWindow().List()) open->AudioRows()->FactsChanged();
}

void CMainFrame::ToggleFactColumn(int fact)
{
    // Flips one bit: with columns 0 and 2 shown the value is 5, toggling fact 1 makes it 7, and
    // toggling it again makes it 5.
    options_.FactColumns ^= 1u << fact;
    ShowColumnChoice();
}

void CMainFrame::ShowColumnChoice()
{
    // The check marks are set from the bits each time, so they match the options whether the
    // change came from the menu or from the settings read at the start.
    for (int i = 0; i < cmd::FactColumnCount; ++i)
        if (QAction* action = Action(cmd::FactColumnFirst + i)) action->setChecked((options_.FactColumns >> i) & 1u);
    audioList_->ApplyColumnChoice();
    if (CWavoriaView* open = collections_->CollectionWindow().List()) open->ApplyColumnChoice();
}

QString CMainFrame::StatusText() const
{
    return statusLabel_->text();
}

void CMainFrame::SetStatusText(const QString& text)
{
    statusLabel_->setText(text);
}

std::string CMainFrame::PickFolder()
{
    // Empty when there is no picker; callers treat an empty path as no folder chosen.
    return services_.Picker ? services_.Picker->PickFolder(options_.UseLegacyFolderPicker != 0) : std::string();
}

CDlgDataRecordProperty& CMainFrame::PropertiesDialog()
{
    // Made at first use and then kept, so later calls get the same dialog with its state.
    if (!propertiesDialog_) propertiesDialog_ = std::make_unique<CDlgDataRecordProperty>(this);
    return *propertiesDialog_;
}

bool CMainFrame::PropertiesShown() const
{
    // Asks only a dialog that exists and does not make one just to learn that it is hidden.
    return propertiesDialog_ && propertiesDialog_->isVisible();
}

void CMainFrame::SetStatusBarGreen(bool green)
{
    QStatusBar* bar = statusBar();
    QPalette palette = bar->palette();
    // Without green the bar takes the window colour of the menus' palette and not its own earlier
    // colour, so nothing has to be remembered between the calls.
    palette.setColor(QPalette::Window,
                     green ? QColor(0, 255, 0) : QApplication::palette("QMenu").color(QPalette::Window));
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
    // Painted at once and not at the next turn of the event loop, so the colour changes even if
    // the caller keeps the thread busy.
    bar->repaint();
    // Said once the preview that could not reach the device chosen ends.
    if (!green && services_.Player && services_.Player->TakeDeviceFallback())
        SetStatusText(QStringLiteral("The output device %1 is not there: previews play on the system default")
                          .arg(QString::fromStdString(options_.OutputDevice)));
}

CDlgPreferencies& CMainFrame::OptionsDialog()
{
    if (!optionsDialog_) optionsDialog_ = std::make_unique<CDlgPreferencies>(this);
    // The devices are listed anew at each call although the dialog is kept, so one plugged in
    // since the last time is offered too.
    if (services_.Player) optionsDialog_->SetOutputDevices(CSoundPlayer::OutputDevices());
    return *optionsDialog_;
}

CWaveDlg& CMainFrame::WaveDialog()
{
    if (!waveDialog_) waveDialog_ = std::make_unique<CWaveDlg>();
    return *waveDialog_;
}

void CMainFrame::OnOptions()
{
    if (OptionsDialog().DoModal(options_) == 1) ApplyOptionChanges();
}

void CMainFrame::ApplyPlaybackOptions()
{
    // Runs at the start and after each accepted options dialog; a frame without a player has
    // nothing to set.
    if (!services_.Player) return;
    services_.Player->SetOutputDevice(options_.OutputDevice);
    services_.Player->SetLoop(options_.LoopPreview != 0);
}

double CMainFrame::PreviewGain(const CAudioDataRecord& record) const
{
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return wavoria::PreviewGain(record.Traits, options_);
}

void CMainFrame::ApplyOptionChanges()
{
    // The playback options are passed on without a look at ChangedMask, while the steps below,
    // which redraw the list, run only when their bit is set.
    ApplyPlaybackOptions();
    if (options_.ChangedMask & AudioMsChanged) {
        // The pictures go before the repaint, which would otherwise draw the old ones once more.
        DiscardWavePictures();
        audioList_->viewport()->repaint();
    }
    if (options_.ChangedMask & ItemHeightChanged) audioList_->SetRowHeight(options_.ItemHeight);
}

void CMainFrame::DiscardWavePictures()
{
    for (const auto& folder : Folders())
        for (const RecordPtr& record : folder->Records) DiscardWavePicture(*record);
}

void CMainFrame::LayoutPanes()
{
    // A minimized window has no useful width; changeEvent lays the panes out again when it is
    // restored.
    if (!panesCreated_ || isMinimized()) return;
    // A quarter each for the left and right panes and half for the middle: a frame 1200 wide gives
    // 300, 600 and 300.
    const int q = frameGeometry().width() / 4;
    idealWidths_ = {q, 2 * q, q};
    splitter_->setSizes({q, 2 * q, q});
    // The flag is set only once the pane has a height, so a layout that comes too early does not
    // use up the one chance.
    if (!middleLaidOut_ && middlePane_->height() > 0) {
        // Once: the sample view's kept height, afterwards the user's.
        middleLaidOut_ = true;
        const int total = middlePane_->height();
        // With no height kept and a total of 600 the view gets 150 and the list 450, and a kept
        // 500 is cut to 480 to leave the list 120. In a low window total - 120 can fall below the
        // view's minimum; the max raises the upper limit to it, because clamp requires that the
        // limits do not cross.
        const int view = std::clamp(options_.SampleViewHeight > 0 ? options_.SampleViewHeight : total / 4,
                                    sampleView_->minimumHeight(), std::max(sampleView_->minimumHeight(), total - 120));
        middlePane_->setSizes({total - view, view});
    }
    audioList_->SetColumnWidths();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LayoutPanes();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A local class has the access rights of the method around it, so it can reach the frame's
    // private members.
    class Host : public ISaveChangesHost {
    public:
        explicit Host(CMainFrame& frame) : frame_(frame) {}
        MessageAnswer AskSaveChanges(const std::string& question) override
        {
            return frame_.services_.Boxes->Show(question, MessageButtons::YesNoCancel);
        }
        // Saves through the same command as the menu, so there is one way to save the collections.
        void RunSaveCollections() override { frame_.RunCommand(cmd::SaveCollections); }

    private:
        CMainFrame& frame_;
    } host(*this);
    // A running scan keeps the window open, and since it is tested first, no question about saving
    // appears meanwhile. Otherwise SaveModified decides, and its false keeps the window open as
    // well.
    if (scan_->Running() || !doc_.SaveModified(host)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximizing and restoring change the state of the window, and a window coming back from
    // minimized needs the layout that was skipped.
    if (event->type() == QEvent::WindowStateChange) LayoutPanes();
}

void CMainFrame::OnSelectFolder()
{
    const std::string path = services_.Picker->PickFolder(options_.UseLegacyFolderPicker != 0);
    if (!path.empty()) StartScan(path);
}

void CMainFrame::OnReloadPath()
{
    // The first folder is taken as the root of the scan, here and in OnUpOneLevel.
    if (!Folders().empty()) StartScan(Folders().front()->Path);
}

void CMainFrame::OnUpOneLevel()
{
    if (Folders().empty()) return;
    const std::string path = Folders().front()->Path;
    // The first character is not examined: a root never loses its separator.
    for (std::size_t i = path.size(); i-- > 1;) {
        if (path[i] == '/') {
            StartScan(path.substr(0, i));
            return;
        }
    }
    services_.Boxes->Show("change volume manually...(select Folder)", MessageButtons::Ok);
}

void CMainFrame::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

bool CMainFrame::ReopenFolder(const std::string& path)
{
    // The path is not added to the recent folders here, unlike in StartScan.
    return scan_->Reopen(path, options_);
}

void CMainFrame::StartScan(std::string path)
{
    // Noted as recent only when it is a folder and no other scan is running. This has to come
    // before Start, which takes the string away. With the error code, a path that cannot be
    // examined counts as no folder and throws nothing.
    if (std::error_code ec; !scan_->Running() && std::filesystem::is_directory(path, ec))
        recentCommands_->FolderScanned(path);
    // The path is this method's own copy: OnReloadPath passes the Path of a scanned folder, which
    // may be gone once the new scan begins.
    scan_->Start(std::move(path), options_);
}

}  // namespace wavoria
