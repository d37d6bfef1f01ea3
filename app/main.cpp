#include <QApplication>
#include <QStringList>

#include "app/CommandLine.h"
#include "app/RecordReleaser.h"
#include "app/WavoriaApp.h"

int main(int argc, char* argv[])
{
    // Read before the window system is asked for anything: --help, --version
    // and a wrong command line answer on a terminal without a display too.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const wavoria::CommandLine line = wavoria::ParseCommandLine(arguments);
    if (line.ExitNow) return wavoria::PrintAndExit(line);

    wavoria::MergeFreedBlocksAtOnce();
    QApplication qtApp(argc, argv);
    wavoria::CWavoriaApp app;
    if (!app.InitInstance(line)) return 0;
    return app.ExitInstance(qtApp.exec());
}
