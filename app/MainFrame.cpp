#include "app/MainFrame.h"

#include "app/DlgPreferencies.h"
#include "browse/PathText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "browse/LeftView.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "collections/DlgDataRecordProperty.h"
#include "collections/WndCollections.h"
#include "core/PathHelpers.h"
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
        return event->type() == QEvent::ToolTip || QObject::eventFilter(watched, event);
    }
};

// Reports taken per round, and how long one round of report handling may
// keep the GUI thread before paint and key events get their turn.
constexpr std::size_t ReportsPerTake = 256;
constexpr qint64 DrainBudgetMs = 12;

}  // namespace

CMainFrame::CMainFrame(CWavoriaDoc& doc, UiServices services, QWidget* parent)
    : QMainWindow(parent), doc_(doc), services_(services)
{
    {
        std::error_code ec;
        dumpDir_ = (std::filesystem::current_path(ec) / "Dump").string();
    }
    resize(1200, 700);
    CreatePanes();
    CreateCommands();
    CreateToolBar();
    CreateStatusBar();
    {
        auto settings = OpenUserSettings();
        LoadOptions(Options, *settings);
    }
    audioList_->SetRowHeight(Options.ItemHeight);
    collections_->ShowCollections(doc_);
    UpdateCaption();
    UpdateCommandUi();
}

CMainFrame::~CMainFrame()
{
    // Child widgets still signal while QWidget tears them down, after this
    // object is gone as a CMainFrame.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(audioList_->selectionModel(), nullptr, this, nullptr);
    disconnect(collections_->selectionModel(), nullptr, this, nullptr);
    scanner_.Stop();
    {
        auto settings = OpenUserSettings();
        SaveOptions(Options, *settings);
    }
    splash_.DestroyWindow();
    // The widgets point at folders and records; empty them before those go.
    tree_->clear();
    audioList_->DeleteAllRows();
    ClearFolders();
}

void CMainFrame::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(doc_.GetTitle()) + QStringLiteral(" - Wavoria"));
}

void CMainFrame::CreatePanes()
{
    splitter_ = new CMySplitterWnd(this);
    tree_ = new CLeftView(splitter_);
    audioList_ = new CWavoriaView(services_.Pictures, splitter_);
    collections_ = new CWndCollections(splitter_);
    for (QWidget* pane :
         {static_cast<QWidget*>(tree_), static_cast<QWidget*>(audioList_), static_cast<QWidget*>(collections_)}) {
        pane->resize(100, 100);
        splitter_->addWidget(pane);
    }
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);
    tree_->SetAudioList(audioList_);
    audioList_->SetHost(this, this);
    tree_->SetScanRunning([this] { return ScanRunning == 1; });
    activePane_ = tree_;  // the tree is the view a new window starts with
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
    connect(collections_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommandUi(); });
    PanesCreated = 1;
}

void CMainFrame::CreateCommands()
{
    auto make = [this](int command, const QString& text) {
        auto* action = new QAction(text, this);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        actions_[command] = action;
        return action;
    };

    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.Title));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
        for (const MenuEntry& entry : popup.Entries) {
            if (entry.Command == cmd::Separator) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(make(entry.Command, QString::fromLatin1(entry.Text)));
        }
    }
    // Key-only commands still need an action for their shortcut.
    for (const Accelerator& key : MainAccelerators()) {
        QAction* action = Action(key.Command);
        if (!action) {
            action = make(key.Command, QString());
            addAction(action);
        }
        action->setShortcut(QKeySequence(QString::fromLatin1(key.Keys)));
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    QAction* statusBarAction = Action(cmd::ToggleStatusBar);
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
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

    std::size_t picture = 0;
    for (int command : ToolbarButtons()) {
        if (command == cmd::Separator) {
            toolBar_->addSeparator();
            continue;
        }
        const QString prompt = QString::fromLatin1(CommandPrompt(command));
        auto* action = new QAction(prompt, this);
        action->setData(command);
        action->setStatusTip(prompt);
        action->setIcon(QIcon(LoadBitmap(ToolbarPictures()[picture++])));
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        actions_[command] = action;
        toolBar_->addAction(action);
        if (QWidget* button = toolBar_->widgetForAction(action)) {
            button->setFixedSize(37, 37);
            button->installEventFilter(noToolTips);
        }
    }
}

