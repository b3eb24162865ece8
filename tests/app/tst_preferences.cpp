#include "WidgetTestMain.h"
#include "app/PreferencesWindow.h"
#include "app/QmlSetup.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"
#include "tracking/Prefs.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The preferences window, driven as a person would: keyboard on the pickers, clicks on the
// toggles. Each control writes its key at once and follows changes made elsewhere.
class TestPreferences : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<app::PreferencesWindow> m_preferences;
    QQuickWindow* m_window = nullptr;

    QQuickItem* control(const char* name) {
        auto* item = m_window->findChild<QQuickItem*>(QLatin1String(name));
        if (!item)
            qFatal("no control %s", name);
        return item;
    }

    // What the defaults store holds for `key`.
    static QVariant stored(const QString& key) { return platform::appSettings().value(key); }

    void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Picks the option `steps` below the current one with the keyboard.
    void pick(QQuickItem* picker, int steps) {
        picker->forceActiveFocus();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(m_window, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

private slots:
    void initTestCase() {
        app::setUpQml();
        m_engine = std::make_unique<QQmlEngine>();
        m_preferences = std::make_unique<app::PreferencesWindow>(*m_engine);
        m_window = m_preferences->present();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void windowIsCreatedOnceAndReused() {
        QCOMPARE(m_window->title(), QStringLiteral("Lumenrow — Preferences"));
        QCOMPARE(m_window->width(), 420);
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize()); // not resizable
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_preferences->present(), m_window);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_preferences->window(), m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void startsFromTheDefaults() {
        QCOMPARE(control("titleStyle")->property("currentText").toString(),
                 QStringLiteral("Top model + price"));
        QCOMPARE(control("refreshInterval")->property("currentText").toString(),
                 QStringLiteral("30 minutes"));
        QCOMPARE(control("lightTheme")->property("checked").toBool(), false);
        QCOMPARE(control("launchAtLogin")->property("checked").toBool(), false);
    }

    void titleStyleWritesItsKey() {
        QQuickItem* picker = control("titleStyle");
        pick(picker, 3);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Icon only"));
        QCOMPARE(Prefs::shared().titleStyle(), QStringLiteral("iconOnly"));
        QCOMPARE(stored(Prefs::titleStyleKey).toString(), QStringLiteral("iconOnly"));
        pick(picker, -1);
        QCOMPARE(stored(Prefs::titleStyleKey).toString(), QStringLiteral("cheapest"));
        // A change made elsewhere shows in the picker, also after the user picked.
        Prefs::shared().setTitleStyle(QStringLiteral("name"));
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Top model only"));
    }

    void refreshIntervalWritesItsKey() {
        QQuickItem* picker = control("refreshInterval");
        pick(picker, 2);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("6 hours"));
        QCOMPARE(stored(Prefs::refreshIntervalMinKey).toInt(), 360);
        pick(picker, -3);
        QCOMPARE(stored(Prefs::refreshIntervalMinKey).toInt(), 15);
        Prefs::shared().setRefreshIntervalMin(60);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("1 hour"));
        // A value none of the options offers is shown as it is.
        Prefs::shared().setRefreshIntervalMin(45);
        QCOMPARE(picker->property("displayText").toString(), QStringLiteral("45 minutes"));
        Prefs::shared().setRefreshIntervalMin(1);
        QCOMPARE(picker->property("displayText").toString(), QStringLiteral("1 minute"));
    }

    // Turning the light theme on stores true and changes nothing else.
    void lightThemeWritesItsKey() {
        QQuickItem* toggle = control("lightTheme");
        const QString style = Prefs::shared().titleStyle();
        const int interval = Prefs::shared().refreshIntervalMin();
        click(toggle);
        QCOMPARE(toggle->property("checked").toBool(), true);
        QCOMPARE(stored(Prefs::lightThemeKey).toBool(), true);
        QCOMPARE(Prefs::shared().titleStyle(), style);
        QCOMPARE(Prefs::shared().refreshIntervalMin(), interval);
        QCOMPARE(Prefs::shared().launchAtLogin(), false);
        click(toggle);
        QCOMPARE(stored(Prefs::lightThemeKey).toBool(), false);
        Prefs::shared().setLightTheme(true);
        QCOMPARE(toggle->property("checked").toBool(), true);
        Prefs::shared().setLightTheme(false);
    }

    void launchAtLoginWritesItsKey() {
        QQuickItem* toggle = control("launchAtLogin");
        click(toggle);
        QCOMPARE(stored(Prefs::launchAtLoginKey).toBool(), true);
        // Refused elsewhere (the entry could not be written): the toggle shows what holds.
        Prefs::shared().setLaunchAtLogin(false);
        QCOMPARE(toggle->property("checked").toBool(), false);
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestPreferences)

#include "tst_preferences.moc"
