#include <QApplication>

#include "app/WavoriaApp.h"

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    wavoria::CWavoriaApp app;
    if (!app.InitInstance()) return 0;
    app.OpenCommandLineFile(QCoreApplication::arguments());
    return app.ExitInstance(qtApp.exec());
}
