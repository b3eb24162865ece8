/*
 * Checks that each colour token of the shared Tokens object reads back the expected colour through
 * QML, in both the dark and the light theme. palette_data gives one row per token with its dark
 * and light colour. palette builds a small QML object whose colour property is bound to that
 * token, switches the shared theme, and compares the bound value after each switch.
 */
#include "app/QmlSetup.h"
#include "support/TestEnv.h"
#include "ui/Tokens.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

class TestTokens : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any data row.
    void initTestCase() { app::setUpQml(); }

    void palette_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        // Components run from 0 to 1 and are narrowed to float for QColor::fromRgbF. For example,
        // c(0, 0, 0, 0.35) is black at 35% alpha.
        const auto c = [](double r, double g, double b, double a) {
            return QColor::fromRgbF(float(r), float(g), float(b), float(a));
        };
        QTest::newRow("bg0") << "bg0" << c(0.086, 0.2, 0.255, 1) << c(0.957, 0.953, 0.933, 1);
        QTest::newRow("line") << "line" << c(0.784, 0.863, 1, 0.14) << c(0.055, 0.055, 0.047, 0.14);
        QTest::newRow("lineHi") << "lineHi" << c(0.784, 0.863, 1, 0.24)
                                << c(0.055, 0.055, 0.047, 0.26);
        QTest::newRow("text") << "text" << c(0.918, 0.933, 0.961, 1) << c(0.055, 0.055, 0.047, 1);
        QTest::newRow("dim") << "dim" << c(0.604, 0.651, 0.741, 1) << c(0.455, 0.455, 0.424, 1);
        QTest::newRow("faint") << "faint" << c(0.42, 0.467, 0.569, 1) << c(0.604, 0.604, 0.573, 1);
        QTest::newRow("accent") << "accent" << c(0.831, 0.976, 0.235, 1) << c(0.435, 0.549, 0, 1);
        QTest::newRow("good") << "good" << c(0.235, 0.976, 0.478, 1) << c(0.047, 0.561, 0.247, 1);
        QTest::newRow("warn") << "warn" << c(1, 0.69, 0.18, 1) << c(0.604, 0.416, 0, 1);
        QTest::newRow("panel") << "panel" << c(0, 0, 0, 0.35) << c(0.914, 0.91, 0.882, 1);
        QTest::newRow("chipBg") << "chipBg" << c(0.784, 0.863, 1, 0.06) << c(0.914, 0.91, 0.886, 1);
        // The last three tokens expect the same colour in both themes, so these rows check that
        // switching themes leaves them unchanged.
        QTest::newRow("accentFill")
            << "accentFill" << c(0.831, 0.976, 0.235, 1) << c(0.831, 0.976, 0.235, 1);
        QTest::newRow("onAccent") << "onAccent" << c(0.055, 0.055, 0.047, 1)
                                  << c(0.055, 0.055, 0.047, 1);
        QTest::newRow("accent2") << "accent2" << c(0.831, 0.976, 0.235, 1)
                                 << c(0.831, 0.976, 0.235, 1);
    }

    // Read through QML, as the views do, in both themes.
    void palette() {
        QFETCH(QString, token);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The token name is spliced into the QML text, so the "bg0" row binds c to Tokens.bg0.
        component.setData("import QtQuick\nimport Pricelark\nQtObject { property color c: Tokens." +
                              token.toUtf8() + " }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // c is read again after each setDark on the same object, so the test checks that the
        // binding follows the theme.
        Tokens::shared().setDark(true);
        QCOMPARE(object->property("c").value<QColor>(), dark);
        Tokens::shared().setDark(false);
        QCOMPARE(object->property("c").value<QColor>(), light);
        // Tokens::shared() outlives each row, so the dark theme is put back for the rows and tests
        // that follow.
        Tokens::shared().setDark(true);
    }
};

PRICELARK_GUI_TEST_MAIN(TestTokens)
#include "tst_tokens.moc"
