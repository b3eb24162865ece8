#include "app/tray/QmlSetup.h"
#include "app/tray/windows/PreferencesWindow.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ApiKeyStore.h"
#include "support/KeyringDaemon.h"
#include "support/TestEnv.h"
#include "support/WidgetTestMain.h"
#include "tracking/Prefs.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The preferences window, driven as a person would: keyboard on the pickers, clicks on the
// toggles. Each control writes its key at once and follows changes made elsewhere.
class TestPreferences : public QObject {
    Q_OBJECT

    KeyringDaemon m_keyring;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<app::PreferencesWindow> m_preferences;
    QQuickWindow* m_window = nullptr;

    QQuickItem* control(const char* name) {
        auto* item = m_window->findChild<QQuickItem*>(QLatin1String(name));
        if (!item)
            qFatal("no control %s", name);
        return item;
    }

    // The shown option of an open picker's list that reads `text`, found among the window's
    // items as a person finds it on screen; null when none is shown.
    static QQuickItem* shownOption(QQuickItem* under, const QString& text) {
        for (QQuickItem* child : under->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->property("modelData").toMap().value(QStringLiteral("text")) == text)
                return child;
            if (QQuickItem* found = shownOption(child, text))
                return found;
        }
        return nullptr;
    }

    // Opens `picker`'s list with a click and clicks the option reading `text`.
    void choose(QQuickItem* picker, const QString& text) {
        click(picker);
        QTRY_VERIFY(picker->property("popup").value<QObject*>()->property("opened").toBool());
        QQuickItem* option = nullptr;
        QTRY_VERIFY((option = shownOption(m_window->contentItem(), text)));
        click(option);
        QTRY_VERIFY(!picker->property("popup").value<QObject*>()->property("visible").toBool());
    }

    // How far the window's last text, the note under the key, ends above its bottom edge.
    qreal marginBelowTheForm() {
        QQuickItem* note = control("keyNote");
        return m_window->height() - note->mapToScene(QPointF(0, note->height())).y();
    }

    // What the defaults store holds for `key`.
    static QVariant stored(const QString& key) { return platform::appSettings().value(key); }

    void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Types `text` into the API key field and presses Save.
    void enterKey(const QString& text) {
        QQuickItem* field = control("apiKeyField");
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
        click(control("saveApiKey"));
    }

    // The key the secret store holds now, read afresh.
    static QString keyInTheSecretStore() {
        platform::ApiKeyStore store(platform::appSettings());
        store.reload();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 20000); }();
        return store.key();
    }

    static void settle() {
        [] { QTRY_VERIFY_WITH_TIMEOUT(!platform::ApiKeyStore::shared().busy(), 20000); }();
    }

    // Picks the option `steps` below the current one with the keyboard.
    void pick(QQuickItem* picker, int steps) {
        picker->forceActiveFocus();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(m_window, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

private slots:
    void initTestCase() {
        // A real secret store on the test's own bus, there before the window first reads it.
        QVERIFY2(m_keyring.start(), qPrintable(m_keyring.error()));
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

    // "Panel shows": each choice, picked with clicks, stores its value; an unknown stored value
    // shows as Automatic, the default.
    void panelShowsWritesItsKey_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("stored");
        QTest::newRow("label") << QStringLiteral("Label beside the star")
                               << QStringLiteral("label");
        QTest::newRow("icon") << QStringLiteral("Price in the icon") << QStringLiteral("icon");
        QTest::newRow("automatic") << QStringLiteral("Automatic") << QStringLiteral("automatic");
    }

    void panelShowsWritesItsKey() {
        QFETCH(QString, choice);
        QFETCH(QString, stored);
        QQuickItem* picker = control("panelShows");
        // From another value, so that each row changes something.
        Prefs::shared().setPanelShows(stored == Prefs::panelShowsIcon ? Prefs::panelShowsLabel
                                                                      : Prefs::panelShowsIcon);
        choose(picker, choice);
        QCOMPARE(picker->property("currentText").toString(), choice);
        QCOMPARE(Prefs::shared().panelShows(), stored);
        QCOMPARE(this->stored(Prefs::panelShowsKey).toString(), stored);
        QVERIFY(m_window->isVisible());
    }

    void panelShowsFollowsTheStore() {
        QQuickItem* picker = control("panelShows");
        Prefs::shared().setPanelShows(Prefs::panelShowsIcon);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Price in the icon"));
        platform::appSettings().setValue(Prefs::panelShowsKey, QStringLiteral("hologram"));
        Prefs::shared().setPanelShows(Prefs::panelShowsAutomatic);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Automatic"));
    }

    // Escape closes the window, as it does a dialog, wherever the keyboard is in it; with a
    // picker's list open it closes that list only.
    void escapeClosesTheWindow_data() {
        QTest::addColumn<QByteArray>("focus");
        QTest::addColumn<bool>("openList");
        QTest::newRow("nothing chosen") << QByteArray() << false;
        QTest::newRow("a picker") << QByteArray("titleStyle") << false;
        QTest::newRow("a switch") << QByteArray("lightTheme") << false;
        QTest::newRow("a picker's list") << QByteArray("refreshInterval") << true;
    }

    void escapeClosesTheWindow() {
        QFETCH(QByteArray, focus);
        QFETCH(bool, openList);
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_preferences->present(), m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        if (!focus.isEmpty()) {
            QQuickItem* item = control(focus.constData());
            if (openList)
                click(item);
            else
                item->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(item->hasActiveFocus());
        }
        if (openList) {
            QObject* popup = control(focus.constData())->property("popup").value<QObject*>();
            QTRY_VERIFY(popup->property("opened").toBool());
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY(!popup->property("visible").toBool());
            QVERIFY(m_window->isVisible());
        }
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_preferences->present(), m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void titleStyleWritesItsKey() {
        QQuickItem* picker = control("titleStyle");
        pick(picker, 4);
        QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Icon only"));
        QCOMPARE(Prefs::shared().titleStyle(), QStringLiteral("iconOnly"));
        QCOMPARE(stored(Prefs::titleStyleKey).toString(), QStringLiteral("iconOnly"));
        pick(picker, -1);
        QCOMPARE(picker->property("currentText").toString(),
                 QStringLiteral("Cheapest for my workload"));
        QCOMPARE(stored(Prefs::titleStyleKey).toString(), QStringLiteral("cheapestWorkload"));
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

    // Notifications: each kind of change notice is on until its toggle is clicked off, which
    // stores false under its key, and the toggle follows a change made elsewhere.
    void changeNoticeTogglesWriteTheirKeys_data() {
        QTest::addColumn<QByteArray>("toggle");
        QTest::addColumn<QString>("key");
        QTest::newRow("price rose or fell")
            << QByteArray("notifyPriceChanges") << Prefs::notifyPriceChangesKey;
        QTest::newRow("leaving") << QByteArray("notifyLeaving") << Prefs::notifyLeavingKey;
        QTest::newRow("removed") << QByteArray("notifyRemoved") << Prefs::notifyRemovedKey;
    }

    void changeNoticeTogglesWriteTheirKeys() {
        QFETCH(QByteArray, toggle);
        QFETCH(QString, key);
        QQuickItem* item = control(toggle.constData());
        const QByteArray property = toggle;
        QCOMPARE(item->property("checked").toBool(), true);
        QVERIFY(!stored(key).isValid());
        click(item);
        QCOMPARE(item->property("checked").toBool(), false);
        QCOMPARE(stored(key).toBool(), false);
        QCOMPARE(Prefs::shared().property(property.constData()).toBool(), false);
        Prefs::shared().setProperty(property.constData(), true);
        QCOMPARE(item->property("checked").toBool(), true);
        QCOMPARE(stored(key).toBool(), true);
    }

    // A key saved by a version that kept no mark of it is found when the user comes to the
    // key field, and from then on the mark says it is there; before that, nothing opened the
    // secret store.
    void keySavedBeforeTheMarkIsFoundAtTheField() {
        const QString key = QStringLiteral("sk-or-v1-1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d");
        {
            platform::ApiKeyStore earlier(platform::appSettings());
            earlier.save(key);
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!earlier.busy(), 20000); }();
            QCOMPARE(earlier.stateName(), QStringLiteral("hasKey"));
        }
        platform::appSettings().remove(platform::ApiKeyStore::savedMarkKey);
        platform::ApiKeyStore& shared = platform::ApiKeyStore::shared();
        QVERIFY(!shared.busy());
        QCOMPARE(shared.stateName(), QStringLiteral("noKey"));

        QQuickItem* field = control("apiKeyField");
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        settle();
        QCOMPARE(shared.stateName(), QStringLiteral("hasKey"));
        QCOMPARE(control("apiKeyState")->property("text").toString(),
                 QStringLiteral("A key is saved in the desktop's secret store."));
        QCOMPARE(stored(platform::ApiKeyStore::savedMarkKey), QVariant(true));

        click(control("removeApiKey"));
        settle();
        QCOMPARE(shared.stateName(), QStringLiteral("noKey"));
        QCOMPARE(stored(platform::ApiKeyStore::savedMarkKey), QVariant(false));
        QCOMPARE(keyInTheSecretStore(), QString());
        pick(control("titleStyle"), 0); // the focus leaves the field
    }

    // A key typed in the field goes to the secret store, and only there: the field empties, the
    // window says a key is saved without showing it, and the settings file never holds it.
    // Remove takes it out again.
    void apiKeyIsKeptInTheSecretStore() {
        const QString key = QStringLiteral("sk-or-v1-7f3e9a1c5b2d4e6f8a0b1c2d3e4f5a6b");
        settle();
        QCOMPARE(platform::ApiKeyStore::shared().stateName(), QStringLiteral("noKey"));
        QCOMPARE(control("apiKeyState")->property("text").toString(),
                 QStringLiteral("No key saved."));
        QCOMPARE(control("removeApiKey")->property("enabled").toBool(), false);
        QCOMPARE(control("saveApiKey")->property("enabled").toBool(), false);

        enterKey(key);
        QCOMPARE(control("apiKeyField")->property("text").toString(), QString());
        settle();
        QCOMPARE(platform::ApiKeyStore::shared().stateName(), QStringLiteral("hasKey"));
        QCOMPARE(control("apiKeyState")->property("text").toString(),
                 QStringLiteral("A key is saved in the desktop's secret store."));
        QCOMPARE(keyInTheSecretStore(), key);
        QCOMPARE(stored(platform::ApiKeyStore::savedMarkKey), QVariant(true));
        platform::appSettings().sync();
        QVERIFY(!testenv::readFile(platform::appSettings().fileName()).contains(key.toUtf8()));
        for (auto* text : m_window->findChildren<QQuickItem*>()) {
            QVERIFY(!text->property("text").toString().contains(key));
            QVERIFY(!text->property("displayText").toString().contains(key));
        }

        click(control("removeApiKey"));
        settle();
        QCOMPARE(platform::ApiKeyStore::shared().stateName(), QStringLiteral("noKey"));
        QCOMPARE(keyInTheSecretStore(), QString());
        QCOMPARE(stored(platform::ApiKeyStore::savedMarkKey), QVariant(false));
        QCOMPARE(control("removeApiKey")->property("enabled").toBool(), false);
    }

    // Text that cannot be a key is refused with the reason, and nothing is stored.
    void unusableKeyIsRefused() {
        settle();
        enterKey(QStringLiteral("not a key"));
        settle();
        QCOMPARE(platform::ApiKeyStore::shared().stateName(), QStringLiteral("noKey"));
        QVERIFY(control("apiKeyState")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("An API key is one word")));
        QCOMPARE(keyInTheSecretStore(), QString());
    }

    // With no secret store on the bus, saving says so and keeps nothing anywhere. The message
    // wraps over several lines, and the window grows with it: the margin below the form stays.
    void withoutASecretStoreNothingIsSaved() {
        const qreal margin = marginBelowTheForm();
        const int heightBefore = m_window->height();
        // A window manager holds a window to its size limits: each change of the height must
        // find them already letting it through, or the window would stay at its old height.
        QList<QString> outsideTheLimits;
        const auto connection = connect(m_window, &QWindow::heightChanged, this, [&](int height) {
            if (height < m_window->minimumHeight() || height > m_window->maximumHeight())
                outsideTheLimits << QStringLiteral("%1 outside %2..%3")
                                        .arg(height)
                                        .arg(m_window->minimumHeight())
                                        .arg(m_window->maximumHeight());
        });
        QVERIFY2(margin >= 8, qPrintable(QString::number(margin)));
        const QString key = QStringLiteral("sk-or-v1-0123456789abcdef0123456789abcdef");
        m_keyring.stop();
        enterKey(key);
        settle();
        const QString text = control("apiKeyState")->property("text").toString();
        QVERIFY2(text.startsWith(QStringLiteral("No secret store answers")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Nothing was saved.")), qPrintable(text));
        QQuickItem* state = control("apiKeyState");
        QVERIFY(state->property("lineCount").toInt() > 1);
        QTRY_VERIFY(m_window->height() > heightBefore);
        QTRY_COMPARE(marginBelowTheForm(), margin);
        disconnect(connection);
        QCOMPARE(outsideTheLimits, QList<QString>());
        QCOMPARE(m_window->minimumHeight(), m_window->height());
        QCOMPARE(m_window->maximumHeight(), m_window->height());
        platform::appSettings().sync();
        QVERIFY(!testenv::readFile(platform::appSettings().fileName()).contains(key.toUtf8()));
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestPreferences)

#include "tst_preferences.moc"
