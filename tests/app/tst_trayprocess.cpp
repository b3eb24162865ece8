// The real program, end to end: started on this test's private session bus with the offscreen
// platform, its addresses pointed at a loopback server, watched by a test StatusNotifierWatcher
// that reads its label, clicks it and walks its exported menu, and driven through its
// org.freedesktop.Application actions as the desktop and a second launch do.

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"
#include "platform/core/Paths.h"
#include "platform/panel/DBusTypes.h"
#include "support/CatalogueBuilder.h"
#include "support/FakeWatcher.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "text/StatusLabel.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// The bus name and object path the running app answers org.freedesktop.Application calls on. The
// Shell path and interface below are read only through org.freedesktop.DBus.Properties.Get in
// shell().
const QString appService = QStringLiteral("app.pricelark.Pricelark");
const QString appPath = QStringLiteral("/app/pricelark/Pricelark");
const QString shellPath = QStringLiteral("/app/pricelark/Pricelark/Shell");
const QString shellInterface = QStringLiteral("app.pricelark.Pricelark.Shell");

// GPT-5 is the top scorer of the built-in configuration; its blended price is 0.75 × input +
// 0.25 × output per million tokens.
QByteArray servedCatalogue(const char* gpt5Prompt) {
    // Only GPT-5's prompt price varies between calls; its completion price stays 0.00001 per
    // token, which is 10 per million. With "0.00000125" the blend is 0.75 × 1.25 + 0.25 × 10 =
    // 3.4375, shown as "$3". With "0.000005" it is 3.75 + 2.5 = 6.25, shown as "$6".
    return CatalogueBuilder()
        .add(QStringLiteral("openai/gpt-5"), QStringLiteral("OpenAI: GPT-5"), 1.7e9,
             QString::fromLatin1(gpt5Prompt), QStringLiteral("0.00001"))
        .add(QStringLiteral("anthropic/claude-haiku-4.5"),
             QStringLiteral("Anthropic: Claude Haiku 4.5"), 1.7e9, QStringLiteral("0.000001"),
             QStringLiteral("0.000005"))
        .json();
}

// The label the rule gives for a served catalogue with the built-in configuration.
QString expectedLabel(const QByteArray& body) {
    // Decodes the same bytes the server serves, merges them with the built-in curated list and
    // runs the app's own label rule. The test therefore compares against whatever the rule
    // computes, while each test also pins the literal result. qFatal ends the run if the fixture
    // itself is malformed.
    const auto decoded = decodeCatalogue(body);
    if (!decoded)
        qFatal("test catalogue does not decode");
    return app::statusLabel(
        QStringLiteral("name+price"), {},
        catalogue::mergeCurated(decoded.value(), RemoteConfig::builtIn().curatedModels));
}

} // namespace

// QtTest runs the private slots in declaration order, and they share the single m_app started in
// initTestCase. Later slots rely on earlier ones: the popover must be hidden again before
// secondLaunchTogglesTheFirst, and openAtStartOpensThePopover needs quitActionEndsWithStatusZero
// to have ended the first process.
class TestTrayProcess : public QObject {
    Q_OBJECT

    LoopbackServer m_server;

    // Catalogue fetches (GET); the latency probe's HEAD requests to the same address do not
    // count.
    int fetches() const {
        // Each matching request adds its bool as 0 or 1. Callers take the count before an action
        // and expect exactly one more, which shows a refresh fetches once.
        int n = 0;
        for (const LoopbackServer::Request& r : m_server.requests())
            n += r.method == "GET" && r.path == "/api/v1/models";
        return n;
    }
    // Stands in for the desktop's StatusNotifierWatcher; the app's status item registers with it,
    // and the test reads and clicks the item through it.
    testenv::FakeWatcher m_watcher;
    QProcess m_app;
    // Filled by onNewLabel from the item's XAyatanaNewLabel signal, which is connected only in
    // refreshActionShowsTheNewCatalogue.
    QStringList m_newLabels;

