// One entry for every test program: the Chinese locale and a fixed clock, so that texts and dates are
// the same on every machine; window tests get the program's application on the offscreen platform.
#include "Fixture.h"
#include "common/Clock.h"

#ifdef POTKIT_GUI_TESTS
// The program's own application, so that window tests run behind its boundary for uncaught errors.
#include "app/frame/Application.h"
using TestApplication = Application;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and key files of the program go to a folder of the test run, however the tests are
    // started: the user's own configuration is never touched.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
#ifdef POTKIT_GUI_TESTS
    NameApplication();
#endif
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Money texts follow the system's monetary settings; the Chinese ones are installed with the
    // project's packages.
    if (!std::setlocale(LC_MONETARY, "zh_CN.UTF-8")) {
        std::fprintf(stderr, "The locale zh_CN.UTF-8 is not installed (scripts/install-deps makes it).\n");
        return 1;
    }
    SetKdfIterForTests(kTestKdfIter);
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9)));
    return RUN_ALL_TESTS();
}
