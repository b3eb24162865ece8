/*
 * Tests PriceHistory: one snapshot per model per local calendar day, kept on disk as a JSON array
 * and loaded once when the object is built. Each test sets the time zone through TZ and drives
 * time through a clock lambda that reads m_now, so moving m_now between record() calls simulates
 * later fetches. Row tables pin day boundaries, the 180-day retention and the recent() window
 * across daylight-saving changes, where a day is not 24 hours. Other tests cover date parsing and
 * moving unreadable files aside. They also check that a failed write keeps the history in memory
 * and leaves the old file whole.
 */
#include "support/CatalogueEntries.h"
#include "support/TestEnv.h"
#include "tracking/PriceHistory.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Local time follows TZ; Qt asks the C library, which reads TZ again after tzset().
void useZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

// Parses through the same parser the history uses, so table rows and production agree on the
// format. qFatal aborts the whole run, so a typo in a row's date fails loudly instead of yielding
// an invalid QDateTime.
QDateTime at(const char* iso) {
    const auto parsed = history::parseDate(QString::fromLatin1(iso));
    if (!parsed)
        qFatal("bad date in test: %s", iso);
    return *parsed;
}

// The blended price weights input 3:1 over output, as the tests expect of recorded snapshots:
// model(a, 1, 2) gives 0.75 × 1 + 0.25 × 2 = 1.25.
AIModel model(const QString& id, double input, double output) {
    AIModel m;
    m.id = id;
    m.name = id;
    m.inputPrice = input;
    m.outputPrice = output;
    m.blendedPrice = 0.75 * input + 0.25 * output;
    return m;
}

// All three prices are set to the one value, so stored fixtures compare equal after an encode and
// decode round trip regardless of weighting.
PriceSnapshot snapshot(const QString& id, const char* date, double blended) {
    return PriceSnapshot{id, at(date), blended, blended, blended};
}

// Lists every sibling named like "history.json.broken-*". Directories and hidden entries are
// included because a directory found at the history path is moved aside under the same naming.
QStringList brokenCopies(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".broken-*")},
                                QDir::Files | QDir::Dirs | QDir::Hidden);
}

} // namespace

class TestPriceHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The only source of "now" for PriceHistory. The lambda reads it at call time, not at
    // construction, so tests may change it after open().
    QDateTime m_now;

    QString path() const { return m_dir->filePath(QStringLiteral("Pricelark/history.json")); }
    // Captures this, so the clock must not outlive the test object. Each PriceHistory here is
    // destroyed within its test function.
    platform::Clock clock() {
        return [this] { return m_now; };
    }
    // A new instance reads the file at construction; loadedOnceAtCreation shows it never reads it
    // again.
    std::unique_ptr<PriceHistory> open() { return std::make_unique<PriceHistory>(path(), clock()); }

