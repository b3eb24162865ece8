// `pricelark --changes` and `pricelark --history` over the files the tray writes: what they
// print, in each format, and how they end when a file or an option cannot be read.

#include "app/terminal/ExportModes.h"
#include "catalogue/changes/ChangeLog.h"
#include "catalogue/store/CatalogueCache.h"
#include "support/CatalogueBuilder.h"
#include "support/ChangeSamples.h"
#include "support/TestEnv.h"
#include "tracking/PriceHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using changes::Change;
using changes::Kind;
using changes::LoggedChange;
using changes::PriceKey;

namespace {

using samples::utcTime;

// Runs the --changes and --history modes end to end against files in a fresh temporary directory,
// checking the exit code, output and error text that each returns in a PrintResult. The helpers
// build options, input-price changes and daily snapshots. writeTheTraysFiles lays down a history,
// a change log and a cached catalogue, which the history slots read together. Exit code 0 comes
// with printed output, 1 with a file that cannot be read or a model with no prices, and 2 with a
// bad --since value.
const QTimeZone utc = QTimeZone::utc();

// The model is named "P: " plus its id, and its previous fetch is half an hour before it was seen.
LoggedChange inputChange(const char* id, const char* before, const char* after, const char* seen) {
    return {Change{Kind::Price, QLatin1String(id), QStringLiteral("P: ") + QLatin1String(id),
                   PriceKey::Input, QLatin1String(before), QLatin1String(after)},
            utcTime(seen), utcTime(seen).addSecs(-1800)};
}

// The blended price weighs input three to one against output, so input 1 and output 4 blend to
// 0.75 + 1 = 1.75.
PriceSnapshot day(const char* id, const char* date, double input, double output) {
    return {QLatin1String(id), utcTime(date), input, output, 0.75 * input + 0.25 * output};
}

// qFatal ends the run with the raw bytes when the output is not JSON, so a broken document shows
// up instead of a later failure on a missing key.
QJsonObject parsed(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("not JSON: %s", json.constData());
    return document.object();
}

} // namespace

class TestExportModes : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // A fixed now keeps --since cutoffs and the catalogue's store time the same on every run.
    const QDateTime m_now = utcTime("2026-08-20T12:00:00Z");

    QString logPath() const { return m_dir->filePath(QStringLiteral("changes.json")); }
    QString historyPath() const { return m_dir->filePath(QStringLiteral("history.json")); }
    QString cachePath() const { return m_dir->filePath(QStringLiteral("catalogue.json")); }

    app::Options changesOptions(const char* format, std::optional<QString> since = {}) const {
        app::Options o;
        o.changes = true;
        o.exportFormat = QLatin1String(format);
        o.since = std::move(since);
        return o;
    }

    app::PrintResult changes(const app::Options& o) const {
        // The log is read from the temporary directory, and periods are counted from m_now in UTC.
        return app::runChangesMode(o, logPath(), m_now, utc);
    }

    app::PrintResult history(const char* id, const char* format = "json") const {
        app::Options o;
        o.history = true;
        o.historyId = QLatin1String(id);
        o.exportFormat = QLatin1String(format);
        // History mode gets all three paths: the daily history, the change log and the cached
        // catalogue.
        return app::runHistoryMode(o, historyPath(), logPath(), cachePath(), utc);
    }

    // The tray's files: a daily history of a/daily, a log in which a/logged and a/gone
    // changed, and the cached catalogue with a/logged and a/cached.
    void writeTheTraysFiles() {
        testenv::writeFile(historyPath(),
                           history::encodeHistory({day("a/daily", "2026-08-18T00:00:00Z", 1, 2),
                                                   day("a/daily", "2026-08-19T00:00:00Z", 1, 4)}));
        testenv::writeFile(
            logPath(),
            changes::encodeLog(
                {inputChange("a/logged", "0.000001", "0.000002", "2026-08-19T10:00:00Z"),
                 inputChange("a/gone", "0.000003", "0.000001", "2026-08-19T10:00:00Z")}));
        // The catalogue lists a/logged at its new input price with output 0.000008, and a/cached,
        // which the log never mentions; a/gone is left out.
        const QByteArray body = CatalogueBuilder()
                                    .add(QStringLiteral("a/logged"), {}, std::nullopt,
                                         QStringLiteral("0.000002"), QStringLiteral("0.000008"))
                                    .add(QStringLiteral("a/cached"), {}, std::nullopt,
                                         QStringLiteral("0.0000005"), QStringLiteral("0.0000015"))
                                    .json();
        // The catalogue is stored ten minutes before now under the default catalogue endpoint.
        QVERIFY(CatalogueCache(cachePath())
                    .store(body, m_now.addSecs(-600), app::Options().endpoints.catalogue));
    }

