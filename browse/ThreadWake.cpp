/*
 * Each wake travels as a posted event of a type registered here, which the event override turns
 * into a run_ call.
 */
#include "browse/ThreadWake.h"

#include <QCoreApplication>
#include <QEvent>

namespace wavoria {

namespace {

const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

ThreadWake::ThreadWake(std::function<void()> run, QObject* parent) : QObject(parent), run_(std::move(run)) {}

void ThreadWake::Post()
{
    // Qt's queue takes ownership and deletes the event, so it must come from new.
    QCoreApplication::postEvent(this, new QEvent(WakeEvent));
}

bool ThreadWake::event(QEvent* event)
{
    if (event->type() != WakeEvent) return QObject::event(event);
    run_();
    return true;
}

}  // namespace wavoria
