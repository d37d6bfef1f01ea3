/*
 * Builds the application around a table of service pointers: the constructor fills every gap but
 * the index, InitInstance adds that, then makes the document, the window and the working folders
 * and acts on the command line. ExitInstance takes the window and the document down after the
 * event loop, and the destructor does the same for a run that never got there. The order matters
 * throughout, because the window is built on the document and the services, and the event filters
 * use the window.
 */
#include "app/WavoriaApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <system_error>

#include "app/CollectionCommands.h"
#include "app/MainFrame.h"
#include "app/PaneDragFilter.h"
#include "app/QtUiServices.h"
#include "app/RecentCommands.h"
#include "browse/SoundPlayer.h"
#include "browse/WavePictures.h"
#include "collections/WndCollections.h"
#include "extras/PathText.h"
#include "index/LibraryIndex.h"

namespace wavoria {

CWavoriaApp::CWavoriaApp(UiServices services) : services_(services)
{
    if (!services_.Boxes) {
        ownBoxes_ = std::make_unique<QtMessageBoxes>();
        services_.Boxes = ownBoxes_.get();
    }
    if (!services_.Picker) {
        ownPicker_ = std::make_unique<QtFolderPicker>();
        services_.Picker = ownPicker_.get();
    }
    if (!services_.Files) {
        ownFiles_ = std::make_unique<QtFileDialogs>();
        services_.Files = ownFiles_.get();
    }
    if (!services_.Prompt) {
        // The prompt is constructed with the message boxes, so Boxes has to be filled in before
        // this point.
        ownPrompt_ = std::make_unique<QtTextPrompt>(services_.Boxes);
        services_.Prompt = ownPrompt_.get();
    }
    if (!services_.Pictures) {
        ownPictures_ = std::make_unique<WavePictures>();
        services_.Pictures = ownPictures_.get();
    }
    if (!services_.Player) {
        ownPlayer_ = std::make_unique<CSoundPlayer>();
        services_.Player = ownPlayer_.get();
    }
}

CWavoriaApp::~CWavoriaApp()
{
    // qApp is null once the application object is gone. After ExitInstance the pane filter, frame
    // and document are already null, and the resets below do nothing.
    if (qApp) qApp->removeEventFilter(this);
    if (qApp && paneDrag_) qApp->removeEventFilter(paneDrag_.get());
    paneDrag_.reset();
    frame_.reset();
    doc_.reset();
    if (ownIndex_) {
        ownIndex_->SetTroubleReporter({});
        // Workers that are not ours may outlive the index: they stop using it
        // (a job they run now finishes first).
        if (!ownPictures_ && services_.Pictures) {
            services_.Pictures->Shutdown();
            services_.Pictures->SetStore(nullptr);
        }
    }
    // Goes while ownIndex_ still exists, since the pictures were given the index as their store.
    ownPictures_.reset();
}

bool CWavoriaApp::InitInstance(const CommandLine& line)
{
    RegistryKeyName = "V.E.L.D.";
    QCoreApplication::setOrganizationName(QString::fromStdString(RegistryKeyName));
    QCoreApplication::setApplicationName(QStringLiteral("Wavoria"));

    std::string indexMessage;
    if (!services_.Index) {
        const QString dataDir = line.WorkingDir.isEmpty() ? DesktopWorkingDir() : line.WorkingDir;
        auto opened = LibraryIndex::Open(PathBytes(dataDir));
        // Without an index the pointer stays null and the block below is skipped; the message is
        // kept until the window is up.
        ownIndex_ = std::move(opened.Index);
        indexMessage = std::move(opened.Message);
        services_.Index = ownIndex_.get();
    }
    if (services_.Index) {
        // Trouble met later, on whichever thread, is told on this one.
        services_.Index->SetTroubleReporter([this](const std::string& message) {
            // Queued, so the reporting thread doesn't wait for the user to close the box. Qt drops
            // calls still pending when this object is destroyed.
            QMetaObject::invokeMethod(
                this, [this, message] { services_.Boxes->Show(message, MessageButtons::Ok); }, Qt::QueuedConnection);
        });
        services_.Pictures->SetStore(services_.Index);
        indexFlush_.setInterval(1000);
        connect(&indexFlush_, &QTimer::timeout, this, [this] { services_.Index->WritePacked(); });
        indexFlush_.start();
    }

    doc_ = std::make_unique<CWavoriaDoc>();
    // The frame is built from services_, so the index and the defaults have to be in it by now.
    frame_ = std::make_unique<CMainFrame>(*doc_, services_);
    if (!doc_->OnNewDocument()) return false;
    frame_->UpdateCaption();
    frame_->GetCollectionsList()->ShowCollections(*doc_);

    // Fills DumpDir and DatabaseDir, which the next two calls hand to the frame.
    PrepareWorkingFolders(PathBytes(line.WorkingDir));
    frame_->SetDumpDir(DumpDir);
    frame_->SetDatabaseDir(DatabaseDir);
    // libsndfile is linked into the program: there is no library file to
    // write into Bin, load or delete again.

    qApp->installEventFilter(this);
    // Qt asks the filter installed last first, so the pane filter sees events before this object
    // does.
    paneDrag_ = std::make_unique<PaneDragFilter>(frame_.get());
    qApp->installEventFilter(paneDrag_.get());
    frame_->show();
    if (!indexMessage.empty()) services_.Boxes->Show(indexMessage, MessageButtons::Ok);

    // The collections first: a scan reuses the records they hold.
    if (!line.CollectionsFile.isEmpty()) frame_->Collections().OpenCollectionsFile(PathBytes(line.CollectionsFile));
    if (!line.Folder.isEmpty()) frame_->StartScan(PathBytes(line.Folder));
    // A folder or collection file named on the command line wins over the
    // last ones.
    if (line.Folder.isEmpty() && line.CollectionsFile.isEmpty()) frame_->Recent().ReopenLast();
    return true;
}

int CWavoriaApp::ExitInstance(int loopExitCode)
{
    // Stopped first, so no tick writes to the index while the window is being torn down.
    indexFlush_.stop();
    if (qApp && paneDrag_) qApp->removeEventFilter(paneDrag_.get());
    paneDrag_.reset();
    frame_.reset();  // the window stores the options as it goes
    doc_.reset();
    return loopExitCode;
}

void CWavoriaApp::PrepareWorkingFolders(const std::string& base)
{
    std::error_code ec;
    if (base.empty()) {
        WorkDir = std::filesystem::current_path(ec).string();
    } else {
        // For example "/data/x/../lib/" normalizes to "/data/lib/" and the loop trims it to
        // "/data/lib", giving "/data/lib/Database" below. The size test keeps a bare "/" from
        // becoming empty.
        WorkDir = std::filesystem::absolute(base, ec).lexically_normal().string();
        while (WorkDir.size() > 1 && WorkDir.back() == '/') WorkDir.pop_back();
        std::filesystem::create_directories(WorkDir, ec);  // a failure shows as missing folders, as below
    }
    // Each pair ties a path member to its subfolder; the member is set even when the folder can't
    // be made.
    for (auto [member, name] :
         {std::pair{&DatabaseDir, "/Database"}, std::pair{&BinDir, "/Bin"}, std::pair{&DumpDir, "/Dump"}}) {
        *member = WorkDir + name;
        std::filesystem::create_directory(*member, ec);  // an existing folder or a failure is not reported
    }
}

std::string CWavoriaApp::PickFolder(bool useLegacy)
{
    return services_.Picker->PickFolder(useLegacy);
}

bool CWavoriaApp::eventFilter(QObject* watched, QEvent* event)
{
    // The type test has to come before the cast. frame_ is tested because this filter stays
    // installed after ExitInstance has dropped the window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && frame_ &&
        frame_->ScanRunning() == 1)
        frame_->Scanner().Cancel();
    return QObject::eventFilter(watched, event);
}

}  // namespace wavoria
