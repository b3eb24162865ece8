#include "config/ConfigStore.h"
#include "support/CatalogueBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QStringList modelKeys() {
    return QStringLiteral("blendedPrice context created description extraPrices id inputPrice "
                          "isNew name otherCharges outputPrice provider score speed tags tier "
                          "tiers timeWindows usageRank usageTrend7d variablePrice")
        .split(QLatin1Char(' '));
}

QJsonValue json(const QByteArray& text) {
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

} // namespace

// The one-shot mode, through the real program.
class TestPrintMode : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    LoopbackServer m_server;

    // The process runs with its own empty XDG directories and no display. The loopback server
    // lives on this thread, so wait with the event loop running, not waitForFinished().
    Run run(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PRICELARK_BINARY), args);
        Run result;
        if (!process.waitForStarted())
            return result;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 20000); }();
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // --print --json with `config` and the 2026-08-19 catalogue served by the loopback server.
    Run runJsonServed(const RemoteConfig& config) {
        m_server.setResponse("/config.json", 200, encodeRemoteConfig(config));
        m_server.setResponse("/api/v1/models", 200,
                             testenv::fixture(QStringLiteral("2026-08-19.json")));
        return run({QStringLiteral("--print"), QStringLiteral("--json"),
                    QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                    QStringLiteral("--config-url"), m_server.url("/config.json").toString()});
    }

    // A config address nobody answers, so the cached or built-in document is used.
    QString deadConfig() const { return QStringLiteral("http://127.0.0.1:1/config.json"); }

    QStringList configFiles() const {
        QDir dir(m_home.filePath(QStringLiteral("config")));
        return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void init() {
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    void jsonWithRealCatalogue() {
        const Run r = run(
            {QStringLiteral("--print"), QStringLiteral("--json"), QStringLiteral("--catalogue-url"),
             QUrl::fromLocalFile(testenv::fixturePath(QStringLiteral("2026-08-19.json")))
                 .toString(),
             QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("label")).toString(), QStringLiteral("✦ GPT-5 $3"));
        const QJsonArray models = root.value(QStringLiteral("models")).toArray();
        QCOMPARE(models.size(), 15);
        QStringList keys = models.first().toObject().keys();
        keys.sort();
        QCOMPARE(keys, modelKeys());
        QCOMPARE(models.first().toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("anthropic/claude-opus-4.1"));
        QVERIFY(root.value(QStringLiteral("newModels")).isArray());
        QVERIFY2(configFiles().isEmpty(), qPrintable(configFiles().join(QLatin1Char(' '))));
        QVERIFY(!QDir(m_home.filePath(QStringLiteral("data"))).exists());
    }

    // Each printed model carries its extra prices, tiers and time windows; a variable price is
    // printed as null prices. The curated list comes from a configuration served here.
    void jsonCarriesThePriceDetails_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("expected"); // keys of the model object
        QTest::newRow("cache prices and a tier")
            << "anthropic/claude-sonnet-4.5"
            << QByteArray(R"({"variablePrice":false,"inputPrice":3,"outputPrice":15,
                "blendedPrice":6,"otherCharges":false,"extraPrices":{"cacheRead":0.3,
                "cacheWrite":3.75,"cacheWrite1h":6,"reasoning":null,"request":null,"image":null,
                "webSearch":0.01},"tiers":[{"minPromptTokens":200000,"inputPrice":6,
                "outputPrice":22.5,"cacheRead":0.6}],"timeWindows":[]})");
        QTest::newRow("variable price")
            << "openrouter/auto"
            << QByteArray(R"({"variablePrice":true,"inputPrice":null,"outputPrice":null,
                "blendedPrice":null,"tiers":[],"timeWindows":[]})");
        QTest::newRow("exact decimal")
            << "qwen/qwen3.8-27b" << QByteArray(R"({"inputPrice":0.45,"outputPrice":3.2})");
    }

    void jsonCarriesThePriceDetails() {
        QFETCH(QString, id);
        QFETCH(QByteArray, expected);
        RemoteConfig config = RemoteConfig::builtIn();
        QList<CuratedModel> curated;
        for (const char* curatedId :
             {"anthropic/claude-sonnet-4.5", "openrouter/auto", "qwen/qwen3.8-27b"}) {
            CuratedModel entry = config.curatedModels.first();
            entry.id = QString::fromLatin1(curatedId);
            curated.append(entry);
        }
        config.curatedModels = curated;
        const Run r = runJsonServed(config);
        QCOMPARE(r.exitCode, 0);
        const QJsonArray models =
            QJsonDocument::fromJson(r.out).object().value(QStringLiteral("models")).toArray();
        QCOMPARE(models.size(), curated.size());
        QJsonObject printed;
        for (const QJsonValue& m : models)
            if (m.toObject().value(QStringLiteral("id")).toString() == id)
                printed = m.toObject();
        QStringList keys = printed.keys();
        keys.sort();
        QCOMPARE(keys, modelKeys());
        const QJsonObject want = json(expected).toObject();
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(printed.value(it.key()) == *it, qPrintable(it.key()));
    }

    void textListsLabelAndModels() {
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                           testenv::fixturePath(QStringLiteral("2026-08-19.json")),
                           QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.first(), QByteArray("✦ GPT-5 $3"));
        QVERIFY(lines.at(1).contains("Claude Opus 4.1"));
        QVERIFY(lines.at(1).contains("$30.00"));
    }

    // A fetched configuration is used, and nothing of it is cached.
    void fetchedConfigurationIsUsedButNotStored() {
        RemoteConfig config = RemoteConfig::builtIn();
        config.curatedModels = {config.curatedModels.at(3)}; // openai/gpt-5 only
        const Run r = runJsonServed(config);
        QCOMPARE(r.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("models")).toArray().size(), 1);
        QVERIFY(configFiles().isEmpty());
    }

    void cachedConfigurationWhenTheFetchFails() {
        RemoteConfig config = RemoteConfig::builtIn();
        config.curatedModels.resize(2);
        {
            QSettings settings(m_home.filePath(QStringLiteral("config/Pricelark/Pricelark.conf")),
                               QSettings::IniFormat);
            settings.setValue(ConfigStore::cachedKey, encodeRemoteConfig(config));
            settings.setValue(QStringLiteral("titleStyle"), QStringLiteral("name"));
        }
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--json"),
                           QStringLiteral("--catalogue-url"),
                           testenv::fixturePath(QStringLiteral("2026-08-19.json")),
                           QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("models")).toArray().size(), 2);
        QCOMPARE(root.value(QStringLiteral("label")).toString(),
                 QStringLiteral("✦ Claude Opus 4.1"));
    }

    void badCatalogues_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("HTML page") << QByteArray("<html><body>Bad gateway</body></html>") << 200;
        QTest::newRow("error object") << QByteArray(R"({"error":{"message":"x"}})") << 500;
        QTest::newRow("prompt as number")
            << QByteArray(R"({"data":[{"id":"a","name":"b","pricing":{"prompt":1}}]})") << 200;
        QTest::newRow("truncated")
            << testenv::fixture(QStringLiteral("2025-05-23.json")).left(5000) << 200;
        QTest::newRow("empty") << QByteArray() << 200;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{[", 5) << 200;
    }

    void badCatalogues() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_server.setResponse("/bad", status, body);
        const Run r =
            run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                 m_server.url("/bad").toString(), QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.startsWith("pricelark: cannot load the catalogue from "), r.err.constData());
    }

    // The body decides, whatever the status; when it does not decode, a status outside 2xx
    // leads the reason, so that a busy or missing server does not read as a broken document.
    void answersByStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("reason"); // empty: the list is printed
        const QByteArray catalogue = testenv::fixture(QStringLiteral("2026-08-19.json"));
        const QByteArray page = "<html><body>Bad request</body></html>";
        QTest::newRow("400 with a catalogue") << 400 << catalogue << QByteArray();
        QTest::newRow("503 with a catalogue") << 503 << catalogue << QByteArray();
        QTest::newRow("400 with an HTML page")
            << 400 << page
            << QByteArray("HTTP 400: The catalogue is not valid JSON at offset 1: illegal value.");
        QTest::newRow("404 with a text")
            << 404 << QByteArray("Not Found")
            << QByteArray("HTTP 404: The catalogue is not valid JSON at offset 1: illegal value.");
        QTest::newRow("429 with a JSON error")
            << 429 << QByteArray(R"({"error":{"code":429}})")
            << QByteArray("HTTP 429: The catalogue is invalid: data: expected an array.");
        QTest::newRow("200 with an HTML page")
            << 200 << page
            << QByteArray("The catalogue is not valid JSON at offset 1: illegal value.");
    }

    void answersByStatus() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, reason);
        m_server.setResponse("/api/v1/models", status, body);
        const QString url = m_server.url("/api/v1/models").toString();
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"), url,
                           QStringLiteral("--config-url"), deadConfig()});
        if (reason.isEmpty()) {
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(r.err.isEmpty(), r.err.constData());
            QCOMPARE(r.out.split('\n').first(), QByteArray("✦ GPT-5 $3"));
            QVERIFY(r.out.contains("Claude Opus 4.1"));
        } else {
            QCOMPARE(r.exitCode, 1);
            QVERIFY(r.out.isEmpty());
            QCOMPARE(r.err, "pricelark: cannot load the catalogue from " + url.toUtf8() + ": " +
                                reason + '\n');
        }
    }

    void unreachableCatalogue() {
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                           QStringLiteral("http://127.0.0.1:1/api/v1/models"),
                           QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err.count('\n'), 1);
    }

    void usageErrors() {
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--nonsense")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("Unknown option 'nonsense'"));
        QVERIFY(r.err.contains("Usage: pricelark"));
    }
};

PRICELARK_TEST_MAIN(TestPrintMode)
#include "tst_printmode.moc"
