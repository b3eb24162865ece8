// The real program started without a network after it once had one: it shows the last good
// catalogue at once, says it is stale, and comes back to live data by itself once the
// catalogue answers again, with no one touching it.

#include "platform/panel/DBusTypes.h"
#include "support/CatalogueBuilder.h"
#include "support/FakeWatcher.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QtTest>

namespace {

const QString appService = QStringLiteral("app.pricelark.Pricelark");

// GPT-5 is the built-in configuration's top scorer: its price is the label's.
QByteArray catalogue(const char* gpt5Prompt) {
    return CatalogueBuilder()
        .add(QStringLiteral("openai/gpt-5"), QStringLiteral("OpenAI: GPT-5"), 1.7e9,
             QString::fromLatin1(gpt5Prompt), QStringLiteral("0.00001"))
        .json();
}

} // namespace

class TestOfflineStart : public QObject {
    Q_OBJECT

    LoopbackServer m_server;
    testenv::FakeWatcher m_watcher;

    void start(QProcess& app) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(PRICELARK_BINARY),
                  {QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                   QStringLiteral("--config-url"), m_server.url("/config.json").toString()});
        QVERIFY(app.waitForStarted(10000));
        QVERIFY2(m_watcher.waitForItems(1, 20000), "the app's status item never registered");
    }

    // One of the menu's actions, as a script would ask for it.
    void activateAction(const QString& action) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, QStringLiteral("/app/pricelark/Pricelark"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        call << action << QVariant::fromValue(QVariantList()) << QVariantMap();
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    void quit(QProcess& app) {
        activateAction(QStringLiteral("quit"));
        QVERIFY(app.waitForFinished(20000));
        QTRY_VERIFY(m_watcher.registeredItems().isEmpty());
    }

    QString label() { return m_watcher.itemProperty(QStringLiteral("XAyatanaLabel")).toString(); }

    QString toolTipDescription() {
        return qdbus_cast<platform::SniToolTip>(
                   m_watcher.itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>())
            .description;
    }

    QString freshness() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, QStringLiteral("/app/pricelark/Pricelark/Shell"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("app.pricelark.Pricelark.Shell") << QStringLiteral("Freshness");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

private slots:
    void initTestCase() {
        platform::registerDBusTypes();
        m_server.setResponse("/config.json", 404, "{}");
        QVERIFY(m_watcher.start());
    }

    void comesBackByItself() {
        m_server.setResponse("/api/v1/models", 200, catalogue("0.00000125")); // $3.44
        QProcess first;
        start(first);
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("✦ GPT-5 $3"), 20000);
        QCOMPARE(freshness(), QStringLiteral("live"));
        quit(first);

        // The catalogue's server is down: the cached data is on show within seconds, stale.
        m_server.stop();
        QProcess second;
        start(second);
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("✦ GPT-5 $3"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(freshness(), QStringLiteral("stale"), 20000);
        // The tool tip says how old the data is and why it is not newer.
        const QString toolTip = toolTipDescription();
        QVERIFY2(toolTip.startsWith(QStringLiteral("Last updated ")) &&
                     toolTip.contains(QStringLiteral("refused")),
                 qPrintable(toolTip));

        // It comes back with new prices; the app tries again a minute after its failure.
        m_server.setResponse("/api/v1/models", 200, catalogue("0.000005")); // $6.25
        QVERIFY(m_server.restart());
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("✦ GPT-5 $6"), 90000);
        QCOMPARE(freshness(), QStringLiteral("live"));
        quit(second);
    }

    // The catalogue answers, but with no models: no catalogue to show or to keep. The running
    // app keeps its lists and says why the data is stale; started again without a network, it
    // still has the last good catalogue.
    void emptyAnswerKeepsTheLastCatalogue() {
        m_server.setResponse("/api/v1/models", 200, catalogue("0.00000125")); // $3.44
        QProcess first;
        start(first);
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("✦ GPT-5 $3"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(freshness(), QStringLiteral("live"), 20000);

        m_server.setResponse("/api/v1/models", 200, R"({"data":[]})");
        const int before = m_server.requestCount("/api/v1/models");
        activateAction(QStringLiteral("refresh"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/api/v1/models"), before + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(freshness(), QStringLiteral("stale"), 10000);
        QCOMPARE(label(), QStringLiteral("✦ GPT-5 $3"));
        QTRY_VERIFY2(
            toolTipDescription().contains(QStringLiteral("The catalogue answered with no models.")),
            qPrintable(toolTipDescription()));
        quit(first);

        m_server.stop();
        QProcess second;
        start(second);
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("✦ GPT-5 $3"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(freshness(), QStringLiteral("stale"), 20000);
        quit(second);
        QVERIFY(m_server.restart());
    }
};

PRICELARK_TEST_MAIN(TestOfflineStart)
#include "tst_offlinestart.moc"
