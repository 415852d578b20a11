// The documentation's pictures of the set-up window, taken from a real window when asked:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb ORVANTA_SETUP_SCREENSHOTS=docs
//       test_frontend_Window --gtest_filter=SetupScreenshots.*
//
// writes setup-main.png, setup-options.png, setup-advanced.png, setup-help.png and
// setup-error.png (the message of a field that is not a number); skipped otherwise.
#include "WindowFixture.h"

#include "Platform/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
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
    // An installed program's path, not the test's temporary folder.
    w.prog->setText(QStringLiteral("/opt/orvanta/bin/trellin"));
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

TEST_F(SetupScreenshots, OfAnErrorMessage)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SETUP_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ORVANTA_SETUP_SCREENSHOTS to take the picture";
    TForm1::Services s = services();
    s.dialogs = &systemDialogs();  // the real message box
    TForm1 w(s);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.sample_size->setText("");
    bool taken = false;
    QTimer::singleShot(300, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box) {
            QApplication::processEvents();
            taken = box->grab().save(QDir(folder).filePath("setup-error.png"));
            box->close();
        }
    });
    w.go->click();
    EXPECT_TRUE(taken);
}

}  // namespace
