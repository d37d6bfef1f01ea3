#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/MainFrame.h"

namespace wavoria {
namespace {

TEST(MainFrame, ShowsTheNewDocumentsCaptionAndClosesCleanly)
{
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    {
        CMainFrame frame(doc);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Browse Your Samples - Wavoria"));
        EXPECT_TRUE(frame.close());
        QApplication::processEvents();
        EXPECT_FALSE(frame.isVisible());
    }
    EXPECT_EQ(doc.Collections.size(), 1u);
}

}  // namespace
}  // namespace wavoria
