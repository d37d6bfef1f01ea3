#include <QApplication>

#include "app/MainFrame.h"
#include "core/WavoriaDoc.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    wavoria::CWavoriaDoc doc;
    doc.OnNewDocument();
    wavoria::CMainFrame frame(doc);
    frame.show();
    return app.exec();
}
