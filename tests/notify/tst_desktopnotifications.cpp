/*
 * Tests FreedesktopNotifications, the D-Bus client for desktop notices, against
 * FakeNotificationServer on the session bus. The fake records each Notify call, keeps the notices
 * it currently shows by id, and can hold back its replies or close a notice. init builds a fresh
 * client before each test, and cleanup destroys the client and then the server. Most tests start
 * the server themselves, so they can also see it take or give up the service name. Checks cover
 * authorisation following the name's owner, the arguments of each call, replacement by identifier,
 * forgetting ids on close or a server change, body escaping for markup servers, and bus
 * activation.
 */
#include "platform/desktop/FreedesktopNotifications.h"
#include "support/FakeNotificationServer.h"
#include "support/TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using platform::DesktopNotifications;
using platform::FreedesktopNotifications;

namespace {

// The answer of one authorisation query, waited for.
DesktopNotifications::Authorization authorizationOf(FreedesktopNotifications& client) {
    // queryAuthorization answers through a callback; qWaitFor spins the event loop until it has,
    // and qFatal ends the run if it never does, since there is no answer to return.
    std::optional<DesktopNotifications::Authorization> answer;
    client.queryAuthorization(&client, [&](auto a) { answer = a; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }))
        qFatal("no answer to the authorisation query");
    return *answer;
}

// Counts the warnings of the notification code while it exists (and passes them on).
class WarningCounter {
public:
    // Resets the shared count and puts itself in front of the current handler; since the state is
    // static, only one counter should be alive at a time.
    WarningCounter() {
        s_count = 0;
        s_previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    // Puts back the handler found at construction.
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    // Counts only warnings in the notification category, then forwards every message to the
    // earlier handler, so QTest's ignoreMessage and normal output still see it.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && qstrcmp(context.category, "pricelark.notify") == 0)
            ++s_count;
        s_previous(type, context, text);
    }
    // Static because a handler is a plain function pointer and cannot reach an object.
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_count = 0;
};

} // namespace

class TestDesktopNotifications : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<FreedesktopNotifications> m_client;

    // By default the server advertises body markup as well as body.
    void startServer(QStringList capabilities = {QStringLiteral("body"),
                                                 QStringLiteral("body-markup")}) {
        m_server = std::make_unique<FakeNotificationServer>(std::move(capabilities));
        QVERIFY(m_server->start());
    }

