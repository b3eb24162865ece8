#pragma once

#include "app/common/Version.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QtTest>

// PRICELARK_GUI_TEST_MAIN with a QApplication, for tests of the shell's widgets (menus,
// dialogs, message boxes) next to its Qt Quick windows.
#define PRICELARK_WIDGET_TEST_MAIN(TestObject)                                                     \
    int main(int argc, char** argv) {                                                              \
        testenv::isolate();                                                                        \
        QApplication application(argc, argv);                                                      \
        QCoreApplication::setApplicationVersion(app::appVersion());                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
