/*
 * Tests ChangeLog, which keeps logged catalogue changes in a versioned JSON file and reads them
 * back, using a clock that each test moves by assigning m_now. Each test builds a ChangeLog on a
 * file in a fresh temporary directory, records batches of changes between a previous fetch time
 * and a seen time, and checks the file through ChangeLog::read, entries() and raw bytes. Together
 * the tests require that times keep only whole seconds and that entries are kept for 180 days. A
 * broken file or a directory at the path is renamed to a ".broken-<time>" copy, while a file of a
 * newer version is left as it is. Changes that could not be written wait in memory until a later
 * record() writes them.
 */
#include "catalogue/changes/ChangeLog.h"
#include "support/ChangeSamples.h"
#include "support/FaultFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using changes::Change;
using changes::Kind;
using changes::LoggedChange;
using changes::PriceKey;

namespace {

using samples::utcTime;

// The name is the id behind "P: ", so callers give only the id and the old and new price strings.
Change priceChange(const QString& id, const char* oldValue, const char* newValue) {
    return {Kind::Price,
            id,
            QStringLiteral("P: ") + id,
            PriceKey::Input,
            QString::fromLatin1(oldValue),
            QString::fromLatin1(newValue)};
}

// An Added change has no price key and no values, and its name is the id itself.
Change added(const QString& id) {
    return {Kind::Added, id, id, std::nullopt, std::nullopt, std::nullopt};
}

// The ids differ by index so that each entry stays distinct. Fifty of them make the batch of about
// 9 kB that the disk-full row needs.
QList<Change> manyChanges(int count) {
    QList<Change> list;
    for (int i = 0; i < count; ++i)
        list.append(
            priceChange(QStringLiteral("provider/model-%1").arg(i), "0.000001", "0.000002"));
    return list;
}

// Directories and hidden entries are matched too, since a directory found at the log path is also
// moved aside under this pattern.
QStringList brokenCopies(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".broken-*")},
                                QDir::Files | QDir::Dirs | QDir::Hidden);
}

// qFatal stops the whole run rather than one check, because every caller goes on to compare the
// returned list.
QList<LoggedChange> readBack(const QString& path) {
    auto decoded = ChangeLog::read(path);
    if (!decoded)
        qFatal("log does not read: %s", qPrintable(decoded.error()));
    return std::move(decoded).value();
}

} // namespace

class TestChangeLog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Read by the lambda from clock() through the captured this, so a later assignment changes
    // what the log sees as now.
    QDateTime m_now;

    // The log sits one directory below the temporary root, and init does not create that
    // directory.
    QString path() const { return m_dir->filePath(QStringLiteral("Pricelark/changes.json")); }
    platform::Clock clock() {
        return [this] { return m_now; };
    }

