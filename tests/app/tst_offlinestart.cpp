// The real program started without a network after it once had one: it shows the last good
// catalogue at once, says it is stale, and comes back to live data by itself once the
// catalogue answers again, with no one touching it.

#include "platform/DBusTypes.h"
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

    void quit(QProcess& app) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, QStringLiteral("/app/pricelark/Pricelark"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        call << QStringLiteral("quit") << QVariant::fromValue(QVariantList()) << QVariantMap();
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        QVERIFY(app.waitForFinished(20000));
        QTRY_VERIFY(m_watcher.registeredItems().isEmpty());
    }

    QString label() { return m_watcher.itemProperty(QStringLiteral("XAyatanaLabel")).toString(); }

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
        const auto toolTip = qdbus_cast<platform::SniToolTip>(
            m_watcher.itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>());
        QVERIFY2(toolTip.description.startsWith(QStringLiteral("Last updated ")) &&
                     toolTip.description.contains(QStringLiteral("refused")),
                 qPrintable(toolTip.description));

        // It comes back with new prices; the app tries again a minute after its failure.
        m_server.setResponse("/api/v1/models", 200, catalogue("0.000005")); // $6.25
        QVERIFY(m_server.restart());
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("✦ GPT-5 $6"), 90000);
        QCOMPARE(freshness(), QStringLiteral("live"));
        quit(second);
    }
};

PRICELARK_TEST_MAIN(TestOfflineStart)
#include "tst_offlinestart.moc"
