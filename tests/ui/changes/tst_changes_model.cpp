#include "catalogue/changes/ChangeLog.h"
#include "platform/core/Paths.h"
#include "support/TestEnv.h"
#include "ui/changes/ChangesModel.h"
#include "ui/quick_sheets/SheetStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <time.h>

using namespace Qt::StringLiterals;
using changes::Kind;

namespace {

// Noon of Sunday 13 December 2026 in Auckland (UTC+13 then): the local day starts 13 hours
// before the UTC one, so a change grouped by its UTC day lands in the wrong group.
const QDateTime now = QDateTime::fromString(u"2026-12-12T23:00:00Z"_s, Qt::ISODate);

changes::LoggedChange logged(const char* seenUtc, Kind kind, const char* id, const char* name,
                             std::optional<QString> from = {}, std::optional<QString> to = {}) {
    changes::Change c;
    c.kind = kind;
    c.modelId = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    if (kind == Kind::Price)
        c.key = changes::PriceKey::Input;
    c.oldValue = std::move(from);
    c.newValue = std::move(to);
    const QDateTime seen = QDateTime::fromString(QString::fromUtf8(seenUtc), Qt::ISODate);
    return {c, seen, seen.addSecs(-3600)};
}

// Oldest first, as the app writes it. Local (Auckland) times in the comments.
QList<changes::LoggedChange> logFixture() {
    return {
        // Fri 20 Nov 11:00
        logged("2026-11-19T22:00:00Z", Kind::FreeVariantEnded, "a/alpha", "A: Alpha"),
        // Wed 9 Dec 11:00
        logged("2026-12-08T22:00:00Z", Kind::Expiration, "b/beta", "B: Beta", {}, u"2026-12-31"_s),
        // Sat 12 Dec 23:30: yesterday here, though the same UTC day as now
        logged("2026-12-12T10:30:00Z", Kind::Context, "a/alpha", "A: Alpha", u"128000"_s,
               u"200000"_s),
        // Sun 13 Dec 09:00, one fetch: its changes keep the log's order
        logged("2026-12-12T20:00:00Z", Kind::Price, "a/alpha", "A: Alpha", u"0.000002"_s,
               u"0.000001"_s),
        logged("2026-12-12T20:00:00Z", Kind::Added, "b/beta", "B: Beta"),
        logged("2026-12-12T20:00:00Z", Kind::Removed, "x/gone", "X: Gone"),
    };
}

SheetStore::Entry leaving(const QString& id, const QString& name, const QString& day) {
    SheetStore::Entry entry(id, name);
    entry.expirationDate = day;
    return entry;
}

} // namespace

class TestChangesModel : public QObject {
    Q_OBJECT

    std::unique_ptr<SheetStore> m_sheet;
    std::unique_ptr<ChangesModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    static void writeLog(const QList<changes::LoggedChange>& entries) {
        testenv::writeFile(platform::changeLogPath(), changes::encodeLog(entries));
    }

