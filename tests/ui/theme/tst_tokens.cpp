#include "app/tray/QmlSetup.h"
#include "support/TestEnv.h"
#include "ui/theme/Tokens.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

QColor rgba(double r, double g, double b, double a) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

const QColor darkBg0 = rgba(0.086, 0.2, 0.255, 1);
const QColor lightBg0 = rgba(0.957, 0.953, 0.933, 1);

// A popover with a sheet, a window that follows the desktop with a dialog it opened, and an
// item that starts in no window at all.
const QByteArray windows = R"(
import QtQuick
import QtQuick.Window
import Pricelark
QtObject {
    property Window popover: Window {
        color: Tokens.bg0
        Rectangle { objectName: "traveller"; color: Tokens.bg0 }
    }
    property Window sheet: Window { transientParent: popover; color: Tokens.bg0 }
    property Window preferences: Window { Tokens.followsDesktop: true; color: Tokens.bg0 }
    property Window dialog: Window { transientParent: preferences; color: Tokens.bg0 }
    property Item loose: Rectangle { color: Tokens.bg0 }
}
)";

} // namespace

class TestTokens : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

    static QColor colourOf(QObject* root, const char* name) {
        return root->property(name).value<QObject*>()->property("color").value<QColor>();
    }

private slots:
    void initTestCase() { app::setUpQml(); }

    void palette_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        const auto c = rgba;
        QTest::newRow("bg0") << "bg0" << darkBg0 << lightBg0;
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
        QTest::newRow("accentFill")
            << "accentFill" << c(0.831, 0.976, 0.235, 1) << c(0.831, 0.976, 0.235, 1);
        QTest::newRow("onAccent") << "onAccent" << c(0.055, 0.055, 0.047, 1)
                                  << c(0.055, 0.055, 0.047, 1);
        QTest::newRow("accent2") << "accent2" << c(0.831, 0.976, 0.235, 1)
                                 << c(0.831, 0.976, 0.235, 1);
    }

    // Read through QML, as the views do (by name too, as tables of token names do), in both
    // themes of the popover, whose palette an object in no window uses.
    void palette() {
        QFETCH(QString, token);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Pricelark\nQtObject {"
                          " property color c: Tokens." +
                              token.toUtf8() + "; property color byName: Tokens[\"" +
                              token.toUtf8() + "\"] }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        for (const bool isDark : {true, false, true}) {
            Tokens::shared().setDark(isDark);
            QCOMPARE(object->property("c").value<QColor>(), isDark ? dark : light);
            QCOMPARE(object->property("byName").value<QColor>(), isDark ? dark : light);
            QCOMPARE(Tokens::shared().property(qPrintable(token)).value<QColor>(),
                     isDark ? dark : light);
        }
    }

    // Each window draws in its own theme: the popover and what it opens follow the popover's
    // palette; a window that follows the desktop, and what it opens, follow the application
    // palette. An item takes the theme of the window it is in, also after it moves.
    void resolvesByWindow() {
        QQmlComponent component(&m_engine);
        component.setData(windows, QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const auto verify = [&](const QColor& popover, const QColor& desktop) {
            QCOMPARE(colourOf(root.get(), "popover"), popover);
            QCOMPARE(colourOf(root.get(), "sheet"), popover);
            QCOMPARE(colourOf(root.get(), "loose"), popover);
            QCOMPARE(colourOf(root.get(), "preferences"), desktop);
            QCOMPARE(colourOf(root.get(), "dialog"), desktop);
        };
        Tokens::shared().setDark(true);
        verify(darkBg0, lightBg0); // the offscreen platform's palette is light

        Tokens::shared().setDark(false);
        verify(lightBg0, lightBg0);
        Tokens::shared().setDark(true);

        const QPalette original = QGuiApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x26));
        QGuiApplication::setPalette(dark);
        verify(darkBg0, darkBg0);
        QVERIFY(Tokens::desktop().dark());
        QGuiApplication::setPalette(original);
        verify(darkBg0, lightBg0);

        // An item moved into the desktop's window takes its theme, and back.
        auto* popover = root->property("popover").value<QQuickWindow*>();
        auto* preferences = root->property("preferences").value<QQuickWindow*>();
        QQuickItem* traveller = popover->contentItem()->childItems().value(0);
        QVERIFY(traveller);
        QCOMPARE(traveller->objectName(), QStringLiteral("traveller"));
        QCOMPARE(traveller->property("color").value<QColor>(), darkBg0);
        traveller->setParentItem(preferences->contentItem());
        QCOMPARE(traveller->property("color").value<QColor>(), lightBg0);
        traveller->setParentItem(popover->contentItem());
        QCOMPARE(traveller->property("color").value<QColor>(), darkBg0);

        // A window that stops following the desktop takes the popover's theme at once.
        auto* own = qobject_cast<Tokens*>(qmlAttachedPropertiesObject<Tokens>(preferences));
        QVERIFY(own);
        own->setFollowsDesktop(false);
        verify(darkBg0, darkBg0);
    }
};

PRICELARK_GUI_TEST_MAIN(TestTokens)
#include "tst_tokens.moc"
