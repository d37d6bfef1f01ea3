#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>

#include "core/AudioRecords.h"

class QWidget;

namespace wavoria {

class ICollectionWindowHost;

// The collection window: a modeless, resizable window of one collection's
// audios. The collections list owns the one object for the whole run; the
// window exists only while a collection is shown and is made anew (at its
// stored place) each time one is opened.
class CDlgCollection {
public:
    // owner: the collections list; the window stays above it and closes with it.
    CDlgCollection(ICollectionWindowHost* host, QWidget* owner);
    ~CDlgCollection();
    CDlgCollection(const CDlgCollection&) = delete;
    CDlgCollection& operator=(const CDlgCollection&) = delete;

    // The collection shown; kept after the window closes.
    tag_Folder* ShownCollection = nullptr;

    // Makes the window anew at its stored place and shows it, filled with
    // ShownCollection and titled with its name. A window already there is
    // destroyed first.
    void Create();
    bool HasWindow() const;
    QWidget* Window() const;
    // Stores the window's place and destroys it; the object stays.
    void DestroyWindow();
    // With a window and a collection: the rows become the collection's
    // records, the title its name. Otherwise nothing.
    void FillList();

    // The application's event filter hands these over, in the window's
    // coordinates: presses and releases inside the window, moves inside its
    // list, never while the properties dialog is open.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(Qt::MouseButtons buttons, QPoint point);
    void OnLButtonUp(QPoint point);
};

}  // namespace wavoria
