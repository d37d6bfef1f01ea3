// Another program for the drags of x11_tests: a window that takes file
// drops, as a file manager's would.
//
//   x11_drop_target X Y WIDTH HEIGHT
//
// Shows its window at that place of the X screen and reports on stdout, one
// line each: "ready" once the window is on the screen, "over" once it has
// answered a drag moving over it (its answer is on its way to the dragging
// program then), and on a drop "drop" followed by the dropped
// "text/uri-list" bytes as they came; then it ends with exit code 0. With no
// drop within a minute it ends with exit code 2.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

void Report(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

class DropTarget : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        event->acceptProposedAction();
        // Reported once the answer to this move has been sent, which
        // happens when the event is handled.
        if (!overReported_) QTimer::singleShot(0, this, [] { Report("over\n"); });
        overReported_ = true;
    }
    void dropEvent(QDropEvent* event) override
    {
        Report("drop\n" + event->mimeData()->data(QStringLiteral("text/uri-list")));
        event->acceptProposedAction();
        // After the drop's answer, which follows the event.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }

private:
    bool overReported_ = false;
};

}  // namespace

int main(int argc, char* argv[])
{
    // An X window whatever the environment names: the drag between programs
    // is the X server's.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) return 1;
    DropTarget window;
    window.setWindowTitle(QStringLiteral("Wavoria test drop target"));
    window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) return 1;
    Report("ready\n");
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(2); });
    return QApplication::exec();
}
