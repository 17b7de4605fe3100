// One entry for every test program: the Chinese locale and a fixed clock, so that texts and dates are
// the same on every machine; window tests get a widget application on the offscreen platform.
#include "common/Clock.h"

#ifdef POTKIT_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9)));
    return RUN_ALL_TESTS();
}
