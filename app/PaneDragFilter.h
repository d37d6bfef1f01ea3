#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>

namespace wavoria {

class CMainFrame;

// Mouse actions that belong to another pane than the widget Qt hands them
// to. Qt gives every event of a drag to the widget that took the press, so
// an audio drag from the audio list finds its target by the pointer's
// screen position: over the collections list it runs that list's hover and
// drop rules. Presses, moves and releases over the collection window go to
// its own handlers too, in its coordinates (never while the properties
// dialog is open). Installed on the application; the events go on as usual,
// except moves over the collections list during an audio drag, which that
// list answers alone (the audio list would put its own cursor back).
class PaneDragFilter : public QObject {
    Q_OBJECT

public:
    explicit PaneDragFilter(CMainFrame* frame, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the event is to be consumed.
    bool AudioDragOverCollections(QObject* watched, QEvent::Type type, QPointF global);
    // Only events another window took (a drag started in the audio list):
    // the collection window routes its own.
    // True when it handed the event on.
    bool ToCollectionWindow(QObject* watched, QEvent::Type type, Qt::MouseButtons buttons, QPointF global);

    QPointer<CMainFrame> frame_;
    // An event a widget ignored reaches its parents too; it is handled once.
    QEvent::Type lastType_ = QEvent::None;
    quint64 lastTimestamp_ = 0;
    QPointF lastGlobal_;
};

}  // namespace wavoria