    // Each line as "Group: name · text · when", the group only on the line that opens it.
    QStringList lines() const {
        QStringList out;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex i = m_model->index(row);
            const QString group = i.data(ChangesModel::FirstInGroupRole).toBool()
                                      ? i.data(ChangesModel::GroupRole).toString() + u": "_s
                                      : u"  "_s;
            QStringList parts{i.data(ChangesModel::NameRole).toString(),
                              i.data(ChangesModel::TextRole).toString()};
            if (const QString when = i.data(ChangesModel::WhenRole).toString(); !when.isEmpty())
                parts.append(when);
            out.append(group + parts.join(u" · "_s));
        }
        return out;
    }

    int rowOf(const QString& id, const QString& text) const {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex i = m_model->index(row);
            if (i.data(ChangesModel::ModelIdRole) == id && i.data(ChangesModel::TextRole) == text)
                return row;
        }
        return -1;
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "Pacific/Auckland");
        tzset();
        QCOMPARE(now.toLocalTime().time(), QTime(12, 0));
    }

    void init() {
        m_sheet = std::make_unique<SheetStore>(QList<CuratedModel>{});
        QVERIFY(m_sheet->publish({
            {u"a/alpha"_s, u"A: Alpha"_s},
            {u"b/beta"_s, u"B: Beta"_s},
            leaving(u"c/gamma"_s, u"C: Gamma"_s, u"2026-12-20"_s),
            leaving(u"d/delta"_s, u"D: Delta"_s, u"2026-12-15"_s),
            leaving(u"e/later"_s, u"E: Later"_s, u"2027-02-01"_s),
            leaving(u"f/late"_s, u"F: Late"_s, u"2026-12-01"_s),
        }));
        writeLog(logFixture());
        m_model = std::make_unique<ChangesModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_model->setClock([] { return now; });
        m_model->setStore(&m_sheet->store());
        m_model->setWatchedIds(
            {u"a/alpha"_s, u"b/beta"_s, u"c/gamma"_s, u"e/later"_s, u"f/late"_s});
        m_model->reload();
    }

    void cleanup() {
        m_tester.reset();
        m_model.reset();
        m_sheet.reset();
        QFile::remove(platform::changeLogPath());
    }

    void groupOfADay_data() {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("group");
        QTest::newRow("a clock put back") << -1 << u"Today"_s;
        QTest::newRow("today") << 0 << u"Today"_s;
        QTest::newRow("yesterday") << 1 << u"Yesterday"_s;
        QTest::newRow("two days") << 2 << u"This week"_s;
        QTest::newRow("six days") << 6 << u"This week"_s;
        QTest::newRow("a week") << 7 << u"Earlier"_s;
    }
    void groupOfADay() {
        QFETCH(int, daysAgo);
        QFETCH(QString, group);
        const QDate today(2026, 12, 13);
        QCOMPARE(ui::changeGroupTitle(ui::changeGroupOf(today.addDays(-daysAgo), today)), group);
    }

    // Leaving soon first, the soonest first (a day past included, beyond 30 days left out);
    // then the log by local day, newest first, one fetch's changes in the log's order; only
    // the watched models.
    void watchedLinesInGroups() {
        QCOMPARE(m_model->watchedOnly(), true);
        QCOMPARE(lines(), (QStringList{
                              u"Leaving soon: Late · Was to leave 1 Dec"_s,
                              u"  Gamma · Leaves 20 Dec (7 days)"_s,
                              u"Today: Alpha · Input $2.00 → $1.00 (−50 %) · 09:00"_s,
                              u"  Beta · Added · 09:00"_s,
                              u"Yesterday: Alpha · Context 128k → 200k · 23:30"_s,
                              u"This week: Beta · Leaves 31 Dec (18 days) · Wed"_s,
                              u"Earlier: Alpha · Free variant ended · 20 Nov"_s,
                          }));
        QCOMPARE(m_model->hiddenCount(), 2);
        QCOMPARE(m_model->logEmpty(), false);
        const QModelIndex fell =
            m_model->index(rowOf(u"a/alpha"_s, u"Input $2.00 → $1.00 (−50 %)"_s));
        QCOMPARE(fell.data(ChangesModel::ToneRole).toString(), u"good"_s);
    }

    // "All models" adds the other models' lines in their places; a removed model's line
    // opens nothing.
    void allModels() {
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        m_model->setWatchedOnly(false);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(m_model->hiddenCount(), 0);
        const QStringList all = lines();
        QCOMPARE(all.size(), 9);
        QCOMPARE(all.at(1), u"  Delta · Leaves 15 Dec (2 days)"_s);
        QCOMPARE(all.at(5), u"  Gone · Removed · 09:00"_s);
        QCOMPARE(m_model->listedAt(5), false);
        QCOMPARE(m_model->listedAt(1), true);
        QCOMPARE(m_model->modelIdAt(1), u"d/delta"_s);

        m_model->setWatchedOnly(true);
        QCOMPARE(m_model->rowCount(), 7);
    }

    // The log is read when asked and after each fetch the store finishes, never kept
    // elsewhere: a change recorded meanwhile shows after the next fetch.
    void readsTheLogAgainAfterAFetch() {
        QList<changes::LoggedChange> log = logFixture();
        log.append(logged("2026-12-12T22:30:00Z", Kind::Added, "c/gamma", "C: Gamma"));
        writeLog(log);
        QCOMPARE(rowOf(u"c/gamma"_s, u"Added"_s), -1);
        QVERIFY(m_sheet->publish({{u"a/alpha"_s, u"A: Alpha"_s}, {u"c/gamma"_s, u"C: Gamma"_s}}));
        QCOMPARE(lines().first(), u"Today: Gamma · Added · 11:30"_s);
        // The new catalogue names no leaving day.
        QCOMPARE(rowOf(u"c/gamma"_s, u"Leaves 20 Dec (7 days)"_s), -1);
    }

    // No log yet, and a log that cannot be read: the lines of the models leaving soon stay,
    // and the view can say which it is.
    void missingOrBrokenLog_data() {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<bool>("error");
        QTest::newRow("no log yet") << QByteArray() << false;
        QTest::newRow("empty log") << changes::encodeLog({}) << false;
        QTest::newRow("broken") << QByteArray("{\"version\": 1, \"changes\": [{}]}") << true;
        QTest::newRow("newer format") << QByteArray("{\"version\": 9, \"changes\": []}") << true;
    }
    void missingOrBrokenLog() {
        QFETCH(QByteArray, file);
        QFETCH(bool, error);
        QFile::remove(platform::changeLogPath());
        if (!file.isNull())
            testenv::writeFile(platform::changeLogPath(), file);
        if (error)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"Could not read the change log"_s));
        m_model->reload();
        QCOMPARE(!m_model->error().isEmpty(), error);
        QCOMPARE(m_model->logEmpty(), true);
        QCOMPARE(lines(), (QStringList{u"Leaving soon: Late · Was to leave 1 Dec"_s,
                                       u"  Gamma · Leaves 20 Dec (7 days)"_s}));
    }
};

PRICELARK_TEST_MAIN(TestChangesModel)
#include "tst_changes_model.moc"
