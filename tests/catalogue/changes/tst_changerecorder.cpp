/*
 * Tests ChangeRecorder, which compares each catalogue snapshot with the one before (its baseline,
 * kept in a file) and records the differences into a ChangeLog, together with the baseline
 * encoding it relies on. The helpers decode catalogue JSON into snapshots and build small
 * catalogues of "p/<name>" entries. They also render logged entries as "kind id previous -> seen"
 * lines, so that expectations read as plain text. The recorder and the log share the test clock,
 * and their files live in separate folders, so that making the baseline folder read-only leaves
 * the log writable. The cases cover the baseline round trip and its refusals, a sequence of
 * fetches, the fallback for a run's first fetch, and unreadable or unwritable baseline files.
 */
#include "catalogue/changes/CatalogueBaseline.h"
#include "catalogue/changes/ChangeRecorder.h"
#include "support/ChangeSamples.h"
#include "support/FaultFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using changes::CatalogueSnapshot;
using changes::Change;

namespace {

using samples::lines;
using samples::utcTime;

// qFatal stops the run, because every caller goes on to use the snapshot.
CatalogueSnapshot snapshot(const QByteArray& json, const char* fetchedAt) {
    auto decoded = decodeCatalogue(json);
    if (!decoded)
        qFatal("catalogue does not decode: %s", qPrintable(decoded.error()));
    return {std::move(decoded).value(), utcTime(fetchedAt)};
}

// Entries "p/<name>" at an input price (dollars per token).
QByteArray catalogue(std::initializer_list<std::pair<const char*, const char*>> entries) {
    // Only the input price varies between catalogues, since completion is fixed. For example,
    // {"a","0.000001"} gives id "p/a", name "P: a" and prompt "0.000001", all wrapped in
    // {"data":[...]}.
    QByteArrayList list;
    for (const auto& [name, input] : entries)
        list.append(QByteArray(R"({"id":"p/)") + name + R"(","name":"P: )" + name +
                    R"(","pricing":{"prompt":")" + input + R"(","completion":"0.000002"}})");
    return R"({"data":[)" + list.join(',') + "]}";
}

// Renders each entry as, for example, "price p/a 2026-08-19T10:30:00Z -> 2026-08-19T11:00:00Z":
// kind name, model id, previous fetch, then seen time.
QStringList described(const QList<changes::LoggedChange>& log) {
    QStringList lines;
    for (const changes::LoggedChange& e : log)
        lines.append(changes::kindName(e.change.kind) + QLatin1Char(' ') + e.change.modelId +
                     QLatin1Char(' ') + e.previousFetch.toString(Qt::ISODate) +
                     QStringLiteral(" -> ") + e.seen.toString(Qt::ISODate));
    return lines;
}

// What the diff compares of an entry, as one value.
struct Compared {
    QString id, name;
    std::optional<qint64> contextLength;
    std::optional<QString> expirationDate;
    std::optional<ORPrices> prices;
    QList<OROverride> overrides;
    // The defaulted equality compares member by member, so whole lists can be compared with ==.
    friend bool operator==(const Compared&, const Compared&) = default;
};

// An entry without pricing yields no prices and an empty override list, and the overrides are
// listed as their own member.
QList<Compared> compared(const QList<ORModel>& entries) {
    QList<Compared> list;
    for (const ORModel& e : entries)
        list.append({e.id, e.name, e.contextLength, e.expirationDate,
                     e.pricing ? std::optional<ORPrices>(*e.pricing) : std::nullopt,
                     e.pricing ? e.pricing->overrides : QList<OROverride>()});
    return list;
}

} // namespace