private slots:
    // Runs before every test function and every data row, so each case starts with an empty
    // directory and the same now. TZ is forced to UTC so that local-time conversions agree with
    // the UTC strings below.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("TZ", "UTC");
        m_now = utcTime("2026-08-19T10:00:00Z");
    }

    // record() takes the previous fetch time, then the seen time, then the changes. The .750
    // fraction on the first seen time is dropped, so the expected entries carry 10:00:00.
    void recordAndReadBack() {
        ChangeLog log(path(), clock());
        QSignalSpy recorded(&log, &ChangeLog::recorded);
        const Change price = priceChange(QStringLiteral("a/one"), "0.000003", "0.0000025");
        const Change expiry{
            Kind::Expiration, QStringLiteral("a/two"),     QStringLiteral("A: Two"), std::nullopt,
            std::nullopt,     QStringLiteral("2026-12-31")};
        // Fractions of a second are not kept.
        QVERIFY(log.record(utcTime("2026-08-16T09:00:00Z"), utcTime("2026-08-19T10:00:00.750Z"),
                           {price, expiry}));
        // The clock is moved a day forward before the second batch, and that batch is seen at the
        // new now.
        m_now = utcTime("2026-08-20T10:00:00Z");
        QVERIFY(
            log.record(utcTime("2026-08-19T10:00:00Z"), m_now, {added(QStringLiteral("a/three"))}));

        // Each entry is the change, its seen time and its previous fetch time, and both changes of
        // the first batch share one pair.
        const QList<LoggedChange> expected{
            {price, utcTime("2026-08-19T10:00:00Z"), utcTime("2026-08-16T09:00:00Z")},
            {expiry, utcTime("2026-08-19T10:00:00Z"), utcTime("2026-08-16T09:00:00Z")},
            {added(QStringLiteral("a/three")), utcTime("2026-08-20T10:00:00Z"),
             utcTime("2026-08-19T10:00:00Z")},
        };
        QCOMPARE(readBack(path()), expected);
        QCOMPARE(log.entries().value(), expected);
        // recorded fires once per record() call, not once per change: three changes in two calls
        // give 2.
        QCOMPARE(recorded.size(), 2);
        QCOMPARE(log.unwrittenCount(), 0);

        // These checks fix the on-disk form: a version field of 1, and seen times written in ISO
        // form with Z and no fraction.
        const QByteArray file = testenv::readFile(path());
        QVERIFY(file.contains(R"("version":1)"));
        QVERIFY(file.contains(R"("seen":"2026-08-19T10:00:00Z")"));
    }

    void everyKindRoundTrips() {
        QList<LoggedChange> all;
        // Walks every Kind from 0 to Expiration as an int, which relies on the enum values being
        // contiguous.
        for (int k = 0; k <= int(Kind::Expiration); ++k) {
            // The id holds a quote, a newline and angle brackets, and the name a non-ASCII sign,
            // so escaping is exercised.
            Change c{Kind(k),      QStringLiteral("p/m\"\n<x>"), QStringLiteral("P: M ✦"),
                     std::nullopt, QStringLiteral("1"),          std::nullopt};
            // A price change needs a key, because a logged price without one is refused (see
            // brokenFileIsKeptAside).
            if (c.kind == Kind::Price)
                c.key = PriceKey::WebSearch;
            // An invalid QDateTime as the previous fetch must also survive the round trip.
            all.append({c, utcTime("2026-01-01T00:00:00Z"), QDateTime()});
        }
        // Encodes and decodes in memory, with no file involved.
        QCOMPARE(changes::decodeLog(changes::encodeLog(all)).value(), all);
    }

    // An empty batch still returns true, but it creates no file and emits no signal.
    void nothingToRecordWritesNothing() {
        ChangeLog log(path(), clock());
        QSignalSpy recorded(&log, &ChangeLog::recorded);
        QVERIFY(log.record(utcTime("2026-08-18T10:00:00Z"), m_now, {}));
        QVERIFY(!QFileInfo::exists(path()));
        QCOMPARE(recorded.size(), 0);
        // A missing file is an empty log, not a fault.
        QVERIFY(ChangeLog::read(path()).ok());
        QCOMPARE(ChangeLog::read(path()).value().size(), 0);
    }

    // Seen at 2026-08-19 10:00, an entry is 180 days old at 2027-02-15 10:00 (12+30+31+30+31+31+15
    // days). At that instant it is still kept, and one second later it is dropped. kept counts the
    // file after one more entry is written.
    void keptFor180Days_data() {
        QTest::addColumn<QDateTime>("later");
        QTest::addColumn<int>("kept");
        QTest::newRow("exactly 180 days") << utcTime("2027-02-15T10:00:00Z") << 2;
        QTest::newRow("a second more") << utcTime("2027-02-15T10:00:01Z") << 1;
    }

    void keptFor180Days() {
        QFETCH(QDateTime, later);
        QFETCH(int, kept);
        ChangeLog log(path(), clock());
        QVERIFY(
            log.record(utcTime("2026-08-18T10:00:00Z"), m_now, {added(QStringLiteral("a/old"))}));
        m_now = later;
        // What is read is within the retention even before the next write drops the rest.
        QCOMPARE(log.entries().value().size(), kept - 1);
        QVERIFY(log.record(m_now.addDays(-1), m_now, {added(QStringLiteral("a/new"))}));
        const QList<LoggedChange> file = readBack(path());
        QCOMPARE(file.size(), kept);
        QCOMPARE(file.last().change.modelId, QStringLiteral("a/new"));
    }

    // Each row is a file that read() refuses: truncated JSON, no version, changes that are not a
    // list, an unknown kind name, a price without a key, and a seen time that does not parse.
    void brokenFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"changes\":[");
        QTest::newRow("no version") << QByteArray(R"({"changes":[]})");
        QTest::newRow("changes not a list") << QByteArray(R"({"version":1,"changes":{}})");
        QTest::newRow("unknown kind") << QByteArray(
            R"({"version":1,"changes":[{"seen":"2026-08-18T10:00:00Z","id":"a","name":"a","kind":"renamed"}]})");
        QTest::newRow("price without a key") << QByteArray(
            R"({"version":1,"changes":[{"seen":"2026-08-18T10:00:00Z","id":"a","name":"a","kind":"price"}]})");
        QTest::newRow("time that is no time") << QByteArray(
            R"({"version":1,"changes":[{"seen":"yesterday","id":"a","name":"a","kind":"added"}]})");
    }

    // The read error names the path. record() still succeeds: it renames the file to path plus
    // ".broken-" and now as yyyyMMddTHHmmss (20260819T100000 here), then writes a new log that
    // holds only the new entry.
    void brokenFileIsKeptAside() {
        QFETCH(QByteArray, content);
        testenv::writeFile(path(), content);
        QVERIFY(!ChangeLog::read(path()).ok());
        QVERIFY(ChangeLog::read(path()).error().contains(path()));

        ChangeLog log(path(), clock());
        QVERIFY(!log.entries().ok());
        // ignoreMessage also makes the test fail if no such warning is printed, so the move must
        // be reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        QVERIFY(
            log.record(utcTime("2026-08-18T10:00:00Z"), m_now, {added(QStringLiteral("a/one"))}));
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20260819T100000")), content);
        QCOMPARE(readBack(path()).size(), 1);
    }

    // Both moves happen at the same now and so share one timestamp name. The second copy gets a
    // "-2" suffix and the first is kept intact.
    void brokenCopiesAreNeverOverwritten() {
        ChangeLog log(path(), clock());
        testenv::writeFile(path(), "first");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        QVERIFY(log.record(m_now, m_now, {added(QStringLiteral("a/one"))}));
        testenv::writeFile(path(), "second");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        QVERIFY(log.record(m_now, m_now, {added(QStringLiteral("a/two"))}));
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20260819T100000")),
                 QByteArray("first"));
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20260819T100000-2")),
                 QByteArray("second"));
    }

    // The whole directory is renamed with its contents, and the warning names it as a directory.
    void directoryAtThePathIsMovedAside() {
        QVERIFY(QDir().mkpath(path()));
        testenv::writeFile(path() + QStringLiteral("/keep.txt"), "mine");
        ChangeLog log(path(), clock());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("it is a directory.*moved it to")));
        QVERIFY(log.record(m_now, m_now, {added(QStringLiteral("a/one"))}));
        QCOMPARE(testenv::readFile(path() + QStringLiteral(".broken-20260819T100000/keep.txt")),
                 QByteArray("mine"));
        QCOMPARE(readBack(path()).size(), 1);
    }

    // A version-2 file is neither overwritten nor moved aside. record() returns false, the change
    // waits in memory, and read() reports the newer format.
    void newerFormatIsLeftAlone() {
        const QByteArray newer = R"({"version":2,"changes":[{"whatever":true}]})";
        testenv::writeFile(path(), newer);
        ChangeLog log(path(), clock());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("newer program")));
        QVERIFY(!log.record(m_now, m_now, {added(QStringLiteral("a/one"))}));
        QCOMPARE(testenv::readFile(path()), newer);
        QVERIFY(brokenCopies(path()).isEmpty());
        QCOMPARE(log.unwrittenCount(), 1);
        QVERIFY(ChangeLog::read(path()).error().contains(QStringLiteral("newer")));
    }

    void brokenFileThatCannotBeMovedStays() {
        testenv::writeFile(path(), "broken");
        ChangeLog log(path(), clock());
        {
            // The read-only state holds only inside this block, so the rename of the broken file
            // fails here and succeeds later.
            const ReadOnlyDirectory readOnly(QFileInfo(path()).absolutePath());
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("nor moved aside.*in memory")));
            // Not even tried: nothing is written where the broken file still is.
            QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not write")));
            QVERIFY(!log.record(m_now, m_now, {added(QStringLiteral("a/one"))}));
        }
        QCOMPARE(testenv::readFile(path()), QByteArray("broken"));
        QVERIFY(brokenCopies(path()).isEmpty());
        QCOMPARE(log.unwrittenCount(), 1);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to")));
        // An empty batch half an hour on still moves the broken file and writes the one change
        // that waited.
        QVERIFY(log.record(m_now, m_now.addSecs(1800), {}));
        QCOMPARE(brokenCopies(path()).size(), 1);
        QCOMPARE(readBack(path()).size(), 1);
    }

    void failedWriteKeepsTheChanges_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("read-only directory") << "read-only directory";
        QTest::newRow("parent is a file") << "parent is a file";
    }

    // In the "parent is a file" row the log path lies under a regular file, so no directory can be
    // made for it. The other rows first write a one-entry log so that its bytes can be compared
    // after the failed write.
    void failedWriteKeepsTheChanges() {
        QFETCH(QString, how);
        const bool blocked = how == QLatin1String("parent is a file");
        QString logPath = path();
        QByteArray before;
        if (blocked) {
            testenv::writeFile(m_dir->filePath(QStringLiteral("blocker")), "x");
            logPath = m_dir->filePath(QStringLiteral("blocker/changes.json"));
        } else {
            // A separate ChangeLog writes the first entry a minute before now and is destroyed
            // before the log under test is built.
            ChangeLog(path(), clock())
                .record(m_now.addDays(-1), m_now.addSecs(-60), {added(QStringLiteral("a/first"))});
            before = testenv::readFile(path());
            QVERIFY(!before.isEmpty());
        }
        const QString dir = QFileInfo(path()).absolutePath();
        ChangeLog log(logPath, clock());
        {
            // Each row turns on at most one fault, and that fault ends with this block.
            std::optional<ReadOnlyDirectory> readOnly;
            std::optional<FileSizeLimit> diskFull;
            if (how == QLatin1String("read-only directory"))
                readOnly.emplace(dir);
            else if (how == QLatin1String("disk full"))
                diskFull.emplace(4096);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "Could not write the change log.*in memory")));
            // Some 9 kB: beyond the size limit, within the file's write buffer, so that the
            // full disk shows only when the buffer is flushed.
            QVERIFY(!log.record(m_now.addSecs(-60), m_now, manyChanges(50)));
        }
        if (!blocked) {
            // The old file is whole and alone: nothing half-written, no temporary file left.
            QCOMPARE(testenv::readFile(path()), before);
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("changes.json")});
            // One entry from the file plus the fifty that wait in memory give 51.
            QCOMPARE(log.entries().value().size(), 51);
        }
        QCOMPARE(log.unwrittenCount(), 50);

        // Once the disk takes it again, the next recording writes what waited.
        if (blocked)
            QFile::remove(m_dir->filePath(QStringLiteral("blocker")));
        // Half an hour later, an empty batch writes the waiting entries. The blocked log never had
        // an earlier entry, so it ends with 50 where the others end with 51.
        m_now = m_now.addSecs(1800);
        QVERIFY(log.record(m_now.addSecs(-1800), m_now, {}));
        QCOMPARE(log.unwrittenCount(), 0);
        QCOMPARE(readBack(logPath).size(), blocked ? 50 : 51);
    }
};

PRICELARK_TEST_MAIN(TestChangeLog)
#include "tst_changelog.moc"
