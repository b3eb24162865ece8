// The watching mode, end to end: the real program watching for a waybar module on this test's
// private session bus, first on its own, then following the real tray app as it starts,
// refreshes and quits; and its end when whoever reads its output goes away.

#include "catalogue/store/CatalogueCache.h"
#include "platform/panel/DBusTypes.h"
#include "support/CatalogueBuilder.h"
#include "support/FakeWatcher.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString appService = QStringLiteral("app.pricelark.Pricelark");
const QString appPath = QStringLiteral("/app/pricelark/Pricelark");

// A catalogue whose GPT-5 (the built-in configuration's top scorer) has the given prompt price
// per token and $10 per million output tokens: 0.00000125 reads "$3", 0.000005 "$6",
// 0.000009 "$9", 0.000013 "$12".
QByteArray catalogue(const char* gpt5Prompt) {
    return CatalogueBuilder()
        .add(QStringLiteral("openai/gpt-5"), QStringLiteral("OpenAI: GPT-5"), 1.7e9,
             QString::fromLatin1(gpt5Prompt), QStringLiteral("0.00001"))
        .json();
}

QString text(const QJsonObject& line) {
    return line.value(QStringLiteral("text")).toString();
}

} // namespace

class TestWatchMode : public QObject {
    Q_OBJECT

    LoopbackServer m_server;
    testenv::FakeWatcher m_panel;
    QProcess m_tray;
    QProcess m_watch;
    QList<QJsonObject> m_lines; // what the watching process printed, one object a line
    // The watching process keeps its own cache folder, so that what it shows on its own is
    // told apart from what the tray fetched.
    QTemporaryDir m_watchCache;

    QProcessEnvironment watchEnvironment(const QString& cacheHome) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // Its own addresses, which the tray never asks: a request there was the watcher's.
    QStringList watchArguments() const {
        return {QStringLiteral("--print"),         QStringLiteral("--watch"),
                QStringLiteral("--format"),        QStringLiteral("waybar"),
                QStringLiteral("--catalogue-url"), m_server.url("/watcher/models").toString(),
                QStringLiteral("--config-url"),    m_server.url("/watcher/config.json").toString()};
    }

    CatalogueCache watchersCache() const {
        return CatalogueCache(m_watchCache.filePath(QStringLiteral("Pricelark/catalogue.json")));
    }

    void startWatching(QProcess& process, const QString& cacheHome) {
        process.setProcessEnvironment(watchEnvironment(cacheHome));
        process.start(QStringLiteral(PRICELARK_BINARY), watchArguments());
    }

