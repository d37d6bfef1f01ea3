#pragma once

// Pieces shared by the benchmarks that drive the real windows: message
// boxes that only print, a wait on the event loop, and a note that a widget
// was painted.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <string>

#include "core/MessageBoxes.h"

namespace wavoria::bench {

// Answers every message box with OK after printing it, prefixed with the
// benchmark's name: a benchmark never waits for a user.
class SilentBoxes final : public IMessageBoxes {
public:
    explicit SilentBoxes(const char* program) : program_(program) {}
    MessageAnswer Show(const std::string& text, MessageButtons) override
    {
        std::fprintf(stderr, "%s: message box \"%s\"\n", program_, text.c_str());
        return MessageAnswer::Ok;
    }

private:
    const char* program_;
};

// Runs the event loop until done says so, asleep while nothing happens: a
// wait that spun would take a core from the workers being measured (the
// maxtime overload of processEvents never waits). done is asked again at
// least every 5 ms, as a worker may end without an event for this thread.
inline void WaitFor(const std::function<bool()>& done)
{
    QTimer poll;
    poll.start(5);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for ms milliseconds, asleep while nothing happens.
inline void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Notes that the widget was painted; installed on the application, as the
// viewport's own filter would miss the paint events sent past it.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) : viewport_(viewport) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Paint) Painted = true;
        return QObject::eventFilter(watched, event);
    }
    bool Painted = false;

private:
    QWidget* viewport_;
};

}  // namespace wavoria::bench
