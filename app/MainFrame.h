#pragma once

#include <QMainWindow>

#include "core/WavoriaDoc.h"

namespace wavoria {

// The main window. It shows the document it is given; the document outlives it.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(CWavoriaDoc& doc, QWidget* parent = nullptr);

    // "<document title> - Wavoria", as a single-document frame shows it.
    void UpdateCaption();

private:
    CWavoriaDoc& doc_;
};

}  // namespace wavoria