    QProcessEnvironment environment() const {
        // Starts from the test's own environment, so the app joins the same session bus. The
        // offscreen platform and software Quick backend let it run with no display or GPU.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        return env;
    }

    QStringList arguments() const {
        // All three addresses point at the loopback server. initTestCase answers /config.json with
        // 404, and expectedLabel assumes RemoteConfig::builtIn(), so the labels match only if the
        // app then uses its built-in configuration.
        return {QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                QStringLiteral("--config-url"),    m_server.url("/config.json").toString(),
                QStringLiteral("--site-root"),     m_server.url("/site/").toString()};
    }

    void start(QProcess& process, const QStringList& extra = {}) {
        process.setProcessEnvironment(environment());
        // The app's output appears in the test log. withoutADisplayExplainsAndEnds does not use
        // start() because it must capture stderr instead.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(PRICELARK_BINARY), arguments() + extra);
    }

    QDBusMessage activateAction(const QString& action) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, appPath, QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("ActivateAction"));
        // ActivateAction takes an action name, a parameter list and platform data; both are sent
        // empty. The blocking call gives up after 5 s and returns the reply or the error message,
        // so callers check its type.
        call << action << QVariant::fromValue(QVariantList()) << QVariantMap();
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    // Properties.Get returns the value wrapped in a QDBusVariant, which is unwrapped here. On an
    // error the invalid QVariant yields false or 0, so a failed call shows up as a failed
    // comparison rather than a crash.
    QVariant shell(const QString& property) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, shellPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call << shellInterface << property;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning() << "Shell property" << property << reply.errorMessage();
            return {};
        }
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QList<platform::DBusMenuLayoutItem> menuEntries() {
        // GetLayout from the root item (id 0), to full depth (-1), with all properties. Reply
        // argument 1 is the root layout, and only its top-level children are returned.
        const QDBusMessage reply =
            m_watcher.callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning() << "GetLayout failed:" << reply.errorMessage();
            return {};
        }
        return qdbus_cast<platform::DBusMenuLayoutItem>(
                   reply.arguments().at(1).value<QDBusArgument>())
            .children;
    }

    QString label() { return m_watcher.itemProperty(QStringLiteral("XAyatanaLabel")).toString(); }

