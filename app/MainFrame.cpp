#include "app/MainFrame.h"

namespace wavoria {

CMainFrame::CMainFrame(CWavoriaDoc& doc, QWidget* parent) : QMainWindow(parent), doc_(doc)
{
    resize(1200, 700);
    UpdateCaption();
}

void CMainFrame::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(doc_.GetTitle()) + QStringLiteral(" - Wavoria"));
}

}  // namespace wavoria