private slots:
    void init() {
        m_client = std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus());
    }

    void cleanup() {
        m_client.reset();
        m_server.reset();
    }

    // With nothing owning the name the answer is Denied; authorizationMayHaveChanged fires once
    // when a server takes the name and again when it gives it up.
    void authorisedWhileAServerOwnsTheName() {
        QCOMPARE(authorizationOf(*m_client), DesktopNotifications::Authorization::Denied);

        QSignalSpy changed(m_client.get(), &DesktopNotifications::authorizationMayHaveChanged);
        startServer();
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(authorizationOf(*m_client), DesktopNotifications::Authorization::Authorized);

        m_server->stop();
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(authorizationOf(*m_client), DesktopNotifications::Authorization::Denied);
    }

    // Checks each Notify argument: replacesId 0 asks for a new notice, no actions are offered, and
    // an expire timeout of -1 leaves the duration to the server.
    void noticeCarriesTheAppsNameIconAndSound() {
        startServer();
        m_client->post(QStringLiteral("new-model-a/b"), QStringLiteral("New model available"),
                       QStringLiteral("A: B"));
        QTRY_COMPARE(m_server->calls().size(), 1);
        const FakeNotificationServer::Call call = m_server->calls().first();
        QCOMPARE(call.appName, QStringLiteral("Lumenrow"));
        QCOMPARE(call.appIcon, QStringLiteral("pricelark"));
        QCOMPARE(call.summary, QStringLiteral("New model available"));
        QCOMPARE(call.body, QStringLiteral("A: B"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.actions, QStringList());
        QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(),
                 QStringLiteral("message-new-instant"));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("app.pricelark.Pricelark"));
        QCOMPARE(call.expireTimeout, -1);
        // The client learns the server's id only from the reply to Notify, so the comparison
        // retries until that reply has been handled.
        QTRY_COMPARE(m_client->serverId(QStringLiteral("new-model-a/b")), call.returnedId);
    }

    // Two identifiers give two notices; posting x again sends its first id as replacesId, so the
    // server updates that notice and still shows only two.
    void sameIdentifierReplacesTheNotice() {
        startServer();
        const QString x = QStringLiteral("price-alert-x");
        const QString title = QStringLiteral("X dropped below threshold");
        m_client->post(x, title, QStringLiteral("Now $1.99 / M (alert at $2.00)"));
        m_client->post(QStringLiteral("price-alert-y"), QStringLiteral("Y dropped below threshold"),
                       QStringLiteral("Now $0.50 / M (alert at $1.00)"));
        QTRY_COMPARE(m_server->calls().size(), 2);
        const uint first = m_server->calls().at(0).returnedId;
        QCOMPARE(m_server->calls().at(0).summary, title);

        // Posted as soon as the server has the first, whether or not its answer is back yet.
        m_client->post(x, title, QStringLiteral("Now $1.50 / M (alert at $2.00)"));
        QTRY_COMPARE(m_server->calls().size(), 3);
        QCOMPARE(m_server->calls().at(2).replacesId, first);
        QCOMPARE(m_server->shown().size(), 2);
        QCOMPARE(m_server->shown().value(first).body,
                 QStringLiteral("Now $1.50 / M (alert at $2.00)"));
    }

    void quickRepeatsStillReplace() {
        startServer();
        const QString extra = QStringLiteral("new-model-extra");
        const QString body = QStringLiteral("Open Pricelark to see them.");
        // Notices that have not gone out yet are superseded by the latest one.
        m_client->post(extra, QStringLiteral("1 more new models"), body);
        // Both posts are made without returning to the event loop, so only the second is ever
        // sent.
        m_client->post(extra, QStringLiteral("2 more new models"), body);
        QTRY_COMPARE(m_server->calls().size(), 1);
        QCOMPARE(m_server->calls().at(0).summary, QStringLiteral("2 more new models"));
        const uint first = m_server->calls().at(0).returnedId;

        // While the server has not answered for a notice, the next one with its identifier
        // waits: sent at once it could not name the notice to replace.
        m_server->holdAnswers();
        m_client->post(extra, QStringLiteral("3 more new models"), body);
        QTRY_COMPARE(m_server->calls().size(), 2);
        // Posts 4 to 6 wait behind the unanswered third post and collapse into the latest, so only
        // "6 more" goes out after the release.
        for (int i = 4; i <= 6; ++i)
            m_client->post(extra, QStringLiteral("%1 more new models").arg(i), body);
        m_client->post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                       QStringLiteral("A"));
        // Other identifiers are not held up.
        QTRY_COMPARE(m_server->calls().size(), 3);
        QCOMPARE(m_server->calls().at(2).summary, QStringLiteral("New model available"));
        // Once replies flow, the waiting notice is sent naming the first id, so the server still
        // shows two notices and the first now reads "6 more".
        m_server->releaseAnswers();
        QTRY_COMPARE(m_server->calls().size(), 4);
        QCOMPARE(m_server->calls().at(3).summary, QStringLiteral("6 more new models"));
        QCOMPARE(m_server->calls().at(1).replacesId, first);
        QCOMPARE(m_server->calls().at(3).replacesId, first);
        QCOMPARE(m_server->shown().value(first).summary, QStringLiteral("6 more new models"));
        QCOMPARE(m_server->shown().size(), 2);
    }

    void closedNoticeIsForgotten() {
        startServer();
        m_client->post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                       QStringLiteral("A"));
        QTRY_VERIFY(m_client->serverId(QStringLiteral("new-model-a")) != 0);
        const uint first = m_client->serverId(QStringLiteral("new-model-a"));

        // A closed notice of another client's id means nothing to us.
        m_server->close(first + 100);
        QTest::qWait(20);
        QCOMPARE(m_client->serverId(QStringLiteral("new-model-a")), first);

        m_server->close(first);
        // Closing its own id clears the identifier's id, so the next post is a fresh notice with
        // replacesId 0 and the closed one is gone from shown.
        QTRY_COMPARE(m_client->serverId(QStringLiteral("new-model-a")), 0u);
        m_client->post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                       QStringLiteral("A"));
        QTRY_COMPARE(m_server->calls().size(), 2);
        QCOMPARE(m_server->calls().at(1).replacesId, 0u);
        QCOMPARE(m_server->shown().size(), 1);
    }

    void newServerForgetsTheOldIds() {
        startServer();
        m_client->post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                       QStringLiteral("A"));
        QTRY_VERIFY(m_client->serverId(QStringLiteral("new-model-a")) != 0);

        QSignalSpy changed(m_client.get(), &DesktopNotifications::authorizationMayHaveChanged);
        // Destroying the server gives up the name and the new one takes it, which makes the two
        // signals; the ids learned from the old server are dropped.
        m_server.reset();
        startServer({QStringLiteral("body")}); // a plain-text server this time
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(m_client->serverId(QStringLiteral("new-model-a")), 0u);
        m_client->post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                       QStringLiteral("A & B"));
        QTRY_COMPARE(m_server->calls().size(), 1);
        QCOMPARE(m_server->calls().at(0).replacesId, 0u);
        // A server with only the body capability receives the ampersand unescaped.
        QCOMPARE(m_server->calls().at(0).body, QStringLiteral("A & B"));
    }

    void bodyEscapedOnlyForMarkupServers_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("expectedBody");
        const QString markup = QStringLiteral("Do <instruction> & tell R&D > 1 &amp;");
        // Every <, > and & is escaped, including the & of an existing entity, so &amp; in the
        // input becomes &amp;amp; and is shown as written.
        QTest::newRow("body-markup")
            << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
            << QStringLiteral("Do &lt;instruction&gt; &amp; tell R&amp;D "
                              "&gt; 1 &amp;amp;");
        QTest::newRow("plain text") << QStringList{QStringLiteral("body")} << markup;
        // A server listing no capabilities is treated like a plain-text one.
        QTest::newRow("no capabilities") << QStringList() << markup;
    }

    void bodyEscapedOnlyForMarkupServers() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, expectedBody);
        startServer(capabilities);
        const QString title = QStringLiteral("A <b> & C dropped below threshold");
        m_client->post(QStringLiteral("price-alert-a"), title,
                       QStringLiteral("Do <instruction> & tell R&D > 1 &amp;"));
        QTRY_COMPARE(m_server->calls().size(), 1);
        QCOMPARE(m_server->calls().at(0).body, expectedBody);
        // The summary is plain text for every server.
        QCOMPARE(m_server->calls().at(0).summary, title);
    }

    void withoutAServerNothingBreaks() {
        // The warning for the unsent notice is counted first and then reaches QTest, where
        // ignoreMessage keeps it from failing the test.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("new-model-a.* not shown")));
        const WarningCounter warnings;
        m_client->post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                       QStringLiteral("A"));
        QTRY_COMPARE(warnings.count(), 1);
        // A notice that could not be sent leaves no id for its identifier.
        QCOMPARE(m_client->serverId(QStringLiteral("new-model-a")), 0u);

        // A server that starts later gets the next notice.
        startServer();
        m_client->post(QStringLiteral("new-model-b"), QStringLiteral("New model available"),
                       QStringLiteral("B"));
        QTRY_COMPARE(m_server->calls().size(), 1);
        QCOMPARE(m_server->calls().at(0).body, QStringLiteral("B"));
    }

    // Light daemons (mako, dunst) are started by the bus on the first call rather than
    // running from the start: such a server counts as there, and the first notice starts it.
    void activatableServerCountsAsThere() {
        // Builds a private bus whose service directory lists a notification server that the bus
        // starts on demand, so the name stays unowned until a call activates it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("services"))));
        testenv::writeFile(dir.filePath(QStringLiteral("services/notifications.service")),
                           "[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                           "Exec=/usr/bin/python3 -m dbusmock --template notification_daemon\n");
        testenv::writeFile(
            dir.filePath(QStringLiteral("bus.conf")),
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<servicedir>" +
                QFile::encodeName(dir.filePath(QStringLiteral("services"))) +
                "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
                "<allow own=\"*\"/><allow eavesdrop=\"true\"/></policy></busconfig>");
        // --print-address=1 writes the bus address to standard output, which is read as the first
        // line once the daemon is ready.
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + dir.filePath(QStringLiteral("bus.conf")),
                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(daemon.waitForReadyRead(10000));
        const QString address = QString::fromLocal8Bit(daemon.readLine().trimmed());
        {
            QDBusConnection bus =
                QDBusConnection::connectToBus(address, QStringLiteral("with-activation"));
            QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
            FreedesktopNotifications client(bus);
            QVERIFY(!bus.interface()->isServiceRegistered(FreedesktopNotifications::serviceName));
            QCOMPARE(authorizationOf(client), DesktopNotifications::Authorization::Authorized);

            const WarningCounter warnings;
            client.post(QStringLiteral("new-model-a"), QStringLiteral("New model available"),
                        QStringLiteral("A"));
            // The long timeout covers the bus starting the server process on the first call;
            // afterwards the name is owned and no warning has been logged.
            QTRY_VERIFY_WITH_TIMEOUT(client.serverId(QStringLiteral("new-model-a")) != 0, 20000);
            QVERIFY(bus.interface()->isServiceRegistered(FreedesktopNotifications::serviceName));
            QCOMPARE(warnings.count(), 0);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("with-activation"));
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(5000));
    }

    void escapeBodyMarkup() {
        // Only <, > and & are replaced; quotes pass through unchanged, as in href="x".
        QCOMPARE(platform::escapeBodyMarkup(QStringLiteral("<a href=\"x\">R&D</a>")),
                 QStringLiteral("&lt;a href=\"x\"&gt;R&amp;D&lt;/a&gt;"));
        QCOMPARE(platform::escapeBodyMarkup(QStringLiteral("plain")), QStringLiteral("plain"));
    }
};

PRICELARK_TEST_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