    void readLines() {
        while (m_watch.canReadLine()) {
            const QByteArray line = m_watch.readLine();
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError)
                qWarning() << "Not a JSON line:" << line;
            m_lines.append(document.object());
        }
    }

    QString lastText() const { return m_lines.isEmpty() ? QString() : text(m_lines.last()); }

    int trayFetches() const { return m_server.requestCount("/api/v1/models"); }

    QDBusMessage activateAction(const QString& action) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, appPath, QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("ActivateAction"));
        call << action << QVariant::fromValue(QVariantList()) << QVariantMap();
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    // Serves `body` to the tray and has it refresh; returns once the tray has asked for it.
    void trayRefreshes(const QByteArray& body) {
        m_server.setResponse("/api/v1/models", 200, body);
        const int before = trayFetches();
        QCOMPARE(activateAction(QStringLiteral("refresh")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(trayFetches(), before + 1, 10000);
    }

private slots:
    void initTestCase() {
        platform::registerDBusTypes();
        QVERIFY(m_watchCache.isValid());
        m_server.setResponse("/api/v1/models", 200, catalogue("0.00000125"));
        m_server.setResponse("/config.json", 404, "{}");
        m_server.setResponse("/watcher/models", 200, catalogue("0.000013"));
        m_server.setResponse("/watcher/config.json", 404, "{}");
        QVERIFY(m_panel.start());
        connect(&m_watch, &QProcess::readyReadStandardOutput, this, &TestWatchMode::readLines);
        startWatching(m_watch, m_watchCache.path());
        QVERIFY2(m_watch.waitForStarted(10000), qPrintable(m_watch.errorString()));
    }

    void fetchesByItselfWithoutATray() {
        QTRY_COMPARE_WITH_TIMEOUT(lastText(), QStringLiteral("✦ GPT-5 $12"), 15000);
        QCOMPARE(m_lines.last().value(QStringLiteral("class")).toString(), QStringLiteral("live"));
        QVERIFY(m_lines.last()
                    .value(QStringLiteral("tooltip"))
                    .toString()
                    .contains(QLatin1String("GPT-5")));
        QCOMPARE(m_server.requestCount("/watcher/models"), 1);
        // What it fetched is kept, with its address, for the next caller.
        QTRY_VERIFY(watchersCache().loadFor(m_server.url("/watcher/models")));
        QCOMPARE(watchersCache().load()->body, catalogue("0.000013"));
    }

    void followsATrayThatStarts() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_tray.setProcessEnvironment(env);
        m_tray.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tray.start(QStringLiteral(PRICELARK_BINARY),
                     {QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                      QStringLiteral("--config-url"), m_server.url("/config.json").toString()});
        QVERIFY2(m_tray.waitForStarted(10000), qPrintable(m_tray.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(lastText(), QStringLiteral("✦ GPT-5 $3"), 20000);
        QCOMPARE(m_lines.last().value(QStringLiteral("class")).toString(), QStringLiteral("live"));
        QCOMPARE(m_server.requestCount("/watcher/models"), 1);
    }

    // A refresh that changes the label gives one line; one that changes nothing gives none.
    void followsTheTraysRefreshesLineByLine() {
        const qsizetype before = m_lines.size();
        trayRefreshes(catalogue("0.000005"));
        QTRY_COMPARE_WITH_TIMEOUT(lastText(), QStringLiteral("✦ GPT-5 $6"), 10000);
        trayRefreshes(catalogue("0.000005"));
        trayRefreshes(catalogue("0.000009"));
        QTRY_COMPARE_WITH_TIMEOUT(lastText(), QStringLiteral("✦ GPT-5 $9"), 10000);
        QCOMPARE(m_lines.size(), before + 2);
        QCOMPARE(text(m_lines.at(before)), QStringLiteral("✦ GPT-5 $6"));
        // Following the tray, it fetched nothing of its own.
        QCOMPARE(m_server.requestCount("/watcher/models"), 1);
        QCOMPARE(m_server.requestCount("/watcher/config.json"), 1);
    }

    // In every format a line tells news: a refresh that brings the same label, freshness and
    // error prints nothing, though its fetch time (which the json line carries) is new.
    void jsonFollowsOnlyNews() {
        const QTemporaryDir cacheHome;
        QProcess json;
        json.setProcessEnvironment(watchEnvironment(cacheHome.path()));
        json.start(QStringLiteral(PRICELARK_BINARY),
                   {QStringLiteral("--print"), QStringLiteral("--watch"),
                    QStringLiteral("--format"), QStringLiteral("json"),
                    QStringLiteral("--catalogue-url"), m_server.url("/json/models").toString(),
                    QStringLiteral("--config-url"), m_server.url("/json/config.json").toString()});
        QVERIFY2(json.waitForStarted(10000), qPrintable(json.errorString()));
        QList<QJsonObject> lines;
        const auto read = [&] {
            while (json.canReadLine())
                lines.append(QJsonDocument::fromJson(json.readLine()).object());
            return lines.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(read(), 1, 10000);
        QCOMPARE(lines.first().value(QStringLiteral("label")).toString(),
                 QStringLiteral("✦ GPT-5 $9"));
        const QString firstFetch = lines.first().value(QStringLiteral("fetchedAt")).toString();

        // The same catalogue again, a second later at least, so that the time a line would
        // carry is another; then a new price.
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > second);
        trayRefreshes(catalogue("0.000009"));
        trayRefreshes(catalogue("0.000005"));
        QTRY_COMPARE_WITH_TIMEOUT(read(), 2, 10000);
        QCOMPARE(lines.last().value(QStringLiteral("label")).toString(),
                 QStringLiteral("✦ GPT-5 $6"));
        QVERIFY(lines.last().value(QStringLiteral("fetchedAt")).toString() > firstFetch);
        QCOMPARE(m_server.requestCount("/json/models"), 0);
        json.kill();
        json.waitForFinished(5000);
    }

    void fetchesByItselfWhenTheTrayQuits() {
        // Its own catalogue in the cache, from longer ago than the minute in which a cached
        // catalogue stands for a fetch: on its own again, it fetches.
        const auto cached = watchersCache().load();
        QVERIFY(cached);
        QVERIFY(
            watchersCache().store(cached->body, cached->fetchedAt.addSecs(-600), cached->address));
        QCOMPARE(activateAction(QStringLiteral("quit")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.state(), QProcess::NotRunning, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(lastText(), QStringLiteral("✦ GPT-5 $12"), 15000);
        QCOMPARE(m_server.requestCount("/watcher/models"), 2);
        QCOMPARE(m_watch.state(), QProcess::Running);
        QCOMPARE(m_watch.readAllStandardError(), QByteArray());
    }

    // Whoever reads the output goes away: before the first line, or while there is nothing new
    // to print. Either way the process ends at once, quietly, with status 0.
    void endsQuietlyWhenItsReaderGoesAway_data() {
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("before the first line") << false;
        QTest::newRow("while idle") << true;
    }

    void endsQuietlyWhenItsReaderGoesAway() {
        QFETCH(bool, readFirst);
        int ends[2];
        QCOMPARE(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        QProcess watch;
        const int writeEnd = ends[1];
        watch.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        const int fetched = m_server.requestCount("/watcher/models");
        // A cache of its own, so that it fetches rather than answer from a recent one.
        const QTemporaryDir cacheHome;
        startWatching(watch, cacheHome.path());
        const bool started = watch.waitForStarted(10000);
        ::close(ends[1]);
        if (readFirst) {
            // The line of its own fetch: after it, nothing changes for a refresh interval.
            QByteArray read;
            const auto readAvailable = [&] {
                char buffer[4096];
                for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
                    read.append(buffer, n);
                return read;
            };
            QTRY_VERIFY_WITH_TIMEOUT(readAvailable().contains("$12"), 15000);
            QCOMPARE(m_server.requestCount("/watcher/models"), fetched + 1);
        }
        ::close(ends[0]);
        QVERIFY2(started, qPrintable(watch.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(watch.state(), QProcess::NotRunning, 10000);
        QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.exitCode(), 0);
        QCOMPARE(watch.readAllStandardError(), QByteArray());
    }

    void cleanupTestCase() {
        for (QProcess* process : {&m_watch, &m_tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
};

PRICELARK_TEST_MAIN(TestWatchMode)
#include "tst_watchmode.moc"
