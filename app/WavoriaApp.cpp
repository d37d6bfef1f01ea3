#include "app/WavoriaApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <system_error>

#include "app/MainFrame.h"
#include "app/QtUiServices.h"
#include "browse/SoundPlayer.h"
#include "browse/WavePictures.h"
#include "collections/WndCollections.h"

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
    if (qApp) qApp->removeEventFilter(this);
    frame_.reset();
    doc_.reset();
    ownPictures_.reset();
}

bool CWavoriaApp::InitInstance()
{
    RegistryKeyName = "V.E.L.D.";
    QCoreApplication::setOrganizationName(QString::fromStdString(RegistryKeyName));
    QCoreApplication::setApplicationName(QStringLiteral("Wavoria"));

    doc_ = std::make_unique<CWavoriaDoc>();
    frame_ = std::make_unique<CMainFrame>(*doc_, services_);
    if (!doc_->OnNewDocument()) return false;
    frame_->UpdateCaption();
    frame_->GetCollectionsList()->ShowCollections(*doc_);

    PrepareWorkingFolders();
    frame_->SetDumpDir(DumpDir);
    // libsndfile is linked into the program: there is no library file to
    // write into Bin, load or delete again.

    qApp->installEventFilter(this);
    frame_->show();
    return true;
}

int CWavoriaApp::ExitInstance(int loopExitCode)
{
    frame_.reset();  // the window stores the options as it goes
    doc_.reset();
    return loopExitCode;
}

void CWavoriaApp::PrepareWorkingFolders()
{
    std::error_code ec;
    WorkDir = std::filesystem::current_path(ec).string();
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
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && frame_ &&
        frame_->ScanRunning() == 1)
        frame_->Scanner().Cancel();
    return QObject::eventFilter(watched, event);
}

}  // namespace wavoria
