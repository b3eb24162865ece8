#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testenv {

// Points HOME and the XDG directories at a fresh temporary directory for the whole test
// process, so nothing reads or writes the user's real settings or data. Call first in main
// (PRICELARK_TEST_MAIN does).
void isolate();

// Path of a file in tests/fixtures.
QString fixturePath(const QString& name);
QByteArray fixture(const QString& name);

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString& path);
// Writes `bytes` to `path`, making its folder if needed; a test cannot go on when it fails.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testenv

// QTEST_GUILESS_MAIN with the isolated environment.
#define PRICELARK_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char** argv) {                                                              \
        testenv::isolate();                                                                        \
        QCoreApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same with a QGuiApplication (offscreen platform), for tests that load QML.
#define PRICELARK_GUI_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char** argv) {                                                              \
        testenv::isolate();                                                                        \
        QGuiApplication app(argc, argv);                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
