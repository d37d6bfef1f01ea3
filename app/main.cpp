#include <QApplication>

#include "app/CommandLine.h"
#include "app/WavoriaApp.h"

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    const wavoria::CommandLine line = wavoria::ParseCommandLine(QCoreApplication::arguments());
    if (line.ExitNow) return wavoria::PrintAndExit(line);
    wavoria::CWavoriaApp app;
    if (!app.InitInstance(line)) return 0;
    return app.ExitInstance(qtApp.exec());
}
