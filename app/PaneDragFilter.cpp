/*
 * Watches mouse events ahead of their widgets and passes those over the collection window or the
 * collections list to that pane. eventFilter drops repeats and buttons other than the left, tries
 * ToCollectionWindow, then AudioDragOverCollections. Handing an event on does not by itself
 * consume it: only moves during an active audio drag are stopped, while presses and releases still
 * reach the widget that was to get them.
 */
#include "app/PaneDragFilter.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QWidget>

#include "app/MainFrame.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"

namespace wavoria {

namespace {

// The widget's rect() starts at its own (0, 0), so the screen position is mapped into the widget
// first. A null or hidden widget contains nothing.
bool ContainsGlobal(const QWidget* widget, QPointF global)
{
    return widget && widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(global.toPoint()));
}

// The widget's window rectangle on the screen, a top-level window's frame included.
QRect GlobalRect(const QWidget* widget)
{
    // A window's frameGeometry() is already in screen coordinates, while a child's geometry is
    // relative to its parent and needs its corner mapped.
    return widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

}  // namespace

PaneDragFilter::PaneDragFilter(CMainFrame* frame, QObject* parent) : QObject(parent), frame_(frame) {}

bool PaneDragFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    // This must come before the event is recorded below. An application-wide filter also sees
    // events sent to window objects that are no widgets; recording one of those would make the
    // widget's own copy look like a repeat.
    if (!frame_ || !watched->isWidgetType() || !frame_->GetCollectionsList())
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF global = mouse->globalPosition();
    if (type == lastType_ && mouse->timestamp() == lastTimestamp_ && global == lastGlobal_)
        return QObject::eventFilter(watched, event);
    lastType_ = type;
    lastTimestamp_ = mouse->timestamp();
    lastGlobal_ = global;

    // A move reports no button of its own, so only presses and releases are tested here.
    if (type != QEvent::MouseMove && mouse->button() != Qt::LeftButton) return QObject::eventFilter(watched, event);
    const bool toWindow = ToCollectionWindow(watched, type, mouse->buttons(), global);
    // An audio drag's move over the window ends there: the audio list would
    // put its own drag cursor back.
    CWavoriaView* audios = frame_->GetAudioList();
    if (toWindow && type == QEvent::MouseMove && audios && audios->Drag().Active() && watched == audios->viewport())
        return true;
    // The held button is asked for on moves only. At a release, buttons() no longer includes the
    // button just let go, so the same test would lose the drop.
    if ((type != QEvent::MouseMove || (mouse->buttons() & Qt::LeftButton)) &&
        AudioDragOverCollections(watched, type, global))
        return true;
    return QObject::eventFilter(watched, event);
}

bool PaneDragFilter::AudioDragOverCollections(QObject* watched, QEvent::Type type, QPointF global)
{
    CWavoriaView* audios = frame_->GetAudioList();
    CWndCollections* collections = frame_->GetCollectionsList();
    if (!audios || watched != audios->viewport() || !audios->Drag().Active()) return false;
    QWidget* target = collections->viewport();
    if (!ContainsGlobal(target, global)) return false;
    const QPoint point = target->mapFromGlobal(global.toPoint());
    if (type == QEvent::MouseMove) {
        collections->AudioDragMoveAt(point);
        return true;
    }
    // The drop is handed over, but false lets the release go on to the audio list, which took the
    // press.
    if (type == QEvent::MouseButtonRelease) collections->AudioDropAt(point);
    return false;
}

bool PaneDragFilter::ToCollectionWindow(QObject* watched, QEvent::Type type, Qt::MouseButtons buttons, QPointF global)
{
    CDlgCollection& dlg = frame_->GetCollectionsList()->CollectionWindow();
    if (!dlg.HasWindow() || frame_->PropertiesShown()) return false;
    QWidget* window = dlg.Window();
    if (static_cast<QWidget*>(watched)->window() == window) return false;
    // Moves count inside the window's list, presses and releases inside the
    // whole window.
    const QWidget* area = window;
    // Without an item view inside the window, moves count over the whole window as well.
    if (type == QEvent::MouseMove)
        if (const auto* list = window->findChild<QAbstractItemView*>()) area = list;
    if (!area->isVisible() || !GlobalRect(area).contains(global.toPoint())) return false;
    // The point is in window coordinates even when the list was the area tested.
    const QPoint point = window->mapFromGlobal(global.toPoint());
    if (type == QEvent::MouseMove)
        dlg.OnMouseMove(buttons, point);
    else if (type == QEvent::MouseButtonPress)
        dlg.OnLButtonDown(point);
    else
        dlg.OnLButtonUp(point);
    return true;
}

}  // namespace wavoria
