#pragma once

#include <QObject>
#include <functional>

namespace wavoria {

// Lets a worker thread have a function run on the thread this object lives
// in (the GUI thread), without handing it anything: what the worker has for
// that thread waits in a queue of the worker's, under a mutex both sides
// take, and run drains it. Each Post is one posted event, and one run.
//
// A queued call of a lambda (QMetaObject::invokeMethod) would hand its
// captures over inside Qt, under Qt's own locks, where ThreadSanitizer
// cannot see them; here only the event crosses, and the queue's mutex
// orders the rest where the sanitizer sees it.
//
// Deleting the object drops the events still on their way: run is not
// called for them.
class ThreadWake final : public QObject {
public:
    // run: called on this object's thread; set before any thread posts.
    explicit ThreadWake(std::function<void()> run, QObject* parent = nullptr);

    // Any thread.
    void Post();

protected:
    bool event(QEvent* event) override;

private:
    const std::function<void()> run_;
};

}  // namespace wavoria