private slots:
    // Qt calls init before every test function and every data row, so each row gets an empty
    // directory, UTC and a fixed "now".
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        useZone("UTC");
        m_now = at("2026-03-01T12:00:00Z");
    }

    // Restores UTC so a row's zone cannot leak into later tests, then deletes the temporary
    // directory and everything the test left in it.
    void cleanup() {
        useZone("UTC");
        m_dir.reset();
    }

    void dayBoundary_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<bool>("sameDay");
        QTest::addColumn<QString>("secondDay"); // the date the second fetch's day is stored as

        // One hour east of UTC in winter: local midnight is 23:00 UTC the day before.
        QTest::newRow("Berlin, last second of the day")
            << QByteArray("Europe/Berlin") << at("2026-03-01T00:00:00Z")
            << at("2026-03-01T22:59:59Z") << true << "2026-02-28T23:00:00Z";
        // Berlin's 1 March runs from 2026-02-28T23:00Z to 2026-03-01T23:00Z. The second fetch
        // starts 2 March, so a new day with its own date is stored.
        QTest::newRow("Berlin, local midnight")
            << QByteArray("Europe/Berlin") << at("2026-03-01T12:00:00Z")
            << at("2026-03-01T23:00:00Z") << false << "2026-03-01T23:00:00Z";
        // New York in winter is UTC−5, so 2 March local runs from 05:00Z on 2 March to 04:59:59Z
        // on 3 March.
        QTest::newRow("New York, last second of the day")
            << QByteArray("America/New_York") << at("2026-03-02T05:00:00Z")
            << at("2026-03-03T04:59:59Z") << true << "2026-03-02T05:00:00Z";
        QTest::newRow("New York, local midnight")
            << QByteArray("America/New_York") << at("2026-03-02T12:00:00Z")
            << at("2026-03-03T05:00:00Z") << false << "2026-03-03T05:00:00Z";
        // 8 March 2026 in New York has 23 hours; 25 October 2026 in Berlin has 25.
        QTest::newRow("New York, spring day end")
            << QByteArray("America/New_York") << at("2026-03-08T05:00:00Z")
            << at("2026-03-09T03:59:59Z") << true << "2026-03-08T05:00:00Z";
        // Midnight of 9 March falls after the switch to UTC−4, so it is 04:00Z, one hour earlier
        // than the day before. A fixed 24-hour step would miss it.
        QTest::newRow("New York, midnight after spring change")
            << QByteArray("America/New_York") << at("2026-03-08T05:00:00Z")
            << at("2026-03-09T04:00:00Z") << false << "2026-03-09T04:00:00Z";
        QTest::newRow("Berlin, autumn day end")
            << QByteArray("Europe/Berlin") << at("2026-10-24T22:00:00Z")
            << at("2026-10-25T22:59:59Z") << true << "2026-10-24T22:00:00Z";
        // On 24 October Berlin is UTC+2, so 25 October starts at 22:00Z. After the change it is
        // UTC+1, so 26 October starts at 23:00Z, 25 hours later.
        QTest::newRow("Berlin, midnight after autumn change")
            << QByteArray("Europe/Berlin") << at("2026-10-24T22:00:00Z")
            << at("2026-10-25T23:00:00Z") << false << "2026-10-25T23:00:00Z";
        // Tokyo is UTC+9 without daylight saving: 14:59:59Z is 23:59:59 local on 1 March and
        // 15:00Z is midnight of 2 March.
        QTest::newRow("Tokyo, local midnight")
            << QByteArray("Asia/Tokyo") << at("2026-03-01T14:59:59Z") << at("2026-03-01T15:00:00Z")
            << false << "2026-03-01T15:00:00Z";
    }

    // Each row records two fetches of the same two models at different prices. A second fetch on
    // the same local day adds nothing, while a new day adds one snapshot per model.
    void dayBoundary() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(bool, sameDay);
        QFETCH(QString, secondDay);
        useZone(zone.constData());
        auto history = open();
        const QString a = QStringLiteral("a/one");
        const QString b = QStringLiteral("b/two");

        m_now = first;
        history->record({model(a, 1, 2), model(b, 3, 4)});
        m_now = second;
        history->record({model(a, 5, 6), model(b, 7, 8)});

        const QList<PriceSnapshot>& all = history->snapshots();
        // Two models per fetch: two snapshots when the day is shared, four when the second fetch
        // opens a new day.
        QCOMPARE(all.size(), sameDay ? 2 : 4);
        // The first fetch of a day fixes the day's prices.
        QCOMPARE(all.at(0).inputPrice, 1.0);
        QCOMPARE(all.at(0).blendedPrice, 1.25);
        // Dates are stored as the local day's midnight expressed in UTC, not as the fetch time. On
        // a shared day the last snapshot is still dated by the first fetch.
        QCOMPARE(history::formatDate(all.last().date), secondDay);
        if (!sameDay)
            QCOMPARE(all.last().inputPrice, 7.0);
        // What is on disk is what is in memory.
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value(), all);
    }

    // A model priced by the time of day is recorded at its basis, whichever window was open
    // at the day's first fetch, so its chart moves only when its prices do. A variable price
    // is not recorded.
    void recordedPrices_data() {
        // Each column is a pricing object that entries::withPricing places into a catalogue entry.
        QTest::addColumn<QByteArray>("firstDay"); // pricing objects
        QTest::addColumn<QByteArray>("secondDay");
        QTest::addColumn<QList<double>>("blended");
        // A price of "-1" marks a variable price. Rows using it expect nothing recorded for that
        // day.
        const QByteArray router = R"({"prompt":"-1","completion":"-1"})";
        QTest::newRow("the window changed")
            << entries::deepseekOffPeak << entries::deepseekPeak << QList<double>{1.98, 1.98};
        QTest::newRow("the window and the prices changed")
            << entries::deepseekPeak
            << QByteArray(entries::deepseekPeak).replace("0.00000396", "0.00000198")
            << QList<double>{1.98, 1.485};
        QTest::newRow("a plain price change")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000002"})")
            << QByteArray(R"({"prompt":"0.000002","completion":"0.000004"})")
            << QList<double>{1.25, 2.5};
        // Nothing is ever recorded, so the file must not exist at the end.
        QTest::newRow("variable") << router << router << QList<double>();
        QTest::newRow("priced, then variable")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000002"})") << router
            << QList<double>{1.25};
    }

    // Records one fetch per day on two consecutive days for the same model. It then checks the
    // recorded blended prices and that each is 0.75 × input + 0.25 × output.
    void recordedPrices() {
        QFETCH(QByteArray, firstDay);
        QFETCH(QByteArray, secondDay);
        QFETCH(QList<double>, blended);
        auto history = open();
        history->record({entries::model(entries::withPricing(firstDay))});
        m_now = m_now.addDays(1);
        history->record({entries::model(entries::withPricing(secondDay))});
        const QList<PriceSnapshot> recorded = history->recent(QStringLiteral("a/b"), 30);
        QCOMPARE(recorded.size(), blended.size());
        for (qsizetype i = 0; i < recorded.size(); ++i) {
            QCOMPARE(recorded[i].blendedPrice, blended[i]);
            QCOMPARE(recorded[i].blendedPrice,
                     0.75 * recorded[i].inputPrice + 0.25 * recorded[i].outputPrice);
        }
        // The file exists only if at least one snapshot was added; a fetch with nothing recordable
        // writes nothing.
        QCOMPARE(QFile::exists(path()), !blended.isEmpty());
    }

    // 10:00Z on 2 March is 11:00 in Berlin, whose day began at 2026-03-01T23:00Z. The bytes show
    // compact JSON with keys in alphabetical order and whole prices written without a decimal
    // point.
    void dateWrittenAsLocalMidnightInUtc() {
        useZone("Europe/Berlin");
        m_now = at("2026-03-02T10:00:00Z");
        open()->record({model(QStringLiteral("a/one"), 1, 2)});
        const QByteArray bytes = testenv::readFile(path());
        QCOMPARE(bytes, QByteArray(R"([{"blendedPrice":1.25,"date":"2026-03-01T23:00:00Z",)"
                                   R"("inputPrice":1,"modelId":"a/one","outputPrice":2}])"));
    }

    void repeatedIdIsRecordedOnce() {
        auto history = open();
        const QString a = QStringLiteral("a/one");
        // a/one appears twice in one fetch. The first occurrence is kept and the later one at 9 is
        // ignored.
        history->record({model(a, 1, 1), model(QStringLiteral("b/two"), 2, 2), model(a, 9, 9)});
        QCOMPARE(history->snapshots().size(), 2);
        QCOMPARE(history->recent(a, 30).size(), 1);
        QCOMPARE(history->recent(a, 30).first().inputPrice, 1.0);
    }

    // Half an hour later the same day, a/one is already recorded and skipped, while the model
    // first seen in this fetch is still added. Both record() calls added something, so each
    // emitted snapshotsChanged once.
    void modelAddedMidDay() {
        auto history = open();
        QSignalSpy changed(history.get(), &PriceHistory::snapshotsChanged);
        history->record({model(QStringLiteral("a/one"), 1, 1)});
        m_now = m_now.addSecs(1800);
        history->record(
            {model(QStringLiteral("a/one"), 2, 2), model(QStringLiteral("c/new"), 3, 3)});
        QCOMPARE(history->snapshots().size(), 2);
        QCOMPARE(history->snapshots().last().modelId, QStringLiteral("c/new"));
        QCOMPARE(changed.size(), 2);
        // count is read through the Qt property system, so it must be a declared property, not
        // just a method.
        QCOMPARE(history->property("count").toInt(), 2);
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value().size(), 2);
    }

    // The file is deleted behind the object's back. A same-day fetch that adds nothing must
    // neither recreate it nor emit.
    void writesOnlyWhenSomethingWasAdded() {
        auto history = open();
        QSignalSpy changed(history.get(), &PriceHistory::snapshotsChanged);
        const QList<AIModel> models{model(QStringLiteral("a/one"), 1, 1)};
        history->record(models);
        QVERIFY(QFile::exists(path()));
        QVERIFY(QFile::remove(path()));

        m_now = m_now.addSecs(3600);
        history->record(models);
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(changed.size(), 1);

        m_now = m_now.addDays(1);
        history->record(models);
        // The next day's write holds both snapshots, so each write stores the whole in-memory
        // history rather than appending.
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value().size(), 2);
        QCOMPARE(changed.size(), 2);
    }

    // Both stored dates lie within 180 days of 1 March 2026, so retention keeps them and the later
    // write holds 2 + 1 = 3 entries, replacing the "[]" put there after loading.
    void loadedOnceAtCreation() {
        const QList<PriceSnapshot> stored{
            snapshot(QStringLiteral("a/one"), "2026-02-27T00:00:00Z", 1),
            snapshot(QStringLiteral("a/one"), "2026-02-28T00:00:00Z", 2)};
        testenv::writeFile(path(), history::encodeHistory(stored));
        auto history = open();
        QCOMPARE(history->snapshots(), stored);
        // A later change of the file is not read.
        testenv::writeFile(path(), "[]");
        QCOMPARE(history->snapshots(), stored);
        history->record({model(QStringLiteral("a/one"), 3, 3)});
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value().size(), 3);
    }

    // Qt's reader would drop a U+FEFF at the start of a string written without an escape.
    void encodingKeepsAByteOrderMarkAtTheStartOfAnId() {
        const QList<PriceSnapshot> stored{
            snapshot(QChar(0xFEFF) + QStringLiteral("a/one"), "2026-02-27T00:00:00Z", 1)};
        const auto decoded = history::decodeHistory(history::encodeHistory(stored));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value(), stored);
    }

    // Snapshots are pruned when their date is before local midnight of the day 180 calendar days
    // before today; a snapshot dated exactly at that midnight is kept.
    void retention_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("kept");
        // 30 June 2026 minus 180 days is 1 January 2026.
        QTest::newRow("UTC, exactly 180 days") << QByteArray("UTC") << at("2026-06-30T12:00:00Z")
                                               << at("2026-01-01T00:00:00Z") << true;
        QTest::newRow("UTC, a second earlier") << QByteArray("UTC") << at("2026-06-30T12:00:00Z")
                                               << at("2025-12-31T23:59:59Z") << false;
        // 30 June in Tokyo minus 180 days is 1 January 2026, whose local midnight is
        // 2025-12-31T15:00Z.
        QTest::newRow("Tokyo, exactly 180 days")
            << QByteArray("Asia/Tokyo") << at("2026-06-30T12:00:00Z") << at("2025-12-31T15:00:00Z")
            << true;
        QTest::newRow("Tokyo, a second earlier")
            << QByteArray("Asia/Tokyo") << at("2026-06-30T12:00:00Z") << at("2025-12-31T14:59:59Z")
            << false;
        // 2 March 2026 minus 180 days is 3 September 2025, in summer time: its midnight is an
        // hour further back than 180 × 24 hours.
        QTest::newRow("Berlin, 180 days back across a change")
            << QByteArray("Europe/Berlin") << at("2026-03-02T10:00:00Z")
            << at("2025-09-02T22:00:00Z") << true;
        QTest::newRow("Berlin, 181 days back across a change")
            << QByteArray("Europe/Berlin") << at("2026-03-02T10:00:00Z")
            << at("2025-09-01T22:00:00Z") << false;
        // 17:00Z on 2 March is noon in New York; 3 September 2025 was in daylight time (UTC−4), so
        // its midnight is 04:00Z.
        QTest::newRow("New York, 180 days back across a change")
            << QByteArray("America/New_York") << at("2026-03-02T17:00:00Z")
            << at("2025-09-03T04:00:00Z") << true;
        QTest::newRow("New York, 181 days back across a change")
            << QByteArray("America/New_York") << at("2026-03-02T17:00:00Z")
            << at("2025-09-02T04:00:00Z") << false;
    }

    // Writes one old snapshot, then records a new model so that pruning runs. Old snapshot first
    // in the list means it was kept, since snapshots stay oldest first.
    void retention() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, date);
        QFETCH(bool, kept);
        useZone(zone.constData());
        const QString old = QStringLiteral("old/model");
        testenv::writeFile(path(), history::encodeHistory({PriceSnapshot{old, date, 1, 1, 1}}));
        m_now = now;
        auto history = open();
        QCOMPARE(history->snapshots().size(), 1); // nothing is dropped at loading
        history->record({model(QStringLiteral("a/one"), 1, 1)});
        QCOMPARE(history->snapshots().first().modelId == old, kept);
        // The file matches memory: the old snapshot plus the new one, or the new one alone.
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value().size(), kept ? 2 : 1);
    }

    // recent(id, days) includes a snapshot dated at or after local midnight of the day that many
    // calendar days before today; these rows check the same rule as retention at 30 days.
    void recentBoundary_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("included");
        QTest::newRow("UTC, exactly 30 days") << QByteArray("UTC") << at("2026-06-30T12:00:00Z")
                                              << at("2026-05-31T00:00:00Z") << true;
        QTest::newRow("UTC, a second earlier") << QByteArray("UTC") << at("2026-06-30T12:00:00Z")
                                               << at("2026-05-30T23:59:59Z") << false;
        // Clocks went back on 25 October (Berlin) and 1 November (New York) 2026.
        QTest::newRow("Berlin, 30 days back across a change")
            << QByteArray("Europe/Berlin") << at("2026-11-10T10:00:00Z")
            << at("2026-10-10T22:00:00Z") << true;
        QTest::newRow("Berlin, 31 days back across a change")
            << QByteArray("Europe/Berlin") << at("2026-11-10T10:00:00Z")
            << at("2026-10-09T22:00:00Z") << false;
        // 17:00Z on 20 November is noon in New York; 21 October was in daylight time, so its
        // midnight is 04:00Z.
        QTest::newRow("New York, 30 days back across a change")
            << QByteArray("America/New_York") << at("2026-11-20T17:00:00Z")
            << at("2026-10-21T04:00:00Z") << true;
        QTest::newRow("New York, 31 days back across a change")
            << QByteArray("America/New_York") << at("2026-11-20T17:00:00Z")
            << at("2026-10-20T04:00:00Z") << false;
    }

    void recentBoundary() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, date);
        QFETCH(bool, included);
        useZone(zone.constData());
        const QString id = QStringLiteral("a/one");
        testenv::writeFile(path(), history::encodeHistory({PriceSnapshot{id, date, 1, 1, 1}}));
        m_now = now;
        auto history = open();
        QCOMPARE(history->recent(id, 30).size(), included ? 1 : 0);
    }

    // The fixture is unordered and mixes ids. Results must match the id exactly and
    // case-sensitively ("A/ONE" is excluded), and must be sorted by date ascending.
    void recentFiltersAndOrders() {
        m_now = at("2026-03-10T12:00:00Z");
        const QString id = QStringLiteral("a/one");
        testenv::writeFile(path(), history::encodeHistory({
                                       snapshot(id, "2026-03-09T00:00:00Z", 3),
                                       snapshot(QStringLiteral("A/ONE"), "2026-03-08T00:00:00Z", 9),
                                       snapshot(id, "2026-03-07T00:00:00Z", 1),
                                       snapshot(QStringLiteral("b/two"), "2026-03-07T00:00:00Z", 9),
                                       snapshot(id, "2026-03-08T00:00:00Z", 2),
                                       snapshot(id, "2026-01-01T00:00:00Z", 0.5),
                                   }));
        auto history = open();
        // Today is 10 March: 30 days back excludes the January snapshot. The remaining three,
        // ordered 7, 8, 9 March, give 1, 2, 3.
        QCOMPARE(history->recentPrices(id, 30), (QVariantList{1.0, 2.0, 3.0}));
        // Two days back is 8 March at midnight, so 7 March drops out.
        QCOMPARE(history->recentPrices(id, 2), (QVariantList{2.0, 3.0}));
        QCOMPARE(history->recentPrices(id, 0), QVariantList());
        QCOMPARE(history->recentPrices(QStringLiteral("none/x"), 30), QVariantList());
        // A 365-day window also reaches 1 January, giving all four a/one snapshots.
        QCOMPARE(history->recent(id, 365).size(), 4);
    }

    // Only the exact form yyyy-MM-ddThh:mm:ss with an upper-case Z or a ±hh:mm offset is accepted,
    // and the instant must fall between year 1 and year 9999 in UTC.
    void parseDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: rejected
        QTest::newRow("Z") << "2026-03-01T23:00:00Z" << at("2026-03-01T23:00:00Z");
        QTest::newRow("offset") << "2026-03-02T00:00:00+01:00" << at("2026-03-01T23:00:00Z");
        QTest::newRow("negative offset")
            << "2026-03-01T19:00:00-04:00" << at("2026-03-01T23:00:00Z");
        // Fractional seconds are rejected even when zero.
        QTest::newRow("fractional seconds") << "2026-03-01T23:00:00.000Z" << QDateTime();
        QTest::newRow("no zone") << "2026-03-01T23:00:00" << QDateTime();
        QTest::newRow("date only") << "2026-03-01" << QDateTime();
        QTest::newRow("space") << "2026-03-01 23:00:00Z" << QDateTime();
        QTest::newRow("no such day") << "2026-02-30T00:00:00Z" << QDateTime();
        QTest::newRow("hour 24") << "2026-03-01T24:00:00Z" << QDateTime();
        QTest::newRow("lower case") << "2026-03-01t23:00:00z" << QDateTime();
        QTest::newRow("first second") << "0001-01-01T00:00:00Z" << at("0001-01-01T00:00:00Z");
        // One hour east of UTC, local midnight of 1 January, year 1, is an instant before year 1
        // in UTC, so it is rejected.
        QTest::newRow("offset back before year 1") << "0001-01-01T00:00:00+01:00" << QDateTime();
        QTest::newRow("offset on past year 9999") << "9999-12-31T23:30:00-01:00" << QDateTime();
        // The year is written in non-ASCII digits; only ASCII digits are accepted.
        QTest::newRow("other digits") << QStringLiteral("٢٠٢٦-03-01T23:00:00Z") << QDateTime();
    }

    void parseDate() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = history::parseDate(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected);
            // formatDate must produce text parseDate accepts and that yields the same instant.
            QCOMPARE(history::parseDate(history::formatDate(*parsed)), parsed);
        }
    }

    void brokenFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = R"({"modelId":"a/one","date":"2026-02-01T00:00:00Z",)"
                                R"("inputPrice":1,"outputPrice":2,"blendedPrice":1.25})";
        QTest::newRow("not JSON") << QByteArray("[{\"modelId\":");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("an object") << good;
        // The whole file is rejected when any element has a bad date, not only that element.
        QTest::newRow("fractional seconds")
            << "[" + good +
                   R"(,{"modelId":"b","date":"2026-02-01T00:00:00.5Z",)"
                   R"("inputPrice":1,"outputPrice":2,"blendedPrice":1.25}])";
        QTest::newRow("missing price")
            << "[" + good +
                   R"(,{"modelId":"b","date":"2026-02-01T00:00:00Z","inputPrice":1,)"
                   R"("outputPrice":2}])";
        QTest::newRow("price as text")
            << QByteArray(R"([{"modelId":"a","date":"2026-02-01T00:00:00Z","inputPrice":"1",)"
                          R"("outputPrice":2,"blendedPrice":1.25}])");
        QTest::newRow("element not an object") << "[" + good + ",3]";
    }

    // An unreadable file loads as empty and stays untouched. The first record() that writes
    // renames it to the path plus ".broken-" and the current time as yyyyMMddThhmmss in UTC, then
    // writes a fresh file. failOnWarning makes any other warning fail the test, so exactly one
    // warning is emitted.
    void brokenFileIsKeptAside() {
        QFETCH(QByteArray, content);
        testenv::writeFile(path(), content);
        useZone("UTC");
        m_now = at("2026-12-12T13:05:00Z");
        auto history = open();
        QCOMPARE(history->count(), 0);
        QCOMPARE(testenv::readFile(path()), content); // loading alone touches nothing

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "could not be read .*moved it to .*history.json.broken-"
                                 "20261212T130500")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        history->record({model(QStringLiteral("a/one"), 1, 1)});
        QCOMPARE(brokenCopies(path()),
                 QStringList{QStringLiteral("history.json.broken-20261212T130500")});
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20261212T130500")), content);
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value(), history->snapshots());
        QCOMPARE(history->count(), 1);
    }

    // The first broken name is taken, so "-2" is appended and the earlier copy is left as it was.
    void brokenCopiesDoNotOverwriteEachOther() {
        m_now = at("2026-12-12T13:05:00Z");
        testenv::writeFile(path() + QStringLiteral(".broken-20261212T130500"), "first");
        testenv::writeFile(path(), "second");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        open()->record({model(QStringLiteral("a/one"), 1, 1)});
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20261212T130500")),
                 QByteArray("first"));
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20261212T130500-2")),
                 QByteArray("second"));
    }

    // A directory at the history path is moved aside whole, with its contents, and a new file is
    // written at the path.
    void directoryAtThePath() {
        QVERIFY(QDir().mkpath(path()));
        testenv::writeFile(path() + QStringLiteral("/keep.txt"), "mine");
        m_now = at("2026-12-12T13:05:00Z");
        auto history = open();
        QCOMPARE(history->count(), 0);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("it is a directory.*moved it to")));
        history->record({model(QStringLiteral("a/one"), 1, 1)});
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20261212T130500/keep.txt")),
                 QByteArray("mine"));
        QCOMPARE(history::decodeHistory(testenv::readFile(path())).value().size(), 1);
    }

    // With only write permission the owner cannot read the file, so it counts as broken and is
    // moved aside.
    void unreadableFileIsKeptAside() {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        testenv::writeFile(path(), "[]");
        QFile::setPermissions(path(), QFileDevice::WriteOwner);
        auto history = open();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        history->record({model(QStringLiteral("a/one"), 1, 1)});
        QCOMPARE(brokenCopies(path()).size(), 1);
    }

    void writeFailureKeepsTheHistory_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("parent is a file") << "parent is a file";
        QTest::newRow("read-only directory") << "read-only directory";
        QTest::newRow("disk full") << "disk full";
    }

    // Each row makes the write fail in its own way. The new snapshots must still be held in memory
    // and reported once, while the old file must stay whole.
    void writeFailureKeepsTheHistory() {
        QFETCH(QString, how);
        const QByteArray before =
            history::encodeHistory({snapshot(QStringLiteral("a/one"), "2026-02-28T00:00:00Z", 1)});
        QString historyPath = path();
        if (how == QLatin1String("parent is a file")) {
            testenv::writeFile(m_dir->filePath(QStringLiteral("blocker")), "x");
            // The parent is a regular file, so neither the directory nor the history file can be
            // created, and there is nothing to load.
            historyPath = m_dir->filePath(QStringLiteral("blocker/history.json"));
        } else {
            testenv::writeFile(path(), before);
        }
        PriceHistory history(historyPath, clock());
        QSignalSpy changed(&history, &PriceHistory::snapshotsChanged);

        // Many models, so that the new file is far larger than the old one.
        QList<AIModel> models;
        // Model i is priced i and i, so each model has a distinct id and the encoded output is far
        // above the 4096-byte limit set below.
        for (int i = 0; i < 200; ++i)
            models.append(model(QStringLiteral("p/model-%1").arg(i), i, i));
        const QFileInfo dir(QFileInfo(path()).absolutePath());
        rlimit savedLimit{};
        getrlimit(RLIMIT_FSIZE, &savedLimit);
        if (how == QLatin1String("read-only directory")) {
            if (geteuid() == 0)
                QSKIP("root writes into read-only directories");
            QFile::setPermissions(dir.filePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (how == QLatin1String("disk full")) {
            // A file size limit fails the write the way a full disk does (EFBIG for ENOSPC).
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = savedLimit;
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "Could not write the price history.*in memory")));
        history.record(models);
        // The limit and permissions are restored before any QCOMPARE, since a failing compare
        // returns early. Otherwise later writes would hit the limit and the temporary directory
        // could not be removed.
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        QFile::setPermissions(dir.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);

        QCOMPARE(changed.size(), 1);
        // 200 new models plus the one loaded from the old file; the row without a parent directory
        // had nothing to load.
        QCOMPARE(history.count(),
                 models.size() + (how == QLatin1String("parent is a file") ? 0 : 1));
        // A model from the failed write is still available in memory.
        QCOMPARE(history.recent(QStringLiteral("p/model-7"), 30).size(), 1);
        if (how != QLatin1String("parent is a file")) {
            // The old file is whole and alone: no half-written file, no temporary left over.
            QCOMPARE(testenv::readFile(path()), before);
            // Only history.json is left, so whatever file the failed write used has been removed.
            QCOMPARE(QDir(dir.filePath()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("history.json")});
        }
    }

    void sharedUsesTheDataDirectory() {
        // testenv::isolate() points XDG_DATA_HOME at a temporary directory.
        QCOMPARE(PriceHistory::shared().filePath(),
                 QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                     QStringLiteral("/Pricelark/history.json"));
    }
};

PRICELARK_TEST_MAIN(TestPriceHistory)
#include "tst_pricehistory.moc"