private slots:
    void onNewLabel(const QString& label, const QString&) { m_newLabels << label; }

    // Order matters here. The D-Bus types must be registered before any qdbus_cast. The responses
    // must be set before the app's first fetch. The watcher must be up before the app so the item
    // has somewhere to register.
    void initTestCase() {
        platform::registerDBusTypes();
        m_server.setResponse("/api/v1/models", 200, servedCatalogue("0.00000125"));
        m_server.setResponse("/config.json", 404, "{}");
        QVERIFY(m_watcher.start());
        start(m_app);
        QVERIFY2(m_app.waitForStarted(10000), qPrintable(m_app.errorString()));
        QVERIFY2(m_watcher.waitForItems(1, 20000), "the app's status item never registered");
    }

    // Started where there is no display to open, the app says so in one line, names what
    // works without one, and ends with status 1 (not Qt's abort).
    void withoutADisplayExplainsAndEnds_data() {
        // A null QString means QT_QPA_PLATFORM stays unset; the other rows name a real platform or
        // a fallback list.
        QTest::addColumn<QString>("platform");
        QTest::newRow("platform unset") << QString();
        QTest::newRow("xcb") << QStringLiteral("xcb");
        QTest::newRow("wayland") << QStringLiteral("wayland");
        QTest::newRow("wayland, else xcb") << QStringLiteral("wayland;xcb");
    }

    void withoutADisplayExplainsAndEnds() {
        QFETCH(QString, platform);
        // The three variables are removed rather than using environment(), which would force the
        // offscreen platform that needs no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!platform.isNull())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(PRICELARK_BINARY), arguments());
        QVERIFY(app.waitForFinished(20000));
        const QByteArray err = app.readAllStandardError();
        // A normal exit with code 1 tells the app's own handling apart from Qt's abort, which
        // would end as a crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QCOMPARE(err, QByteArray("pricelark: no graphical session found (no display to open); "
                                 "`pricelark --print` works without one\n"));
        QVERIFY(app.readAllStandardOutput().isEmpty());
    }

    void labelFollowsTheRule() {
        const QString expected = expectedLabel(servedCatalogue("0.00000125"));
        // Pins the rule's output for a blended 3.4375 per million. The wait allows 15 s for the
        // first fetch, and the Shell's Label must match the item's.
        QCOMPARE(expected, QStringLiteral("✦ GPT-5 $3"));
        QTRY_COMPARE_WITH_TIMEOUT(label(), expected, 15000);
        QCOMPARE(shell(QStringLiteral("Label")).toString(), expected);
    }

    // The start-up sequence also started the latency probe and the price history.
    void startUpStartsTheTrackers() {
        // HEAD requests to the catalogue address come only from the latency probe, and the history
        // file shows the price history has started.
        QTRY_VERIFY(std::any_of(m_server.requests().cbegin(), m_server.requests().cend(),
                                [](const LoopbackServer::Request& r) {
                                    return r.method == "HEAD" && r.path == "/api/v1/models";
                                }));
        QTRY_VERIFY(QFile::exists(platform::historyFilePath()));
    }

    void refreshActionShowsTheNewCatalogue() {
        // Listens on the watcher's connection for the item's XAyatanaNewLabel. The slot ignores
        // the signal's second string.
        QVERIFY(m_watcher.connection().connect(m_watcher.itemService(), m_watcher.itemPath(),
                                               QStringLiteral("org.kde.StatusNotifierItem"),
                                               QStringLiteral("XAyatanaNewLabel"), this,
                                               SLOT(onNewLabel(QString, QString))));
        // The fetch count is taken before the served body changes, so the refresh's fetch is the
        // one that picks up 0.000005. That gives 0.75 × 5 + 2.5 = 6.25, shown as "$6".
        const int requests = fetches();
        m_server.setResponse("/api/v1/models", 200, servedCatalogue("0.000005"));
        const QDBusMessage reply = activateAction(QStringLiteral("refresh"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString expected = expectedLabel(servedCatalogue("0.000005"));
        QCOMPARE(expected, QStringLiteral("✦ GPT-5 $6"));
        QTRY_VERIFY_WITH_TIMEOUT(m_newLabels.contains(expected), 15000);
        QCOMPARE(label(), expected);
        QCOMPARE(fetches(), requests + 1);
    }

    void activateTogglesThePopover() {
        QCOMPARE(shell(QStringLiteral("PopoverVisible")).toBool(), false);
        // Activate with click coordinates (100, 12). The second Activate must hide the popover
        // again, because later slots start by expecting it hidden.
        QCOMPARE(m_watcher.callItem(QStringLiteral("Activate"), {100, 12}).type(),
                 QDBusMessage::ReplyMessage);
        QTRY_COMPARE(shell(QStringLiteral("PopoverVisible")).toBool(), true);
        QCOMPARE(shell(QStringLiteral("PopoverWidth")).toInt(), 420);
        QCOMPARE(shell(QStringLiteral("PopoverHeight")).toInt(), 600);
        m_watcher.callItem(QStringLiteral("Activate"), {100, 12});
        QTRY_COMPARE(shell(QStringLiteral("PopoverVisible")).toBool(), false);
    }

    void exportedMenuRefreshes() {
        QStringList labels;
        int refreshId = -1;
        // Separators become "---" so the whole menu structure compares as one list. refreshId
        // stays -1 if no "Refresh Now" entry exists.
        for (const platform::DBusMenuLayoutItem& entry : menuEntries()) {
            const QString type = entry.properties.value(QStringLiteral("type")).toString();
            const QString text = entry.properties.value(QStringLiteral("label")).toString();
            labels << (type == QLatin1String("separator") ? QStringLiteral("---") : text);
            if (text == QLatin1String("Refresh Now"))
                refreshId = entry.id;
        }
        QCOMPARE(labels, (QStringList{
                             QStringLiteral("Open Lumenrow"),
                             QStringLiteral("About Lumenrow"),
                             QStringLiteral("Preferences…"),
                             QStringLiteral("---"),
                             QStringLiteral("Refresh Now"),
                             QStringLiteral("Check for Updates…"),
                             QStringLiteral("---"),
                             QStringLiteral("Quit Lumenrow"),
                         }));
        const int requests = fetches();
        const QDBusMessage clicked =
            m_watcher.callMenu(QStringLiteral("Event"), {refreshId, QStringLiteral("clicked"),
                                                         QVariant::fromValue(QDBusVariant(0)), 0u});
        QCOMPARE(clicked.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(fetches(), requests + 1, 10000);
    }

    void preferencesAndAboutActions() {
        QCOMPARE(activateAction(QStringLiteral("preferences")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(shell(QStringLiteral("PreferencesVisible")).toBool(), true);
        QCOMPARE(activateAction(QStringLiteral("about")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(shell(QStringLiteral("AboutVisible")).toBool(), true);
        // An unknown action name must come back as a D-Bus error, not a silent reply.
        const QDBusMessage unknown = activateAction(QStringLiteral("self-destruct"));
        QCOMPARE(unknown.type(), QDBusMessage::ErrorMessage);
    }

    // A second launch hands over to the running instance, which toggles its popover; with
    // --open (a bar's click) too, as a click on the item does.
    void secondLaunchTogglesTheFirst_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("plain") << QStringList();
        QTest::newRow("open") << QStringList{QStringLiteral("--open")};
    }

    void secondLaunchTogglesTheFirst() {
        QFETCH(QStringList, extra);
        QCOMPARE(shell(QStringLiteral("PopoverVisible")).toBool(), false);
        // Each second launch toggles the popover: first open, then closed. It therefore ends
        // hidden, as the next data row expects at its start.
        for (const bool visible : {true, false}) {
            QProcess second;
            start(second, extra);
            QVERIFY(second.waitForFinished(20000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QTRY_COMPARE(shell(QStringLiteral("PopoverVisible")).toBool(), visible);
        }
        QCOMPARE(m_app.state(), QProcess::Running);
        QCOMPARE(m_watcher.registeredItems().size(), 1); // no second item appeared
    }

    void quitActionEndsWithStatusZero() {
        const QDBusMessage reply = activateAction(QStringLiteral("quit"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_app.waitForFinished(20000));
        QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app.exitCode(), 0);
        // The reply comes back before the process ends, so the wait and the check on the item
        // follow it.
        QTRY_VERIFY(m_watcher.registeredItems().isEmpty()); // its item went with it
    }

    // Started by a bar's click (--open), the app opens its popover once it runs; started
    // plainly (at login, as in initTestCase) it opens nothing.
    void openAtStartOpensThePopover() {
        QVERIFY(m_watcher.registeredItems().isEmpty());
        // The same QProcess object is reused after the quit test ended it. This slot quits again
        // so cleanupTestCase finds nothing running.
        start(m_app, {QStringLiteral("--open")});
        QVERIFY2(m_app.waitForStarted(10000), qPrintable(m_app.errorString()));
        QVERIFY2(m_watcher.waitForItems(1, 20000), "the app's status item never registered");
        QTRY_COMPARE(shell(QStringLiteral("PopoverVisible")).toBool(), true);
        QCOMPARE(activateAction(QStringLiteral("quit")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_app.waitForFinished(20000));
        QCOMPARE(m_app.exitCode(), 0);
    }

    void cleanupTestCase() {
        // The app is killed only if a failed test left it running.
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }
};

PRICELARK_TEST_MAIN(TestTrayProcess)

#include "tst_trayprocess.moc"