class TestChangeRecorder : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;

    QString logPath() const { return m_dir->filePath(QStringLiteral("data/changes.json")); }
    QString baselinePath() const {
        return m_dir->filePath(QStringLiteral("baseline/changes-baseline.json"));
    }
    platform::Clock clock() {
        return [this] { return m_now; };
    }
    // Calls value() without checking the result, so it is only used where the log is expected to
    // read.
    QList<changes::LoggedChange> logged() const { return ChangeLog::read(logPath()).value(); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_now = utcTime("2026-08-19T10:00:00Z");
    }

    // The baseline holds a tenth of the catalogue, and nothing the diff reads is lost on the
    // way: every price key, tiers, windows (days alone, a window to midnight), the context
    // and the leaving day.
    void baselineKeepsWhatTheDiffReads_data() {
        // The two fixtures are real catalogues. The hand-written row covers every price key and
        // override tiers. It also has day-only windows, a window ending at 2400, an entry with no
        // pricing, one with empty pricing, and the id "p/a" twice.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("2025-11-11") << testenv::fixture(QStringLiteral("2025-11-11.json"));
        QTest::newRow("2026-08-19") << testenv::fixture(QStringLiteral("2026-08-19.json"));
        QTest::newRow("every shape") << QByteArray(
            R"({"data":[{"id":"p/a","name":"P: A","context_length":200000,"created":1,)"
            R"("description":"long","expiration_date":"2026-12-31","pricing":{)"
            R"("prompt":"0.000001","completion":"0.000002","input_cache_read":"1e-7",)"
            R"("input_cache_write":"0.0000012","input_cache_write_1h":"0.000002",)"
            R"("internal_reasoning":"0","request":"0.01","image":"0.002","web_search":"0.02",)"
            R"("audio":"0.00001","overrides":[{"min_prompt_tokens":128000,"prompt":"0.000002"},)"
            R"({"utc_days":["sat","Sunday"],"prompt":"0.0000005"},)"
            R"({"utc_start":2200,"utc_end":2400,"utc_days":[1],"completion":"0.000001"},)"
            R"({"utc_start":100,"utc_end":400,"min_prompt_tokens":5,"input_cache_read":"0"}]}},)"
            R"({"id":"p/b","name":"P: B"},{"id":"p/a","name":"P: A again","pricing":{}}]})");
    }

    // The decoded baseline must keep fetchedAt and every compared field, and it must diff as empty
    // against the original. For bodies over 100000 bytes the encoding must be under a fifth of the
    // size, and its size is printed if it is not.
    void baselineKeepsWhatTheDiffReads() {
        QFETCH(QByteArray, body);
        const CatalogueSnapshot original = snapshot(body, "2026-08-19T10:00:00Z");
        const QByteArray encoded = changes::encodeBaseline(original);
        const auto decoded = changes::decodeBaseline(encoded);
        QVERIFY2(decoded, qPrintable(decoded.error()));
        QCOMPARE(decoded.value().fetchedAt, original.fetchedAt);
        QVERIFY(compared(decoded.value().entries) == compared(original.entries));
        QVERIFY(changes::diff(original, decoded.value()).isEmpty());
        if (body.size() > 100'000)
            QVERIFY2(encoded.size() * 5 < body.size(), qPrintable(QString::number(encoded.size())));
    }

    // Rows: truncated JSON, version 2, a fetchedAt that does not parse, and an entry without a
    // name. A null fetchedAt appears in rows refused for other reasons.
    void baselineOfAnotherShapeIsRefused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,");
        QTest::newRow("another version")
            << QByteArray(R"({"version":2,"fetchedAt":null,"data":[]})");
        QTest::newRow("time that is no time")
            << QByteArray(R"({"version":1,"fetchedAt":"noon","data":[]})");
        QTest::newRow("entry without a name")
            << QByteArray(R"({"version":1,"fetchedAt":null,"data":[{"id":"a"}]})");
    }

    void baselineOfAnotherShapeIsRefused() {
        QFETCH(QByteArray, json);
        QVERIFY(!changes::decodeBaseline(json));
    }

    // Each fetch is compared with the one before: the changes are logged between the two
    // fetch times, and a fetch that changed nothing moves the baseline on all the same.
    void eachFetchIsComparedWithTheOneBefore() {
        // The first fetch logs nothing and writes only the baseline. The identical 10:30 fetch
        // also logs nothing, but it moves the baseline, so the 11:00 changes are logged from
        // 10:30. Those changes are logged in the order price, added, removed.
        ChangeLog log(logPath(), clock());
        ChangeRecorder recorder(log, baselinePath(), clock());
        QVERIFY(recorder
                    .observe(snapshot(catalogue({{"a", "0.000001"}, {"b", "0.000001"}}),
                                      "2026-08-19T10:00:00Z"))
                    .isEmpty());
        QVERIFY(!QFileInfo::exists(logPath())); // the first catalogue is only the baseline
        QVERIFY(QFileInfo::exists(baselinePath()));
        recorder.observe(
            snapshot(catalogue({{"a", "0.000001"}, {"b", "0.000001"}}), "2026-08-19T10:30:00Z"));
        const QList<Change> found = recorder.observe(
            snapshot(catalogue({{"a", "0.000002"}, {"c", "0.000001"}}), "2026-08-19T11:00:00Z"));
        QCOMPARE(found.size(), 3);
        QCOMPARE(described(logged()),
                 lines({"price p/a 2026-08-19T10:30:00Z -> 2026-08-19T11:00:00Z",
                        "added p/c 2026-08-19T10:30:00Z -> 2026-08-19T11:00:00Z",
                        "removed p/b 2026-08-19T10:30:00Z -> 2026-08-19T11:00:00Z"}));
        // An empty catalogue is no baseline.
        QVERIFY(recorder.observe({{}, utcTime("2026-08-19T11:30:00Z")}).isEmpty());
        // The empty catalogue did not replace the baseline, so this fetch equals the 11:00 one and
        // the log stays at 3 entries.
        recorder.observe(
            snapshot(catalogue({{"a", "0.000002"}, {"c", "0.000001"}}), "2026-08-19T12:00:00Z"));
        QCOMPARE(logged().size(), 3);
    }

    // Where no baseline was kept, the fallback (the cached catalogue) is compared with; a
    // baseline of the recorder's own wins over it.
    void firstFetchOfARun_data() {
        QTest::addColumn<bool>("keptBaseline");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QStringList>("expected");
        // With neither a baseline nor a fallback, the first fetch only becomes the baseline. With
        // only the fallback (a and b at 09:50), c is logged as added. A baseline saved at 20:00
        // holding only a is preferred over the fallback, so both b and c are logged as added.
        QTest::newRow("neither") << false << false << QStringList();
        QTest::newRow("fallback only")
            << false << true << lines({"added p/c 2026-08-19T09:50:00Z -> 2026-08-19T10:00:00Z"});
        QTest::newRow("kept baseline and fallback")
            << true << true
            << lines({"added p/b 2026-08-18T20:00:00Z -> 2026-08-19T10:00:00Z",
                      "added p/c 2026-08-18T20:00:00Z -> 2026-08-19T10:00:00Z"});
    }

    void firstFetchOfARun() {
        QFETCH(bool, keptBaseline);
        QFETCH(bool, fallback);
        QFETCH(QStringList, expected);
        ChangeLog log(logPath(), clock());
        if (keptBaseline) {
            // This recorder lives only in its own block, so the later one gets this baseline from
            // the file alone.
            ChangeRecorder earlier(log, baselinePath(), clock());
            earlier.observe(snapshot(catalogue({{"a", "0.000001"}}), "2026-08-18T20:00:00Z"));
        }
        ChangeRecorder recorder(log, baselinePath(), clock());
        if (fallback)
            recorder.setFallback([] {
                return std::optional(snapshot(catalogue({{"a", "0.000001"}, {"b", "0.000001"}}),
                                              "2026-08-19T09:50:00Z"));
            });
        recorder.observe(snapshot(catalogue({{"a", "0.000001"}, {"b", "0.000001"}, {"c", "1"}}),
                                  "2026-08-19T10:00:00Z"));
        QCOMPARE(described(logged()), expected);
    }

    // The unreadable baseline is renamed with the clock's timestamp and the fallback is compared
    // with instead, so b is logged as added since 09:00. A valid baseline is then written in place
    // of the old one.
    void unreadableBaselineIsKeptAside() {
        testenv::writeFile(baselinePath(), "{\"version\":1,\"data\":[");
        ChangeLog log(logPath(), clock());
        ChangeRecorder recorder(log, baselinePath(), clock());
        recorder.setFallback([] {
            return std::optional(snapshot(catalogue({{"a", "1"}}), "2026-08-19T09:00:00Z"));
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        recorder.observe(snapshot(catalogue({{"a", "1"}, {"b", "1"}}), "2026-08-19T10:00:00Z"));
        QCOMPARE(testenv::readFile(baselinePath() + QStringLiteral(".broken-20260819T100000")),
                 QByteArray("{\"version\":1,\"data\":["));
        QCOMPARE(described(logged()),
                 lines({"added p/b 2026-08-19T09:00:00Z -> 2026-08-19T10:00:00Z"}));
        QVERIFY(changes::decodeBaseline(testenv::readFile(baselinePath())));
    }

    // A baseline the disk refused waits in memory: the next fetch is still compared with
    // it, and once the disk takes it again it is written. A broken file that cannot be moved
    // aside is not written over.
    void refusedBaselineWaitsInMemory_data() {
        QTest::addColumn<bool>("brokenFileThere");
        QTest::newRow("read-only folder") << false;
        QTest::newRow("read-only folder with a broken file") << true;
    }

    // While the folder is read-only, the baseline either cannot be written ("Could not write") or,
    // in the second row, the broken file cannot be moved ("nor moved aside"). In both rows the
    // 10:30 fetch is still compared with the 10:00 snapshot held in memory.
    void refusedBaselineWaitsInMemory() {
        QFETCH(bool, brokenFileThere);
        const QString folder = QFileInfo(baselinePath()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        if (brokenFileThere)
            testenv::writeFile(baselinePath(), "broken");
        ChangeLog log(logPath(), clock());
        ChangeRecorder recorder(log, baselinePath(), clock());
        {
            const ReadOnlyDirectory readOnly(folder);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(brokenFileThere
                                                        ? QStringLiteral("nor moved aside")
                                                        : QStringLiteral("Could not write")));
            recorder.observe(snapshot(catalogue({{"a", "1"}}), "2026-08-19T10:00:00Z"));
            recorder.observe(snapshot(catalogue({{"a", "2"}}), "2026-08-19T10:30:00Z"));
        }
        // Without a broken file nothing reached the disk, so the read gives empty bytes. With one,
        // the broken file is still unchanged.
        QCOMPARE(testenv::readFile(baselinePath()),
                 brokenFileThere ? QByteArray("broken") : QByteArray());
        if (brokenFileThere)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        // Now that the folder is writable, this fetch is logged against 10:30 and its baseline is
        // written. In the second row the broken file is moved aside first.
        recorder.observe(snapshot(catalogue({{"a", "3"}}), "2026-08-19T11:00:00Z"));
        QCOMPARE(described(logged()),
                 lines({"price p/a 2026-08-19T10:00:00Z -> 2026-08-19T10:30:00Z",
                        "price p/a 2026-08-19T10:30:00Z -> 2026-08-19T11:00:00Z"}));
        QCOMPARE(changes::decodeBaseline(testenv::readFile(baselinePath())).value().fetchedAt,
                 utcTime("2026-08-19T11:00:00Z"));
    }
};

PRICELARK_TEST_MAIN(TestChangeRecorder)
#include "tst_changerecorder.moc"