private slots:
    // Runs before every test function and data row, so files that one run writes never reach the
    // next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Before the tray logged anything: an empty document of each format, and success.
    void missingLogIsEmpty_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("text") << QByteArray("text") << QByteArray("No changes.\n");
        // With no log, CSV output is just the header, ended with CRLF.
        QTest::newRow("csv") << QByteArray("csv")
                             << QByteArray("seen,previous_fetch,id,name,short_name,kind,key,old,"
                                           "new,text\r\n");
    }

    void missingLogIsEmpty() {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, expected);
        // No log file was written, so the mode reads a path that does not exist.
        const app::PrintResult result = changes(changesOptions(format.constData()));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
        QVERIFY(result.err.isEmpty());
    }

    void missingLogIsAnEmptyJsonList() {
        const app::PrintResult result = changes(changesOptions("json"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(parsed(result.out).value(QStringLiteral("changes")).toArray(), QJsonArray());
    }

    // A log that cannot be read is said so, and left as it is for the tray to keep aside.
    void unreadableLogEndsWith1() {
        // A truncated JSON object: the file exists but cannot be parsed.
        testenv::writeFile(logPath(), "{\"version\":1,");
        const app::PrintResult result = changes(changesOptions("json"));
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.out.isEmpty());
        // The message names the file and ends in exactly one full stop, whatever reason is placed
        // before it.
        QVERIFY2(result.err.startsWith("pricelark: The change log " + logPath().toUtf8() +
                                       " cannot be read: ") &&
                     result.err.endsWith(".\n") && !result.err.endsWith("..\n"),
                 result.err.constData());
        // The unreadable log is left byte for byte as it was.
        QCOMPARE(testenv::readFile(logPath()), QByteArray("{\"version\":1,"));
    }

    void badSinceEndsWith2_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("no unit") << "7" << QByteArray("needs a unit");
        QTest::newRow("unknown unit") << "7x" << QByteArray("\"x\" is no unit");
        QTest::newRow("zero") << "0d" << QByteArray("must be 1 or more");
        QTest::newRow("no such day") << "2026-02-30" << QByteArray("there is no such date");
        QTest::newRow("empty") << "" << QByteArray("--since needs a period");
    }

    void badSinceEndsWith2() {
        QFETCH(QString, since);
        QFETCH(QByteArray, why);
        // The log is not JSON, yet the exit code is 2, not 1, so a bad --since is reported before
        // the log is read.
        testenv::writeFile(logPath(), "not even read");
        const app::PrintResult result = changes(changesOptions("text", since));
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.startsWith("pricelark: ") && result.err.contains(why),
                 result.err.constData());
    }

    // Now is 20 Aug 12:00Z, so 24h reaches back to 19 Aug 12:00 and keeps only a/new, seen 20 Aug
    // 10:00. A week reaches 13 Aug and keeps a/old from 15 Aug as well, in log order. 2026-08-20
    // is UTC midnight, after a/old.
    void sinceKeepsTheLaterChanges_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("a day") << "24h" << QStringList{QStringLiteral("a/new")};
        QTest::newRow("a week") << "1w"
                                << QStringList{QStringLiteral("a/old"), QStringLiteral("a/new")};
        QTest::newRow("from a day on") << "2026-08-20" << QStringList{QStringLiteral("a/new")};
    }

    void sinceKeepsTheLaterChanges() {
        QFETCH(QString, since);
        QFETCH(QStringList, ids);
        testenv::writeFile(
            logPath(), changes::encodeLog(
                           {inputChange("a/old", "0.000001", "0.000002", "2026-08-15T10:00:00Z"),
                            inputChange("a/new", "0.000001", "0.000002", "2026-08-20T10:00:00Z")}));
        const app::PrintResult result = changes(changesOptions("json", since));
        QCOMPARE(result.exitCode, 0);
        QStringList printed;
        for (const QJsonValue& c : parsed(result.out).value(QStringLiteral("changes")).toArray())
            printed.append(c.toObject().value(QStringLiteral("id")).toString());
        QCOMPARE(printed, ids);
    }

    // One model: its daily prices when it has any; else its prices between the logged
    // changes, completed by the cached catalogue; else, for a model only the catalogue
    // lists, its prices now.
    void historyOfOneModel_data() {
        // Daily prices print as stored, while logged per-token prices come out per million. The
        // log moves a/logged's input from 1 to 2 at 10:00 on 19 Aug, and the catalogue supplies
        // output 8, which gives blends of 0.75 + 2 = 2.75 and 1.5 + 2 = 3.5. a/gone is not in the
        // catalogue, so its output and blend stay empty. a/cached gets one interval with both ends
        // open.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("prices"); // "from/day..to input/output blended"
        QTest::newRow("daily") << QByteArray("a/daily") << "daily"
                               << QStringList{QStringLiteral("2026-08-18 1/2 1.25"),
                                              QStringLiteral("2026-08-19 1/4 1.75")};
        QTest::newRow("logged, listed now")
            << QByteArray("a/logged") << "changes"
            << QStringList{QStringLiteral("..2026-08-19T10:00:00Z 1/8 2.75"),
                           QStringLiteral("2026-08-19T10:00:00Z.. 2/8 3.5")};
        QTest::newRow("logged, gone") << QByteArray("a/gone") << "changes"
                                      << QStringList{QStringLiteral("..2026-08-19T10:00:00Z 3/-"),
                                                     QStringLiteral("2026-08-19T10:00:00Z.. 1/-")};
        QTest::newRow("only cached") << QByteArray("a/cached") << "changes"
                                     << QStringList{QStringLiteral(".. 0.5/1.5 0.75")};
    }

    // Rebuilds each price as a short line so that a whole model compares at once. Daily entries go
    // by their day and intervals by from..to, with an empty side where it is open. A null price
    // prints as -, and the blend is added only when it is not null.
    void historyOfOneModel() {
        QFETCH(QByteArray, id);
        QFETCH(QString, source);
        QFETCH(QStringList, prices);
        writeTheTraysFiles();
        const app::PrintResult result = history(id.constData());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.err.isEmpty());
        const QJsonArray models = parsed(result.out).value(QStringLiteral("models")).toArray();
        QCOMPARE(models.size(), 1);
        const QJsonObject model = models.first().toObject();
        QCOMPARE(model.value(QStringLiteral("id")).toString(), QString::fromLatin1(id));
        QCOMPARE(model.value(QStringLiteral("source")).toString(), source);
        QStringList printed;
        const auto number = [](const QJsonValue& v) {
            return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble());
        };
        for (const QJsonValue& v : model.value(QStringLiteral("prices")).toArray()) {
            const QJsonObject p = v.toObject();
            const QString when = p.contains(QStringLiteral("day"))
                                     ? p.value(QStringLiteral("day")).toString()
                                     : p.value(QStringLiteral("from")).toString() +
                                           QStringLiteral("..") +
                                           p.value(QStringLiteral("to")).toString();
            QString line = when + QLatin1Char(' ') + number(p.value(QStringLiteral("inputPrice"))) +
                           QLatin1Char('/') + number(p.value(QStringLiteral("outputPrice")));
            if (!p.value(QStringLiteral("blendedPrice")).isNull())
                line += QLatin1Char(' ') + number(p.value(QStringLiteral("blendedPrice")));
            printed.append(line);
        }
        QCOMPARE(printed, prices);
    }

    void unknownModelEndsWith1() {
        writeTheTraysFiles();
        // An id that is in none of the three files fails with exit code 1 and a message naming all
        // three.
        const app::PrintResult result = history("a/nowhere");
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.out.isEmpty());
        QCOMPARE(result.err,
                 QByteArray("pricelark: no prices known for a/nowhere: it is not in the "
                            "price history, the change log or the cached catalogue\n"));
    }

    // Without an id: every model of the daily history, then every model of the log without
    // daily prices; one CSV record each day or interval.
    void historyOfEveryModel() {
        writeTheTraysFiles();
        // An empty id asks for every model. Daily rows fill the day column and interval rows fill
        // from or to. a/gone's output and blend cells stay empty. a/cached, which only the
        // catalogue lists, gets no rows here, unlike in historyOfOneModel.
        const app::PrintResult result = history("", "csv");
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out,
                 QByteArray("id,source,day,from,to,input_price,output_price,blended_price\r\n"
                            "a/daily,daily,2026-08-18,,,1,2,1.25\r\n"
                            "a/daily,daily,2026-08-19,,,1,4,1.75\r\n"
                            "a/logged,changes,,,2026-08-19T10:00:00Z,1,8,2.75\r\n"
                            "a/logged,changes,,2026-08-19T10:00:00Z,,2,8,3.5\r\n"
                            "a/gone,changes,,,2026-08-19T10:00:00Z,3,,\r\n"
                            "a/gone,changes,,2026-08-19T10:00:00Z,,1,,\r\n"));
    }

    // Ids are catalogue text: a cell a spreadsheet would read as a formula is made inert.
    void historyCsvCellsAreData() {
        // The history's only id begins with =, so its id cell must get the leading apostrophe.
        testenv::writeFile(
            historyPath(),
            history::encodeHistory({day("=cmd|' /C calc'!A0", "2026-08-18T00:00:00Z", 1, 2)}));
        const app::PrintResult result = history("", "csv");
        // Splitting on \n leaves the CR of the CRLF at the end of the first record, the second
        // line.
        QCOMPARE(result.out.split('\n').value(1),
                 QByteArray("'=cmd|' /C calc'!A0,daily,2026-08-18,,,1,2,1.25\r"));
    }

    // A broken history is said so; a broken log too, but not where only daily prices are
    // asked for.
    void unreadableFiles_data() {
        QTest::addColumn<bool>("brokenHistory");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        // A broken history fails even for a model that it would list.
        QTest::newRow("history") << true << QByteArray("a/daily") << 1
                                 << QByteArray("pricelark: the price history ");
        QTest::newRow("log, every model")
            << false << QByteArray() << 1 << QByteArray("pricelark: The change log ");
        // a/daily is answered from daily prices alone, so the broken log is never needed and the
        // run succeeds.
        QTest::newRow("log, a model with daily prices")
            << false << QByteArray("a/daily") << 0 << QByteArray();
    }

    void unreadableFiles() {
        QFETCH(bool, brokenHistory);
        QFETCH(QByteArray, id);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        writeTheTraysFiles();
        // Overwrites one of the files just written with truncated JSON.
        testenv::writeFile(brokenHistory ? historyPath() : logPath(), "[{");
        const app::PrintResult result = history(id.constData());
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.startsWith(err), result.err.constData());
        // Output is printed exactly when the run succeeds.
        QCOMPARE(result.out.isEmpty(), exitCode != 0);
    }
};

PRICELARK_TEST_MAIN(TestExportModes)
#include "tst_exportmodes.moc"
