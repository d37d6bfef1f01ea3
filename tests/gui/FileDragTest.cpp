/*
 * Checks how file paths turn into drag data and back, and when a point counts as outside the
 * program's windows. Paths go through FileUrl and FileDragData as raw bytes, and DroppedFilePaths
 * must return those same bytes from the URL list. The window check needs a running QApplication,
 * since it shows a real widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "browse/FileDrag.h"

namespace wavoria {
namespace {

TEST(FileDrag, UrlsKeepEveryByteOfThePathPercentEncoded)
{
    // A lone \xE9 is not valid UTF-8, so a path decoded as UTF-8 text on the way would lose that
    // byte; here it must come out as %E9.
    const struct {
        const char* Path;
        const char* Url;
    } cases[] = {
        {"/samples/kick.wav", "file:///samples/kick.wav"},
        {"/samples/with blank.wav", "file:///samples/with%20blank.wav"},
        {"/samples/caf\xC3\xA9.wav", "file:///samples/caf%C3%A9.wav"},
        {"/samples/latin \xE9.wav", "file:///samples/latin%20%E9.wav"},
        {"/samples/50%#1?x=y.wav", "file:///samples/50%25%231%3Fx%3Dy.wav"},
        {"/samples/a~b_c-d.e", "file:///samples/a~b_c-d.e"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUrl(c.Path).toStdString(), c.Url) << c.Path;
}

TEST(FileDrag, TheDragDataListsTheFilesInTheGivenOrder)
{
    const auto data = FileDragData({"/b/two.wav", "/a/one \xE9.wav"});
    EXPECT_EQ(data->formats(), (QStringList{"text/uri-list", "text/plain"}));
    // Each URL ends in CRLF, the last one too, while the plain text has a newline only between
    // paths and keeps the raw byte.
    EXPECT_EQ(data->data("text/uri-list").toStdString(), "file:///b/two.wav\r\nfile:///a/one%20%E9.wav\r\n");
    EXPECT_EQ(data->data("text/plain").toStdString(), "/b/two.wav\n/a/one \xE9.wav");
}

TEST(FileDrag, ADropGivesTheBytesOfItsLocalFilesAndNothingElse)
{
    // Refused entries yield an empty list, not an error. %00 would decode to a NUL, which no file
    // name can hold.
    const struct {
        const char* What;
        QByteArray List;
        std::vector<std::string> Paths;
    } cases[] = {
        {"our own drag, any bytes",
         FileDragData({"/b/two.wav", "/a/one \xE9.wav"})->data("text/uri-list"),
         {"/b/two.wav", "/a/one \xE9.wav"}},
        {"a file manager's, with localhost and a comment",
         "# from Files\nfile://localhost/x/y.wav\nfile:///z.aif\n",
         {"/x/y.wav", "/z.aif"}},
        {"URLs of the web and of other hosts", "https://example.org/a.wav\r\nfile://server/a.wav\r\n", {}},
        {"a NUL in the name", "file:///a%00b.wav\r\n", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), c.List);
        EXPECT_EQ(DroppedFilePaths(data), c.Paths) << c.What;
    }
}

TEST(FileDrag, OnlyAPointNoVisibleWindowCoversIsOutside)
{
    // Clear of any window another test left open.
    int right = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) right = std::max(right, w->frameGeometry().right());
    QWidget window;
    window.setGeometry(right + 100, 100, 200, 100);
    const QPoint inside = window.geometry().center();
    EXPECT_TRUE(OutsideOwnWindows(inside)) << "a hidden window does not count";
    window.show();
    EXPECT_FALSE(OutsideOwnWindows(inside));
    // bottomRight() is still a pixel of the frame, so the offset of 5 is what leaves the window.
    EXPECT_TRUE(OutsideOwnWindows(window.frameGeometry().bottomRight() + QPoint(5, 5)));
}

}  // namespace
}  // namespace wavoria
