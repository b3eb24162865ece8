// The one-shot print mode is what scripts and status bars call, so every way a catalogue can be
// bad must end the same way: exit status 1, nothing on stdout and exactly one line on stderr,
// never a crash. Run through the real program over file:// and loopback addresses.

#include "support/FaultProcess.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every document the catalogue fuzz target keeps as a rejection case.
QString rejectionCorpus() {
    // The fixtures directory macro and the relative step up to the fuzz corpus are joined as
    // adjacent string literals at compile time, so the corpus is found from the build's fixture
    // location rather than from the working directory.
    return QStringLiteral(PRICELARK_FIXTURES_DIR "/../../fuzz/corpus/catalogue");
}

} // namespace

// Each test runs the built binary through runProgram, passing m_home's path every time, and judges
// only its exit status, stdout and stderr.
class TestFaultsPrint : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Holds the documents that file() writes. QTemporaryDir removes it with its contents when the
    // test object is destroyed.
    QTemporaryDir m_files;
    LoopbackServer m_server;

    // Nobody answers there: the configuration falls back to the built-in one.
    QString deadConfig() const { return QStringLiteral("http://127.0.0.1:1/config.json"); }

    // Always asks for --print --json with both URLs. An empty configUrl becomes deadConfig(), so
    // the configuration fetch cannot succeed unless a test passes its own URL.
    ProgramRun print(const QString& catalogueUrl, const QString& configUrl = {}) {
        return runProgram(QStringLiteral(PRICELARK_BINARY),
                          {QStringLiteral("--print"), QStringLiteral("--json"),
                           QStringLiteral("--catalogue-url"), catalogueUrl,
                           QStringLiteral("--config-url"),
                           configUrl.isEmpty() ? deadConfig() : configUrl},
                          m_home.path());
    }

    // Checks run before content: the process started, did not crash, and exited with status 1 with
    // stdout empty.
    static void verifyOneLineFailure(const ProgramRun& run) {
        QVERIFY(run.started);
        QVERIFY2(!run.crashed, run.err.constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.isEmpty(), run.out.constData());
        // Both checks are needed for "one line". "a\nb" has one newline but does not end with it,
        // and "a\n\n" ends with one but has two.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        QVERIFY2(run.err.startsWith("pricelark: cannot load the catalogue from "),
                 run.err.constData());
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return QUrl::fromLocalFile(path).toString();
    }

private slots:
    void rejectedDocuments_data() {
        QTest::addColumn<QString>("path");
        const QDir corpus(rejectionCorpus());
        const QStringList names =
            corpus.entryList({QStringLiteral("reject-*")}, QDir::Files, QDir::Name);
        // If the corpus path were wrong, entryList would be empty and rejectedDocuments would get
        // no rows and pass silently. This floor of 10 files turns that into a failure.
        QVERIFY(names.size() >= 10);
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }
    void rejectedDocuments() {
        QFETCH(QString, path);
        verifyOneLineFailure(print(QUrl::fromLocalFile(path).toString()));
    }

    void unreadableSources_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("directory") << "directory";
        QTest::newRow("30 MB file") << "huge";
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("truncated answer") << "truncated";
        QTest::newRow("404 with a JSON body") << "404";
    }
    // Each row tag selects one branch below. The final else serves the "404" row.
    void unreadableSources() {
        QFETCH(QString, source);
        QString url;
        if (source == QLatin1String("missing")) {
            url = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("nothing-here.json")))
                      .toString();
        } else if (source == QLatin1String("directory")) {
            QDir(m_files.path()).mkpath(QStringLiteral("a-directory.json"));
            url = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("a-directory.json")))
                      .toString();
        } else if (source == QLatin1String("huge")) {
            // The bytes are valid JSON: a data array holding only whitespace, 30 * 1024 * 1024 =
            // 31,457,280 spaces plus 11 bytes of syntax.
            url = file(QStringLiteral("huge.json"),
                       R"({"data":[)" + QByteArray(30 * 1024 * 1024, ' ') + "]}");
        } else if (source == QLatin1String("refused")) {
            // Port 1 on loopback, the same dead address deadConfig uses for the configuration.
            url = QStringLiteral("http://127.0.0.1:1/api/v1/models");
        } else if (source == QLatin1String("truncated")) {
            LoopbackServer::Response r;
            r.body = testenv::fixture(QStringLiteral("2026-08-19.json"));
            // The cut point is a third of the fixture's length, for example 3000 for a 9000-byte
            // body, so the answer breaks off partway through the JSON.
            r.truncateAt = r.body.size() / 3;
            m_server.setResponse("/truncated", r);
            url = m_server.url("/truncated").toString();
        } else {
            // The body parses as JSON, so this row only fails the test if the program looks at the
            // status before the body.
            m_server.setResponse("/missing", 404, R"({"error":{"code":404}})");
            url = m_server.url("/missing").toString();
        }
        verifyOneLineFailure(print(url));
    }

    // A broken configuration source is no reason to fail: the built-in document stands in,
    // silently.
    void badConfigurationIsNoFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"boom"})");
        QTest::newRow("HTML") << 200 << QByteArray("<html></html>");
        QTest::newRow("wrong type") << 200 << QByteArray(R"({"version":"1"})");
    }
    // The opposite of verifyOneLineFailure: exit 0, stderr empty and a JSON object on stdout whose
    // label is non-empty and whose models array has 15 entries.
    void badConfigurationIsNoFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server.setResponse("/config.json", status, body);
        // Only the configuration is bad here. The catalogue is a good fixture written to a local
        // file, and the configuration comes from the loopback server with the row's status and
        // body.
        const ProgramRun run = print(
            file(QStringLiteral("good.json"), testenv::fixture(QStringLiteral("2026-08-19.json"))),
            m_server.url("/config.json").toString());
        QVERIFY2(!run.crashed, run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        const QJsonObject root = QJsonDocument::fromJson(run.out).object();
        QVERIFY(!root.value(QStringLiteral("label")).toString().isEmpty());
        QCOMPARE(root.value(QStringLiteral("models")).toArray().size(), 15);
    }
};

PRICELARK_TEST_MAIN(TestFaultsPrint)
#include "tst_faults_print.moc"
