// The documentation's pictures of the set-up window, taken from a real window when asked:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb ORVANTA_SETUP_SCREENSHOTS=docs
//       test_frontend_Window --gtest_filter=SetupScreenshots.*
//
// writes setup-main.png, setup-options.png, setup-advanced.png and setup-help.png; skipped
// otherwise.
#include "WindowFixture.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

namespace {

using SetupScreenshots = WindowFixture;

TEST_F(SetupScreenshots, OfEveryPage)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SETUP_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ORVANTA_SETUP_SCREENSHOTS to take the pictures";
    TForm1& w = window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const char* names[] = {"setup-main.png", "setup-options.png", "setup-advanced.png", "setup-help.png"};
    for (int page = 0; page < 4; ++page) {
        w.Pages->setCurrentIndex(page);
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(40);
        }
        EXPECT_TRUE(w.grab().save(QDir(folder).filePath(names[page])));
    }
}

}  // namespace
