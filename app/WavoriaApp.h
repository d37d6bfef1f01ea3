#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/UiServices.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

class CMainFrame;
class PaneDragFilter;
class CSoundPlayer;
class LibraryIndex;
class WavePictures;

// Start-up and shut-down around the Qt event loop: the working folders, the
// document, the main window, the sound player and the application-wide key
// filter. Owns the document, the frame and (unless the services bring them)
// the sound player, the waveform pictures' workers and the library index; the
// frame goes first, then the document, then the workers (their threads
// stopped and joined), the player (which releases the audio library) and
// last the index, which the workers and the frame use to the end.
class CWavoriaApp : public QObject {
    Q_OBJECT

public:
    explicit CWavoriaApp(UiServices services = {});
    ~CWavoriaApp() override;

    // Opens the library index in the data folder (the command line's working
    // folder, else $XDG_DATA_HOME/Wavoria), unless the services bring one;
    // creates the document, the main window and the working folders (below
    // the command line's working folder, else the current directory) and
    // shows the window; then opens the command line's collections file as
    // "Open Collections" opens a chosen one and starts a scan of its folder as
    // "Select Folder" does; without either, the last collection file and
    // folder when the option says so. False when the program should end at once.
    bool InitInstance(const CommandLine& line = {});
    // Closes the main window (which stores the options) and the document;
    // returns the exit code of the event loop.
    int ExitInstance(int loopExitCode);

    // Makes Database, Bin and Dump below base (made first if missing), or
    // below the current directory when base is empty.
    void PrepareWorkingFolders(const std::string& base = {});
    std::string PickFolder(bool useLegacy);
    LibraryIndex* Index() const { return services_.Index; }

    CMainFrame* MainFrame() const { return frame_.get(); }
    CWavoriaDoc* Doc() const { return doc_.get(); }
    // The one player every window's previews play through.
    CSoundPlayer& SoundPlayer() const { return *services_.Player; }

    std::string WorkDir;
    std::string DatabaseDir;
    std::string BinDir;
    std::string DumpDir;
    std::string RegistryKeyName;

protected:
    // Escape during a scan asks the walk to stop; the key then goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiServices services_;
    std::unique_ptr<IMessageBoxes> ownBoxes_;
    std::unique_ptr<IFolderPicker> ownPicker_;
    std::unique_ptr<IFileDialogs> ownFiles_;
    std::unique_ptr<ITextPrompt> ownPrompt_;
    std::unique_ptr<LibraryIndex> ownIndex_;  // before the workers and the frame: it goes after them
    QTimer indexFlush_;                       // writes the pictures the index has packed
    std::unique_ptr<CSoundPlayer> ownPlayer_;    // before the frame: it goes after it
    std::unique_ptr<WavePictures> ownPictures_;  // likewise: the frame's lists use it to the end
    std::unique_ptr<CWavoriaDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<PaneDragFilter> paneDrag_;  // follows the frame: removed before it goes
};

}  // namespace wavoria