void CMainFrame::CreateStatusBar()
{
    statusLabel_ = new QLabel(QStringLiteral("Ready"), this);
    statusLabel_->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(statusLabel_, 1);
    statusBar()->setSizeGripEnabled(false);
}

QAction* CMainFrame::Action(int command) const
{
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::RunCommand(int command)
{
    switch (command) {
        case cmd::SelectFolder:
        case cmd::ToolSelectFolder:
            OnSelectFolder();
            break;
        case cmd::ReloadPath:
        case cmd::ToolReloadPath:
            OnReloadPath();
            break;
        case cmd::UpOneLevel:
        case cmd::ToolUpOneLevel:
            OnUpOneLevel();
            break;
        case cmd::TestFunction:
            services_.Boxes->Show("TESTFUCTION", MessageButtons::Ok);
            break;
        case cmd::Exit:
            close();
            break;
        case cmd::ToggleStatusBar: {
            const bool show = !statusBar()->isVisible();
            statusBar()->setVisible(show);
            Action(cmd::ToggleStatusBar)->setChecked(show);
            break;
        }
        case cmd::About:
            OnAbout();
            break;
        case cmd::Options:
        case cmd::ToolOptions:
            OnOptions();
            break;
        default:
            break;  // commands whose windows are not part of this build yet
    }
}

void CMainFrame::UpdateCommandUi()
{
    const bool haveFolders = !Folders.empty();
    const bool collectionSelected = collections_->SelectedCollection() != nullptr;
    const bool audioSelected = audioList_->selectionModel() && audioList_->selectionModel()->hasSelection();

    for (int command : {cmd::ReloadPath, cmd::ToolReloadPath, cmd::UpOneLevel, cmd::ToolUpOneLevel})
        Action(command)->setEnabled(haveFolders);
    Action(cmd::RemoveCollection)->setEnabled(collectionSelected);
    Action(cmd::DumpFolder)->setEnabled(collectionSelected);
    Action(cmd::AddAudiosToCollection)->setEnabled(collectionSelected && audioSelected);
    // Only the collections list renames, and only while it is the active pane.
    Action(cmd::RenameCollection)->setEnabled(activePane_ == collections_);
}

QString CMainFrame::StatusText() const
{
    return statusLabel_->text();
}

void CMainFrame::SetStatusText(const QString& text)
{
    statusLabel_->setText(text);
}

std::int32_t CMainFrame::PickColor()
{
    const QColor c = QColorDialog::getColor(Qt::black, nullptr);
    if (!c.isValid()) return -1;
    return static_cast<std::int32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void CMainFrame::AddSelectedAudiosToCollection() {}

int CMainFrame::OpenInExternalEditor(const std::string& path)
{
    if (Options.ExtEditor.empty()) return 0;
    const QString editor = PathText(Options.ExtEditor);
    const QString workDir = PathText(CSonderRoutinen::GetDirectory(path));
    // The result is not reported: an editor that cannot start stays silent.
    QProcess::startDetached(editor, {PathText(path)}, workDir);
    return 1;
}

int CMainFrame::DeleteRecordFromDisk(CAudioDataRecord* /*record*/)
{
    return 0;  // deleting files comes with the file commands
}

CDlgDataRecordProperty& CMainFrame::PropertiesDialog()
{
    if (!propertiesDialog_) propertiesDialog_ = std::make_unique<CDlgDataRecordProperty>(this);
    return *propertiesDialog_;
}

void CMainFrame::SetStatusBarGreen(bool green)
{
    QStatusBar* bar = statusBar();
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window,
                     green ? QColor(0, 255, 0) : QApplication::palette("QMenu").color(QPalette::Window));
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
    bar->repaint();
}

CDlgPreferencies& CMainFrame::OptionsDialog()
{
    if (!optionsDialog_) optionsDialog_ = std::make_unique<CDlgPreferencies>(this);
    return *optionsDialog_;
}

void CMainFrame::OnOptions()
{
    if (OptionsDialog().DoModal(Options) == 1) ApplyOptionChanges();
}

void CMainFrame::ApplyOptionChanges()
{
    if (Options.ChangedMask & AudioMsChanged) {
        DiscardWavePictures();
        audioList_->viewport()->repaint();
    }
    if (Options.ChangedMask & ItemHeightChanged) audioList_->SetRowHeight(Options.ItemHeight);
}

void CMainFrame::DiscardWavePictures()
{
    for (const auto& folder : Folders)
        for (const RecordPtr& record : folder->Records) DiscardWavePicture(*record);
}

void CMainFrame::ShowProperties(CAudioDataRecord* record)
{
    PropertiesDialog().ShowRecord(record);
}

void CMainFrame::ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter)
{
    // "(*ext)|*ext||" is a description and a pattern.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    const QString qtFilter =
        parts.size() >= 2 ? parts[0] + QStringLiteral(" (") + parts[1] + QLatin1Char(')') : QString();
    QFileDialog dialog(this, QString(), PathText(dir), qtFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(PathText(name));
    dialog.exec();
}

void CMainFrame::LayoutPanes()
{
    if (!PanesCreated || isMinimized()) return;
    const int q = frameGeometry().width() / 4;
    idealWidths_ = {q, 2 * q, q};
    splitter_->setSizes({q, 2 * q, q});
    audioList_->SetColumnWidths();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LayoutPanes();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    class Host : public ISaveChangesHost {
    public:
        explicit Host(CMainFrame& frame) : frame_(frame) {}
        MessageAnswer AskSaveChanges(const std::string& question) override
        {
            return frame_.services_.Boxes->Show(question, MessageButtons::YesNoCancel);
        }
        void RunSaveCollections() override { frame_.RunCommand(cmd::SaveCollections); }

    private:
        CMainFrame& frame_;
    } host(*this);
    if (ScanRunning == 1 || !doc_.SaveModified(host)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) LayoutPanes();
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == ScanReportsEvent) {
        DrainScanReports();
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::OnSelectFolder()
{
    const std::string path = services_.Picker->PickFolder(Options.UseLegacyFolderPicker != 0);
    if (!path.empty()) StartScan(path);
}

void CMainFrame::OnReloadPath()
{
    if (!Folders.empty()) StartScan(Folders.front()->Path);
}

void CMainFrame::OnUpOneLevel()
{
    if (Folders.empty()) return;
    const std::string path = Folders.front()->Path;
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

// ---- scanning ----

void CMainFrame::ClearFolders()
{
    Folders.DestroyAll([this](std::shared_ptr<void> garbage) { releaser_.Release(std::move(garbage)); });
}

void CMainFrame::RefreshFolderCounts()
{
    if (ScanRunning == 1) {
        services_.Boxes->Show("ScanThread not finished", MessageButtons::Ok);
        return;
    }
    tree_->UpdateFolderLabels(tree_->topLevelItem(0));
}

CAudioDataRecord* CMainFrame::FindRecordInFolders(const std::string& path) const
{
    return FindRecordByPath(Folders, path);
}

CAudioDataRecord* CMainFrame::FindRecordInCollections(const std::string& path) const
{
    return FindRecordByPath(doc_.Collections, path);
}

void CMainFrame::StartScan(std::string path)
{
    if (ScanRunning == 1) return;  // one scan at a time
    tree_->clear();
    scanItems_.clear();
    audioList_->DeleteAllRows();
    ClearFolders();
    SetStatusText(QStringLiteral("Scanning..."));
    setEnabled(false);
    if (!splash_.HasWindow()) splash_.Create(this);
    if (splash_.HasWindow()) splash_.Show();
    splash_.SetTopLine(QStringLiteral("Scanning - press ESC to cancel"));
    ScanRunning = 1;
    UpdateCommandUi();
    if (!scanner_.Start(path, Options.FileTypes, Options.Audio1Path != 0, this)) EndScanWithoutWorker();
}

void CMainFrame::EndScanWithoutWorker()
{
    // No thread will report Done: give the window back as a finished scan would.
    ScanRunning = 0;
    SetStatusText(QStringLiteral("Ready"));
    setEnabled(true);
    splash_.DestroyWindow();
    UpdateCommandUi();
}

void CMainFrame::DrainScanReports()
{
    QElapsedTimer clock;
    clock.start();
    std::deque<ScanReport> batch;
    QString folderLine, fileLine;  // the last folder and file handled: the progress lines
    bool more = true, done = false;
    while (more && !done) {
        batch.clear();
        more = scanner_.TakeReports(batch, ReportsPerTake);
        const ScanReport* lastFolder = nullptr;
        const ScanReport* lastFile = nullptr;
        for (ScanReport& r : batch) {
            if (r.What == ScanReport::Kind::Folder) {
                HandleScanFolder(r);
                lastFolder = &r;
            } else if (r.What == ScanReport::Kind::File) {
                HandleScanFile(r);
                lastFile = &r;
            } else {
                done = true;
                break;
            }
        }
        // Converted once per round, not once per report.
        if (lastFolder) folderLine = PathText(lastFolder->Path);
        if (lastFile) fileLine = PathText(lastFile->Name);
        if (!done && more && clock.elapsed() >= DrainBudgetMs) {
            QCoreApplication::postEvent(this, new QEvent(ScanReportsEvent));
            break;
        }
    }
    if (!folderLine.isEmpty()) splash_.SetMiddleLine(folderLine);
    if (!fileLine.isEmpty()) splash_.SetBottomLine(fileLine);
    if (done) HandleScanDone();
}

void CMainFrame::HandleScanFolder(ScanReport& report)
{
    tag_Folder* folder = Folders.Append(std::move(report.NewFolder));
    QTreeWidgetItem* parent = report.Parent ? scanItems_.value(report.Parent, nullptr) : nullptr;
    scanItems_.insert(folder, tree_->InsertFolderItem(parent, folder));
}

void CMainFrame::HandleScanFile(ScanReport& report)
{
    if (!report.Folder) return;
    CAudioDataRecord* record = FindRecordInCollections(report.Path);
    if (record)
        AttachRecord(*report.Folder, *record);  // one record, with its comment and colour, in both
    else  // the name is copied, not moved: the progress window shows it after the round
        record = CreateRecord(std::move(report.Path), report.Name, *report.Folder);
    if (report.HasDates) {
        record->CreatedText = std::move(report.CreatedText);
        record->ModifiedText = std::move(report.ModifiedText);
    }
}

void CMainFrame::HandleScanDone()
{
    scanner_.Join();
    ScanRunning = 0;
    SetStatusText(QStringLiteral("Scan - Thread ready, browse folders"));
    splash_.SetMiddleLine(QStringLiteral("Scan - Thread ready, browse folders"));
    RefreshFolderCounts();
    SetStatusText(QStringLiteral("browse folders ready"));
    splash_.SetMiddleLine(QStringLiteral("browse folders ready"));
    splash_.SetMiddleLine(QStringLiteral("List Update"));
    if (QTreeWidgetItem* first = tree_->topLevelItem(0)) tree_->setCurrentItem(first);
    setEnabled(true);
    splash_.DestroyWindow();
    scanItems_.clear();
    UpdateCommandUi();
}

}  // namespace wavoria
