// Shared main of every test program: a QApplication on the offscreen platform, so widget,
// network and coroutine tests all have an event loop.
#include "framework/sql/database.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    // A store a test left open stops working before the program's statics go.
    korvane::sql::Database::closeAll();
    return failed;
}
