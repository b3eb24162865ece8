// The change log end to end: the real tray sees a real catalogue, then a later real one, and
// `pricelark --changes --format json` lists what a diff of the two files finds. The expected
// changes are worked out here from the two documents alone (ids by set, input and output prices
// as exact decimals), not with the program's own diff.

#include "platform/core/Paths.h"
#include "support/FakeWatcher.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QtTest>

namespace {

const QString appService = QStringLiteral("app.pricelark.Pricelark");

QJsonObject entriesById(const QByteArray& document) {
    QJsonObject byId;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(document)[QLatin1String("data")].toArray()) {
        const QString id = entry[QLatin1String("id")].toString();
        if (!byId.contains(id))
            byId.insert(id, entry);
    }
    return byId;
}

// A decimal text as digits without leading or trailing zeros and the power of ten they are
// multiplied by ("0.000000450" → "45e-8"), so that equal values compare equal.
QString exactDecimal(const QString& text) {
    const QStringList parts = text.toLower().split(QLatin1Char('e'));
    QString mantissa = parts.at(0);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    qint64 exponent = parts.size() > 1 ? parts.at(1).toLongLong() : 0;
    if (point >= 0) {
        exponent -= mantissa.size() - point - 1;
        mantissa.remove(point, 1);
    }
    while (mantissa.startsWith(QLatin1Char('0')))
        mantissa.remove(0, 1);
    if (mantissa.isEmpty())
        return QStringLiteral("0");
    while (mantissa.endsWith(QLatin1Char('0'))) {
        mantissa.chop(1);
        ++exponent;
    }
    return (negative ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('e') +
           QString::number(exponent);
}

QString priceText(const QJsonValue& value) {
    return value.isString() ? value.toString() : QStringLiteral("null");
}

// What the two documents say changed: "added <id>", "removed <id>" (a free variant whose
// paid model stays included), "input <id> <old> -> <new>", "output …".
QSet<QString> expectedChanges(const QByteArray& older, const QByteArray& newer) {
    const QJsonObject before = entriesById(older);
    const QJsonObject after = entriesById(newer);
    QSet<QString> changes;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key())) {
            changes.insert(QStringLiteral("added ") + it.key());
            continue;
        }
        for (const auto& [wire, key] : {std::pair{"prompt", "input"}, {"completion", "output"}}) {
            const QJsonValue a = before[it.key()][QLatin1String("pricing")][QLatin1String(wire)];
            const QJsonValue b = it.value()[QLatin1String("pricing")][QLatin1String(wire)];
            const bool same = a.isString() && b.isString()
                                  ? exactDecimal(a.toString()) == exactDecimal(b.toString())
                                  : a.isString() == b.isString();
            if (!same)
                changes.insert(QLatin1String(key) + QLatin1Char(' ') + it.key() + QLatin1Char(' ') +
                               priceText(a) + QStringLiteral(" -> ") + priceText(b));
        }
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changes.insert(QStringLiteral("removed ") + it.key());
    return changes;
}

} // namespace

class TestChangesProcess : public QObject {
    Q_OBJECT

    LoopbackServer m_server;
    testenv::FakeWatcher m_watcher;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QStringList addresses() const {
        return {QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                QStringLiteral("--config-url"), m_server.url("/config.json").toString()};
    }

    void activateAction(const QString& action) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            appService, QStringLiteral("/app/pricelark/Pricelark"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        call << action << QVariant::fromValue(QVariantList()) << QVariantMap();
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    // Runs the program once in the terminal: its output, or nothing when it failed.
    QByteArray run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(PRICELARK_BINARY), arguments + addresses());
        if (!process.waitForFinished(20000) || process.exitCode() != 0) {
            qWarning() << "pricelark" << arguments << "failed:" << process.readAllStandardError();
            return {};
        }
        return process.readAllStandardOutput();
    }

private slots:
    void initTestCase() {
        m_server.setResponse("/config.json", 404, "{}");
        QVERIFY(m_watcher.start());
    }

    void trayLogsWhatChangedBetweenTwoRealCatalogues() {
        const QByteArray older = testenv::fixture(QStringLiteral("2025-11-11.json"));
        const QByteArray newer = testenv::fixture(QStringLiteral("2026-08-19.json"));
        m_server.setResponse("/api/v1/models", 200, older);

        QProcess tray;
        tray.setProcessEnvironment(environment());
        tray.setProcessChannelMode(QProcess::ForwardedChannels);
        tray.start(QStringLiteral(PRICELARK_BINARY), addresses());
        QVERIFY(tray.waitForStarted(10000));
        QVERIFY2(m_watcher.waitForItems(1, 20000), "the app's status item never registered");
        // The first catalogue is only the baseline: nothing to compare it with.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(platform::changeBaselinePath()), 20000);
        QVERIFY(!QFile::exists(platform::changeLogPath()));
        QCOMPARE(run({QStringLiteral("--changes")}), QByteArray("No changes.\n"));

        m_server.setResponse("/api/v1/models", 200, newer);
        activateAction(QStringLiteral("refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(platform::changeLogPath()), 20000);
        activateAction(QStringLiteral("quit"));
        QVERIFY(tray.waitForFinished(20000));

        const QByteArray printed =
            run({QStringLiteral("--changes"), QStringLiteral("--format"), QStringLiteral("json")});
        QJsonParseError error;
        const QJsonArray logged =
            QJsonDocument::fromJson(printed, &error)[QLatin1String("changes")].toArray();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QSet<QString> found;
        QSet<QString> fetchPairs;
        for (const QJsonValue& v : logged) {
            const QJsonObject c = v.toObject();
            const QString kind = c[QLatin1String("kind")].toString();
            const QString id = c[QLatin1String("id")].toString();
            fetchPairs.insert(c[QLatin1String("previousFetch")].toString() + QLatin1Char(' ') +
                              c[QLatin1String("seen")].toString());
            if (kind == QLatin1String("added"))
                found.insert(QStringLiteral("added ") + id);
            else if (kind == QLatin1String("removed") ||
                     kind == QLatin1String("free_variant_ended"))
                found.insert(QStringLiteral("removed ") + id);
            else if (kind == QLatin1String("price") &&
                     (c[QLatin1String("key")] == QLatin1String("input") ||
                      c[QLatin1String("key")] == QLatin1String("output")))
                found.insert(c[QLatin1String("key")].toString() + QLatin1Char(' ') + id +
                             QLatin1Char(' ') + priceText(c[QLatin1String("old")]) +
                             QStringLiteral(" -> ") + priceText(c[QLatin1String("new")]));
        }
        const QSet<QString> expected = expectedChanges(older, newer);
        QCOMPARE(expected.size(), 388 + 180 + 61 + 62); // the documents, as read here
        QCOMPARE(found - expected, QSet<QString>());
        QCOMPARE(expected - found, QSet<QString>());
        // All between the same two fetches (whole seconds, maybe the same one here).
        QCOMPARE(fetchPairs.size(), 1);
        const QStringList times = fetchPairs.begin()->split(QLatin1Char(' '));
        QVERIFY2(!times.at(0).isEmpty() && times.at(0) <= times.at(1),
                 qPrintable(*fetchPairs.begin()));
    }
};

PRICELARK_TEST_MAIN(TestChangesProcess)
#include "tst_changesprocess.moc"
