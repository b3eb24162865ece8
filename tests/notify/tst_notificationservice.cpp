/*
 * Tests a notification service that compares each fetched catalogue with the one it last stored,
 * announces new models, fires price alerts when a watched price falls to or below its threshold,
 * and posts catalogue-change notices for watched models. A recording desktop takes the place of
 * the platform notifier: it keeps every posted notice and answers permission queries one
 * event-loop turn later. Each test starts in a fresh temporary directory. reopenSettings copies
 * the settings file to a new path and reads it back, so state that must survive a relaunch is
 * checked as a later run would see it. makeService waits until the service has learnt its
 * permission before a test drives it.
 */
#include "notify/Notices.h"
#include "notify/NotificationService.h"
#include "platform/core/Settings.h"
#include "support/ChangeSamples.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <limits>

using notices::Notice;
using Authorization = platform::DesktopNotifications::Authorization;

namespace {

// Records what the service posts; answers authorisation queries with `answer`, later, as the
// desktop does.
class RecordingDesktop : public platform::DesktopNotifications {
public:
    // Permission handed to every queryAuthorization callback; tests change it and then call
    // serverChanged to act out the user toggling notices.
    Authorization answer = Authorization::Authorized;
    // Every notice the service posts, in posting order; tests compare this list and clear it
    // between steps.
    QList<Notice> posted;

    void post(const QString& identifier, const QString& title, const QString& body) override {
        posted.append(Notice{identifier, title, body});
    }
    void queryAuthorization(QObject* context, AuthorizationCallback done) override {
        // The zero-delay timer delivers the answer on the next event-loop turn, not inside the
        // call, so a freshly built service still reports NotDetermined until the loop runs; with
        // `context` as the timer's context object, Qt drops the call if that object is destroyed
        // first.
        QTimer::singleShot(0, context, [this, done] { done(answer); });
    }
    // Makes the service ask again, which is how tests flip between Denied and Authorized in the
    // middle of a run.
    void serverChanged() { emit authorizationMayHaveChanged(); }
};

// Builds a catalogue entry whose input, output and blended prices all equal `blended`; without a
// name it is called "Provider: <id>", so its short name in alert titles is the id itself.
AIModel model(const QString& id, double blended, const QString& name = {}) {
    AIModel m;
    m.id = id;
    m.name = name.isEmpty() ? QStringLiteral("Provider: ") + id : name;
    m.inputPrice = blended;
    m.outputPrice = blended;
    m.blendedPrice = blended;
    return m;
}

// A router: its price depends on the model it picks (held as 0).
AIModel variable(const QString& id) {
    AIModel m = model(id, 0);
    m.variablePrice = true;
    return m;
}

// A model whose prices follow the time of day: the top-level prices are those of the hour it
// was fetched, the windows list both the peak and the discount prices.
AIModel windowed(const QString& id, double input, double output, double peakInput,
                 double peakOutput, double offInput, double offOutput) {
    // The top-level prices are the ones passed as input and output; the first window carries the
    // peak prices and the second, whose bounds are the first's swapped, the discount prices.
    AIModel m = model(id, 0);
    m.inputPrice = input;
    m.outputPrice = output;
    m.blendedPrice = blendedPriceOf(input, output);
    m.timeWindows = {{800, 2000, std::nullopt, {peakInput, peakOutput, std::nullopt}},
                     {2000, 800, std::nullopt, {offInput, offOutput, std::nullopt}}};
    return m;
}

// A catalogue change of a model "p/<name>" named "P: <name>".
changes::Change priceChange(const char* name, changes::PriceKey key, const char* before,
                            const char* after) {
    // Ids are "p/<name>" and names "P: <name>", so notice titles, which the expectations show use
    // the part after the colon, read just "<name>".
    const QString id = QStringLiteral("p/") + QLatin1String(name);
    return {changes::Kind::Price,
            id,
            QStringLiteral("P: ") + QLatin1String(name),
            key,
            QLatin1String(before),
            QLatin1String(after)};
}

// Builds a change with no price key or values; `kind` defaults to Removed, and FreeVariantEnded
// gets a body of its own in the expectations.
changes::Change removal(const char* name, changes::Kind kind = changes::Kind::Removed) {
    const QString id = QStringLiteral("p/") + QLatin1String(name);
    return {kind,         id,           QStringLiteral("P: ") + QLatin1String(name),
            std::nullopt, std::nullopt, std::nullopt};
}

// Keeps the expiry as raw text; tests pass plain dates, date-times and text that is no date at
// all, and the service must cope with each.
ORModel leaving(const char* name, const char* day) {
    ORModel entry;
    entry.id = QStringLiteral("p/") + QLatin1String(name);
    entry.name = QStringLiteral("P: ") + QLatin1String(name);
    entry.expirationDate = QLatin1String(day);
    return entry;
}

// Built from UTF-8 so that expected bodies can hold the arrow character.
Notice notice(const char* identifier, const char* title, const char* body) {
    return Notice{QString::fromUtf8(identifier), QString::fromUtf8(title), QString::fromUtf8(body)};
}

QStringList titles(const QList<Notice>& posted) {
    QStringList list;
    for (const Notice& n : posted)
        list.append(n.title);
    return list;
}

// Produces `count` ids from "<prefix>0" to "<prefix><count-1>", e.g. ids(3) gives p/m0, p/m1,
// p/m2; a count of zero yields an empty list.
QStringList ids(int count, const QString& prefix = QStringLiteral("p/m")) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

} // namespace

namespace notices {
// Readable failures.
char* toString(const Notice& n) {
    // QTest finds this overload by argument-dependent lookup and uses it to print both sides when
    // a comparison of notices fails; the buffer comes from QTest::toString, and QTest frees it.
    return QTest::toString(QStringLiteral("{%1 | %2 | %3}").arg(n.identifier, n.title, n.body));
}
} // namespace notices

class TestNotificationService : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Replaced by reopenSettings on each simulated launch; every service is built on *m_settings,
    // which is why dropIsToldOnce destroys its service before reopening.
    std::unique_ptr<QSettings> m_settings;
    RecordingDesktop m_desktop;

    // Counts simulated launches; each launch reads a settings file of its own named by this
    // counter, e.g. settings-0.ini, then settings-1.ini after the first reopen.
    int m_launches = 0;

    QString settingsPath() const {
        return m_dir->filePath(QStringLiteral("settings-%1.ini").arg(m_launches));
    }

    // Writes the settings file and reads it back afresh, as the next launch would. (A copy:
    // QSettings keeps the values of a file it has seen in memory, in their original types,
    // so reopening the same path in this process would not read what the file holds.)
    void reopenSettings() {
        // sync flushes pending writes so the copy below holds every value set so far; the object
        // is destroyed before the counter moves on to the next path.
        m_settings->sync();
        m_settings.reset();
        const QString previous = settingsPath();
        ++m_launches;
        QVERIFY(QFile::copy(previous, settingsPath()));
        m_settings = platform::settingsAt(settingsPath());
    }

    std::unique_ptr<NotificationService> makeService() {
        // Built on the fixture's current settings and its recording desktop.
        auto service = std::make_unique<NotificationService>(*m_settings, m_desktop);
        // The desktop answers the service's first question on the next turn of the loop.
        if (!QTest::qWaitFor([&] { return service->permission() == m_desktop.answer; }))
            qFatal("the service never learnt its permission");
        return service;
    }

private slots:
    // Runs before each test function and each data row: a fresh directory, the launch counter at
    // zero, the default Authorized answer and an empty record, so no test sees another's settings
    // or notices.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_launches = 0;
        m_settings = platform::settingsAt(settingsPath());
        m_desktop.answer = Authorization::Authorized;
        m_desktop.posted.clear();
    }

    void cleanup() {
        // The settings object is destroyed before the directory, so any write it makes on
        // destruction lands before the temporary directory deletes its files.
        m_settings.reset();
        m_dir.reset();
    }

    void permissionFollowsTheDesktop() {
        m_desktop.answer = Authorization::Denied;
        NotificationService service(*m_settings, m_desktop);
        // The query is only scheduled at this point, so the constructor leaves the permission
        // undetermined.
        QCOMPARE(service.permission(), Authorization::NotDetermined);
        // The spy is attached before the event loop runs, so it sees the first answer as well as
        // the later one, hence the count of two below.
        QSignalSpy changed(&service, &NotificationService::permissionChanged);
        QTRY_COMPARE(service.permission(), Authorization::Denied);
        // The QML-facing properties "authorized" and "permission" mirror permission().
        QVERIFY(!service.property("authorized").toBool());

        m_desktop.answer = Authorization::Authorized;
        m_desktop.serverChanged();
        QTRY_COMPARE(service.permission(), Authorization::Authorized);
        QVERIFY(service.property("authorized").toBool());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(service.property("permission").value<Authorization>(), Authorization::Authorized);
    }

    void firstObservationOnlyRecords() {
        auto service = makeService();
        const QStringList catalogue = ids(300);
        // With nothing stored, the first catalogue only becomes the seen list: 300 ids are
        // recorded without a single notice.
        service->observeCatalog(catalogue, {});
        QVERIFY(m_desktop.posted.isEmpty());
        reopenSettings();
        // Checked after a reopen, so the list is proven to be in the file and not only in memory.
        QCOMPARE(m_settings->value(NotificationService::seenIdsKey).toStringList(), catalogue);
    }

    void newModels_data() {
        // Each row gives how many new ids appear and the titles expected: up to three are
        // announced one by one, and from four on the rest collapse into one notice, e.g. seven
        // gives three single notices and "4 more new models".
        QTest::addColumn<int>("newCount");
        QTest::addColumn<QStringList>("titles");
        const QString one = QStringLiteral("New model available");
        QTest::newRow("none") << 0 << QStringList();
        QTest::newRow("two") << 2 << QStringList{one, one};
        QTest::newRow("three") << 3 << QStringList{one, one, one};
        QTest::newRow("four") << 4
                              << QStringList{one, one, one, QStringLiteral("1 more new models")};
        QTest::newRow("seven") << 7
                               << QStringList{one, one, one, QStringLiteral("4 more new models")};
    }

    void newModels() {
        QFETCH(int, newCount);
        QFETCH(QStringList, titles);
        auto service = makeService();
        const QStringList known = ids(5, QStringLiteral("old/m"));
        // The five known ids form the first, silent observation.
        service->observeCatalog(known, {});

        // New ids interleaved with known ones; notices follow catalogue order.
        QStringList catalogue;
        QHash<QString, QString> names;
        const QStringList fresh = ids(newCount, QStringLiteral("new/m"));
        // Runs to the longer list; with newCount 2 the catalogue is new/m0, old/m0, new/m1,
        // old/m1, old/m2, old/m3, old/m4.
        for (qsizetype i = 0; i < std::max(known.size(), fresh.size()); ++i) {
            if (i < fresh.size()) {
                catalogue.append(fresh.at(i));
                names.insert(fresh.at(i), QStringLiteral("New: Model ") + QString::number(i));
            }
            if (i < known.size())
                catalogue.append(known.at(i));
        }
        service->observeCatalog(catalogue, names);

        QStringList postedTitles;
        for (const Notice& n : m_desktop.posted)
            postedTitles.append(n.title);
        QCOMPARE(postedTitles, titles);
        // Only the first three new ids get notices of their own, identified as "new-model-<id>"
        // with the model's name as the body.
        for (qsizetype i = 0; i < std::min<qsizetype>(newCount, 3); ++i) {
            QCOMPARE(m_desktop.posted.at(i).identifier, QStringLiteral("new-model-") + fresh.at(i));
            QCOMPARE(m_desktop.posted.at(i).body, names.value(fresh.at(i)));
        }
        if (newCount > 3)
            QCOMPARE(m_desktop.posted.last(),
                     (Notice{QStringLiteral("new-model-extra"), titles.last(),
                             QStringLiteral("Open Pricelark to see them.")}));
        // The seen list becomes the whole new catalogue, in its own order.
        QCOMPARE(m_settings->value(NotificationService::seenIdsKey).toStringList(), catalogue);
    }

    void unnamedModelIsCalledByItsId() {
        auto service = makeService();
        service->observeCatalog({QStringLiteral("a/x")}, {});
        service->observeCatalog({QStringLiteral("a/x"), QStringLiteral("b/y")}, {});
        // With no name known, the body falls back to the id.
        QCOMPARE(m_desktop.posted,
                 (QList<Notice>{{QStringLiteral("new-model-b/y"),
                                 QStringLiteral("New model available"), QStringLiteral("b/y")}}));
    }

    void repeatedCatalogueIdIsToldOnce() {
        auto service = makeService();
        service->observeCatalog({QStringLiteral("a/x")}, {});
        // b/y appears twice in the same answer, yet yields a single notice.
        service->observeCatalog(
            {QStringLiteral("b/y"), QStringLiteral("a/x"), QStringLiteral("b/y")}, {});
        QCOMPARE(m_desktop.posted.size(), 1);
        QCOMPARE(m_desktop.posted.first().identifier, QStringLiteral("new-model-b/y"));
    }

    void seenListIsReplacedNotMerged() {
        auto service = makeService();
        const QString a = QStringLiteral("a/x");
        const QString b = QStringLiteral("b/y");
        service->observeCatalog({a, b}, {});
        // Dropping b posts nothing; the stored list now holds only a.
        service->observeCatalog({a}, {});
        QVERIFY(m_desktop.posted.isEmpty());
        // b left the catalogue and came back: it is new again.
        service->observeCatalog({a, b}, {});
        QCOMPARE(m_desktop.posted.size(), 1);
        QCOMPARE(m_desktop.posted.first().identifier, QStringLiteral("new-model-b/y"));
    }

    // What the settings file holds at the next launch decides whether the first observation
    // only records or announces.
    void storedSeenList_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: key absent
        QTest::addColumn<int>("announced");
        // With nothing stored, and likewise with a stored empty list, the first observation only
        // records.
        QTest::newRow("absent") << QVariant() << 0;
        // What an earlier version stored after an empty catalogue: it knows of no model.
        QTest::newRow("empty list") << QVariant(QStringList()) << 0;
        // A stored "a/x" makes b/y new, so one notice; a stored list equal to the catalogue
        // announces nothing.
        QTest::newRow("one id") << QVariant(QStringList{QStringLiteral("a/x")}) << 1;
        QTest::newRow("two ids") << QVariant(
                                        QStringList{QStringLiteral("a/x"), QStringLiteral("b/y")})
                                 << 0;
        // A value of the wrong type is treated like an absent one: the observation records
        // silently.
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02")) << 0;
        QTest::newRow("a map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << 0;
    }

    void storedSeenList() {
        QFETCH(QVariant, stored);
        QFETCH(int, announced);
        // An invalid variant means the key is never written at all.
        if (stored.isValid())
            m_settings->setValue(NotificationService::seenIdsKey, stored);
        m_settings->setValue(QStringLiteral("other"), 1); // so that the file exists
        reopenSettings();
        auto service = makeService();
        const QStringList catalogue{QStringLiteral("a/x"), QStringLiteral("b/y")};
        service->observeCatalog(catalogue, {});
        QCOMPARE(m_desktop.posted.size(), announced);

        // Whatever was there, the catalogue just seen is what the next launch compares with.
        reopenSettings();
        auto next = makeService();
        // The second launch adds c/z to a catalogue that was just recorded, so every row gets
        // exactly one more notice.
        next->observeCatalog(catalogue + QStringList{QStringLiteral("c/z")}, {});
        QCOMPARE(m_desktop.posted.size(), announced + 1);
    }

    // An answer without entries says nothing about which models exist: the next full answer
    // is compared with the catalogue seen before it, in this run or the next.
    void emptyCatalogueKeepsTheSeenList() {
        auto service = makeService();
        const QStringList catalogue = ids(5);
        service->observeCatalog(catalogue, {});
        // The empty answer leaves the stored list untouched.
        service->observeCatalog({}, {});
        QCOMPARE(m_settings->value(NotificationService::seenIdsKey).toStringList(), catalogue);
        // Seeing the same catalogue again announces nothing, because the list from before the
        // empty answer still stands.
        service->observeCatalog(catalogue, {});
        QVERIFY(m_desktop.posted.isEmpty());

        // The same holds across a launch: the empty answer before the restart does not wipe the
        // list, so only c/z is new.
        service->observeCatalog({}, {});
        reopenSettings();
        auto next = makeService();
        next->observeCatalog(catalogue + QStringList{QStringLiteral("c/z")}, {});
        QCOMPARE(m_desktop.posted.size(), 1);
        QCOMPARE(m_desktop.posted.first().identifier, QStringLiteral("new-model-c/z"));
    }

    void notAuthorisedRecordsButTellsNothing() {
        m_desktop.answer = Authorization::Denied;
        auto service = makeService();
        // The alert's price is under its threshold on the first fetch, yet nothing may be posted
        // while permission is denied.
        service->setAlert(QStringLiteral("a/x"), 2.0);
        service->observeCatalog({QStringLiteral("a/x")}, {});
        service->observeCatalog({QStringLiteral("a/x"), QStringLiteral("b/y")}, {});
        service->checkPriceAlerts({model(QStringLiteral("a/x"), 1.0)}, {});
        QVERIFY(m_desktop.posted.isEmpty());
        // The seen list is kept up to date even while notices are denied, which is why b/y is not
        // announced later.
        QCOMPARE(m_settings->value(NotificationService::seenIdsKey).toStringList(),
                 (QStringList{QStringLiteral("a/x"), QStringLiteral("b/y")}));

        // Models that appeared meanwhile are not announced once notices are allowed.
        m_desktop.answer = Authorization::Authorized;
        m_desktop.serverChanged();
        // QTRY_VERIFY runs the event loop until the re-queried answer arrives.
        QTRY_VERIFY(service->isAuthorized());
        service->observeCatalog({QStringLiteral("a/x"), QStringLiteral("b/y")}, {});
        QVERIFY(m_desktop.posted.isEmpty());
    }

    // Rows pin the firing rule: the price must be at most the threshold and above zero, and the
    // previous list must either show it above the threshold or not list it. E.g. 2.5 to 1.99
    // fires, 2.5 to 2.01 does not, and 2.0 to 1.5 does not because 2.0 was not above the
    // threshold.
    void priceAlerts_data() {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<std::optional<double>>("prior"); // none: not in the previous list
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("body"); // empty: no notice
        using P = std::optional<double>;
        QTest::newRow("drops to 1.99")
            << 2.0 << P(2.5) << 1.99 << QStringLiteral("Now $1.99 / M (alert at $2.00)");
        QTest::newRow("drops to exactly 2.00")
            << 2.0 << P(2.5) << 2.0 << QStringLiteral("Now $2.00 / M (alert at $2.00)");
        QTest::newRow("drops to 2.01") << 2.0 << P(2.5) << 2.01 << QString();
        QTest::newRow("already below") << 2.0 << P(1.9) << 1.8 << QString();
        QTest::newRow("was at the threshold") << 2.0 << P(2.0) << 1.5 << QString();
        QTest::newRow("first fetch after launch")
            << 2.0 << P() << 1.5 << QStringLiteral("Now $1.50 / M (alert at $2.00)");
        // A first-seen price of zero, and any drop to zero or below, is never reported.
        QTest::newRow("free after launch") << 2.0 << P() << 0.0 << QString();
        QTest::newRow("drops to free") << 2.0 << P(2.5) << 0.0 << QString();
        QTest::newRow("negative price") << 2.0 << P(2.5) << -1.0 << QString();
        QTest::newRow("rises") << 2.0 << P(1.5) << 2.5 << QString();
        // Prices compare unrounded (0.1249 is under 0.126) but print in cents: 0.1249 shows as
        // $0.12 and 0.126 as $0.13.
        QTest::newRow("rounding in the texts")
            << 0.126 << P(0.2) << 0.1249 << QStringLiteral("Now $0.12 / M (alert at $0.13)");
    }

    void priceAlerts() {
        QFETCH(double, threshold);
        QFETCH(std::optional<double>, prior);
        QFETCH(double, price);
        QFETCH(QString, body);
        auto service = makeService();
        const QString id = QStringLiteral("openai/gpt-5");
        service->setAlert(id, threshold);
        // The previous list always holds an unrelated model, so a missing prior means the watched
        // id is absent from a non-empty list.
        QList<AIModel> previous{model(QStringLiteral("other/m"), 1.0)};
        if (prior)
            previous.append(model(id, *prior, QStringLiteral("OpenAI: GPT-5")));
        service->checkPriceAlerts({model(id, price, QStringLiteral("OpenAI: GPT-5"))}, previous);
        if (body.isEmpty()) {
            QVERIFY(m_desktop.posted.isEmpty());
            return;
        }
        // The identifier is "price-alert-<id>"; the title uses the short name, the part of the
        // display name after its colon.
        QCOMPARE(m_desktop.posted,
                 (QList<Notice>{{QStringLiteral("price-alert-openai/gpt-5"),
                                 QStringLiteral("GPT-5 dropped below threshold"), body}}));
    }

    void alertTitleUsesTheShortName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // Short name rule: the text after the first colon with surrounding blanks, tabs included,
        // trimmed; a name without a colon is used whole.
        QTest::newRow("no colon") << QStringLiteral("Plain Name")
                                  << QStringLiteral("Plain Name dropped below threshold");
        QTest::newRow("two colons")
            << QStringLiteral("A: B: C") << QStringLiteral("B: C dropped below threshold");
        QTest::newRow("blanks") << QStringLiteral("X:\t Y \t")
                                << QStringLiteral("Y dropped below threshold");
    }

    void alertTitleUsesTheShortName() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        auto service = makeService();
        service->setAlert(QStringLiteral("a/x"), 2.0);
        // With no previous list the first fetch counts as newly listed, so 1.0 under 2.0 fires.
        service->checkPriceAlerts({model(QStringLiteral("a/x"), 1.0, name)}, {});
        QCOMPARE(m_desktop.posted.size(), 1);
        QCOMPARE(m_desktop.posted.first().title, title);
    }

    void alertsFireInListOrderAndReArm() {
        auto service = makeService();
        const QString a = QStringLiteral("a/x");
        const QString b = QStringLiteral("b/y");
        // b is set before a while the fetched list has a first; the notices below follow the alert
        // order, not the catalogue's.
        service->setAlert(b, 1.0);
        service->setAlert(a, 1.0);
        service->setAlert(QStringLiteral("gone/z"), 1.0); // not in the catalogue: skipped
        const auto fetch = [&](double priceA, double priceB) {
            return QList<AIModel>{model(a, priceA), model(b, priceB)};
        };
        QList<AIModel> previous;
        const auto step = [&](double priceA, double priceB) {
            m_desktop.posted.clear();
            const QList<AIModel> current = fetch(priceA, priceB);
            service->checkPriceAlerts(current, previous);
            previous = current;
            QStringList fired;
            for (const Notice& n : m_desktop.posted)
                fired.append(n.identifier);
            return fired;
        };
        // Trace with a threshold of 1.0 for both: the first step has no previous list, so both
        // fire; 0.4 after 0.5 is no fresh crossing; a at 1.5 re-arms without a notice; a falling
        // from 1.5 to 0.9 fires again.
        QCOMPARE(step(0.5, 0.5), (QStringList{QStringLiteral("price-alert-b/y"),
                                              QStringLiteral("price-alert-a/x")}));
        QCOMPARE(step(0.4, 0.4), QStringList());
        QCOMPARE(step(1.5, 0.4), QStringList());
        QCOMPARE(step(0.9, 0.4), QStringList{QStringLiteral("price-alert-a/x")});
        // gone/z is skipped on every check but stays among the alerts.
        QCOMPARE(service->alerts().size(), 3);
    }

    // A drop is told once: not again after a launch (when no earlier price is known), nor when
    // the model comes back after missing from a fetch; only once a fetch has shown the price
    // above the threshold, or the alert has been set anew. Steps: "set <threshold>",
    // "fetch <price>" ("fetch -": the model is not listed), "restart", "deny", "allow".
    void dropIsToldOnce_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("told");
        const auto steps = [](const char* text) {
            return QString::fromLatin1(text).split(QLatin1Char(';'));
        };
        // The drop to 1.5 fires once; after each restart there is no previous price, but the told
        // flag stored with the alert keeps it silent, and 1.6 to 1.5 is no crossing.
        QTest::newRow("not again at the next launches")
            << steps("set 2;fetch 1.5;restart;fetch 1.5;restart;fetch 1.6;fetch 1.5") << 1;
        QTest::newRow("a rise above re-arms it, across a restart")
            << steps("set 2;fetch 1.5;fetch 2.5;restart;fetch 1.5") << 2;
        QTest::newRow("a rise within the run") << steps("set 2;fetch 1.5;fetch 2.01;fetch 2") << 2;
        // A price equal to the threshold, or zero, does not count as being above it, so the later
        // drop stays untold.
        QTest::newRow("exactly at the threshold does not re-arm")
            << steps("set 2;fetch 1.5;fetch 2;restart;fetch 1.5") << 1;
        QTest::newRow("free does not re-arm")
            << steps("set 2;fetch 1.5;fetch 0;restart;fetch 1.5") << 1;
        QTest::newRow("back after missing") << steps("set 2;fetch 1.5;fetch -;fetch 1.5") << 1;
        QTest::newRow("missing across a restart")
            << steps("set 2;fetch 1.5;restart;fetch -;fetch 1.5") << 1;
        // Setting the alert again, even to the same threshold, clears the told flag.
        QTest::newRow("set anew") << steps("set 2;fetch 1.5;set 2;restart;fetch 1.5") << 2;
        QTest::newRow("set anew, told after a launch")
            << steps("set 2;fetch 1.5;set 1.8;fetch 1.5;restart;fetch 1.5") << 2;
        // The rise to 2.5 happens while denied and still re-arms, so 2.5 to 1.5 after allowing
        // fires.
        QTest::newRow("a rise while notices are denied re-arms it")
            << steps("set 2;fetch 1.5;deny;fetch 2.5;allow;fetch 1.5") << 2;
        // The drop while denied is neither told nor flagged; the first fetch after a launch with
        // permission tells it, and the flag then silences the next launch.
        QTest::newRow("a drop while denied is told at a launch with permission")
            << steps("deny;set 2;fetch 2.5;fetch 1.5;allow;restart;fetch 1.5;restart;fetch 1.5")
            << 1;
        // A variable entry never fires, however often it is fetched.
        QTest::newRow("a variable price never fires")
            << steps("set 2;fetch varies;fetch varies;restart;fetch varies") << 0;
        // The variable entry counts as not listed, so 1.5 right after it fires.
        QTest::newRow("a price after a variable one counts as newly listed")
            << steps("set 2;fetch varies;fetch 1.5") << 1;
        // A variable entry in between does not clear the flag set by the first 1.5.
        QTest::newRow("a variable price does not re-arm it")
            << steps("set 2;fetch 1.5;fetch varies;fetch 1.5") << 1;
    }

    void dropIsToldOnce() {
        QFETCH(QStringList, steps);
        QFETCH(int, told);
        const QString id = QStringLiteral("a/x");
        auto service = makeService();
        QList<AIModel> previous;
        for (const QString& step : steps) {
            // section takes the text after the first space, e.g. "fetch 1.5" gives "1.5"; for
            // "restart", "deny" and "allow" it is empty.
            const QString argument = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("set "))) {
                service->setAlert(id, argument.toDouble());
            } else if (step.startsWith(QLatin1String("fetch "))) {
                // Each fetch also lists an unrelated model, so "-" gives a non-empty list without
                // the watched id.
                QList<AIModel> current{model(QStringLiteral("other/m"), 1.0)};
                if (argument == QLatin1String("varies"))
                    current.append(variable(id));
                else if (argument != QLatin1String("-"))
                    current.append(model(id, argument.toDouble()));
                service->checkPriceAlerts(current, previous);
                previous = current;
            } else if (step == QLatin1String("restart")) {
                // The service is destroyed before the settings it was built on are replaced, and
                // the previous list is cleared, since a new run has none.
                service.reset();
                reopenSettings();
                service = makeService();
                previous.clear();
            } else {
                // Any other step is "deny" or "allow"; the loop waits for the new answer so that
                // the next fetch runs under it.
                m_desktop.answer = step == QLatin1String("deny") ? Authorization::Denied
                                                                 : Authorization::Authorized;
                m_desktop.serverChanged();
                QTRY_COMPARE(service->permission(), m_desktop.answer);
            }
        }
        // Every notice posted must come from the one alert.
        QCOMPARE(m_desktop.posted.size(), told);
        for (const Notice& n : m_desktop.posted)
            QCOMPARE(n.identifier, QStringLiteral("price-alert-a/x"));
    }

    // A model whose price swings with the time of day is compared by its basis, the highest
    // of its window prices key by key: the discount hours opening is no drop, and the notice
    // names the basis. Prices: top-level, peak window and discount window (input/output).
    void timeOfDayPrices_data() {
        QTest::addColumn<QList<double>>("before");
        QTest::addColumn<QList<double>>("after");
        QTest::addColumn<QString>("body"); // empty: no notice
        // Threshold 5. Before, the basis is the peak 4 and 12 either way; when the discount window
        // opens the top-level prices fall to 2 and 6, but the basis stays 4 and 12, so nothing
        // fires. When the peak window itself falls to 3 and 6, the basis falls with it and the
        // body shows $3.75, the blended price of that basis.
        QTest::newRow("the discount window opens")
            << QList<double>{4, 12, 4, 12, 2, 6} << QList<double>{2, 6, 4, 12, 2, 6} << QString();
        QTest::newRow("the discount window closes")
            << QList<double>{2, 6, 4, 12, 2, 6} << QList<double>{4, 12, 4, 12, 2, 6} << QString();
        QTest::newRow("the peak price falls")
            << QList<double>{4, 12, 4, 12, 2, 6} << QList<double>{2, 6, 3, 6, 2, 6}
            << QStringLiteral("Now $3.75 / M (alert at $5.00)");
    }
    void timeOfDayPrices() {
        QFETCH(QList<double>, before);
        QFETCH(QList<double>, after);
        QFETCH(QString, body);
        auto service = makeService();
        const QString id = QStringLiteral("w/m");
        const auto make = [&](const QList<double>& p) {
            return windowed(id, p[0], p[1], p[2], p[3], p[4], p[5]);
        };
        service->setAlert(id, 5.0);
        // There is no previous list and the basis of `before` is above 5, so this check posts
        // nothing.
        service->checkPriceAlerts({make(before)}, {});
        QVERIFY(m_desktop.posted.isEmpty());
        service->checkPriceAlerts({make(after)}, {make(before)});
        QCOMPARE(m_desktop.posted.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(m_desktop.posted.takeFirst().body, body);
    }

    // No alert can be set for a model whose price varied in the latest list; one set before
    // stays, and it can be set again once the model has a price.
    void noAlertForAVariablePrice() {
        auto service = makeService();
        const QString router = QStringLiteral("openrouter/auto");
        // Before any list has shown the router's price as variable, the alert is accepted.
        QVERIFY(service->setAlert(router, 1.0));
        service->checkPriceAlerts({variable(router)}, {});
        QSignalSpy changed(service.get(), &NotificationService::alertsChanged);
        // Refusal returns false and emits nothing.
        QVERIFY(!service->setAlert(router, 2.0));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(service->alerts(), (QList<PriceAlert>{{router, 1.0}}));
        service->removeAlert(router);
        QVERIFY(service->alerts().isEmpty());
        // A fixed price in the latest list lifts the refusal, even though the previous list still
        // had the price variable.
        service->checkPriceAlerts({model(router, 3.0)}, {variable(router)});
        QVERIFY(service->setAlert(router, 2.0));
        QCOMPARE(service->alerts(), (QList<PriceAlert>{{router, 2.0}}));
    }

    // The flag is stored with the alert only while it is set: a list with no drop told is
    // written as it always was.
    void toldDropIsStoredWithTheAlert() {
        auto service = makeService();
        const QString id = QStringLiteral("a/x");
        service->setAlert(id, 2.0);
        QSignalSpy changed(service.get(), &NotificationService::alertsChanged);
        service->checkPriceAlerts({model(id, 1.5)}, {});
        // QJsonObject keeps its keys sorted, so "notified" falls between the id and the threshold;
        // a whole threshold prints without decimals.
        QCOMPARE(m_settings->value(NotificationService::alertsKey).toByteArray(),
                 QByteArray(R"([{"modelId":"a/x","notified":true,"threshold":2}])"));
        // The third member is the told flag, true once the drop has been posted.
        QCOMPARE(service->alerts(), (QList<PriceAlert>{{id, 2.0, true}}));
        // Rising to 2.5 re-arms the alert: the flag is cleared and vanishes from the stored text.
        service->checkPriceAlerts({model(id, 2.5)}, {model(id, 1.5)});
        QCOMPARE(m_settings->value(NotificationService::alertsKey).toByteArray(),
                 QByteArray(R"([{"modelId":"a/x","threshold":2}])"));
        QCOMPARE(changed.size(), 0); // nothing the views show changed
    }

    // Lists stored before the flag existed load as they did; any "notified" but true (an
    // unknown key to them) leaves the drop untold.
    void storedToldFlag_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("notified");
        // Only JSON true sets the flag; a string, a number, false or null all decode as untold,
        // whatever the key order.
        QTest::newRow("absent") << QByteArray(R"([{"modelId":"a","threshold":1}])") << false;
        QTest::newRow("true") << QByteArray(R"([{"modelId":"a","threshold":1,"notified":true}])")
                              << true;
        QTest::newRow("false") << QByteArray(R"([{"notified":false,"modelId":"a","threshold":1}])")
                               << false;
        QTest::newRow("a string") << QByteArray(
                                         R"([{"modelId":"a","threshold":1,"notified":"true"}])")
                                  << false;
        QTest::newRow("a number") << QByteArray(R"([{"modelId":"a","threshold":1,"notified":1}])")
                                  << false;
        QTest::newRow("null") << QByteArray(R"([{"modelId":"a","threshold":1,"notified":null}])")
                              << false;
    }

    void storedToldFlag() {
        QFETCH(QByteArray, json);
        QFETCH(bool, notified);
        // Decoded straight from bytes by the free function, with no service or settings involved.
        const auto decoded = ::decodePriceAlerts(json);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value(), (QList<PriceAlert>{{QStringLiteral("a"), 1.0, notified}}));
    }

    void repeatedPreviousIdCountsItsFirstEntry() {
        auto service = makeService();
        const QString id = QStringLiteral("a/x");
        service->setAlert(id, 2.0);
        // Only the first entry of a repeated id in the previous list counts: with 1.5 first the
        // price was not above 2.0, so 1.9 is no drop.
        service->checkPriceAlerts({model(id, 1.9)}, {model(id, 1.5), model(id, 2.5)});
        QVERIFY(m_desktop.posted.isEmpty());
        // With 2.5 first, the same 1.9 is a crossing.
        service->checkPriceAlerts({model(id, 1.9)}, {model(id, 2.5), model(id, 1.5)});
        QCOMPARE(m_desktop.posted.size(), 1);
    }

    void setAndRemoveAlerts() {
        auto service = makeService();
        QSignalSpy changed(service.get(), &NotificationService::alertsChanged);
        const QString gpt = QStringLiteral("openai/gpt-5");
        const QString claude = QStringLiteral("anthropic/claude");
        service->setAlert(gpt, 2.5);
        QCOMPARE(m_settings->value(NotificationService::alertsKey).toByteArray(),
                 QByteArray(R"([{"modelId":"openai/gpt-5","threshold":2.5}])"));
        service->setAlert(claude, 1.0);
        // Setting gpt again replaces its threshold and places it after claude; each of the three
        // sets emits alertsChanged.
        service->setAlert(gpt, 2.0);
        QCOMPARE(service->alerts(), (QList<PriceAlert>{{claude, 1.0}, {gpt, 2.0}}));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(service->alert(gpt), std::optional<PriceAlert>(PriceAlert{gpt, 2.0}));
        // Lookup is by exact id, so different letter case finds nothing.
        QCOMPARE(service->alert(QStringLiteral("OpenAI/GPT-5")), std::nullopt);

        // What QML sees.
        const QVariantMap map = service->alertFor(gpt).toMap();
        // alertFor gives QML a map with modelId and threshold, or a null variant when there is no
        // alert.
        QCOMPARE(map.value(QStringLiteral("modelId")).toString(), gpt);
        QCOMPARE(map.value(QStringLiteral("threshold")).toDouble(), 2.0);
        QVERIFY(service->alertFor(QStringLiteral("none/x")).isNull());
        const QVariantList listed = service->property("alerts").toList();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(1).toMap().value(QStringLiteral("threshold")).toDouble(), 2.0);

        // A threshold that cannot be stored is refused.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Ignoring a price alert")));
        service->setAlert(claude, std::numeric_limits<double>::quiet_NaN());
        // The NaN is refused with a warning, leaving the earlier threshold and the signal count
        // unchanged.
        QCOMPARE(service->alert(claude), std::optional<PriceAlert>(PriceAlert{claude, 1.0}));

        service->removeAlert(claude);
        QCOMPARE(service->alerts(), (QList<PriceAlert>{{gpt, 2.0}}));
        // Removal emits the fourth change.
        QCOMPARE(changed.size(), 4);

        // The next launch has them.
        reopenSettings();
        auto next = makeService();
        QCOMPARE(next->alerts(), (QList<PriceAlert>{{gpt, 2.0}}));
    }

    // A list that cannot be read stays where it is until the alerts change, and is then kept
    // aside under a key of its own instead of being overwritten.
    void storedAlertsThatDoNotDecode_data() {
        QTest::addColumn<QVariant>("broken");
        // Three ways a stored value fails: valid JSON missing a field, text that is not JSON, and
        // a value that is a list rather than text.
        QTest::newRow("threshold missing") << QVariant(QByteArray(R"([{"modelId":"a/x"}])"));
        QTest::newRow("not JSON") << QVariant(QStringLiteral("[{"));
        QTest::newRow("not text") << QVariant(
            QStringList{QStringLiteral("a/x"), QStringLiteral("2")});
    }
    void storedAlertsThatDoNotDecode() {
        QFETCH(QVariant, broken);
        m_settings->setValue(NotificationService::alertsKey, broken);
        reopenSettings();
        // Read back after the reopen, so the comparison below checks that the value is left
        // exactly as stored.
        const QVariant asStored = m_settings->value(NotificationService::alertsKey);

        // The warning names the key; it has to be expected before the service is built, because
        // construction is what loads the list and warns.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^The price alerts stored under ") +
                               QRegularExpression::escape(NotificationService::alertsKey) +
                               QStringLiteral(" cannot be read")));
        auto service = makeService();
        QVERIFY(service->alerts().isEmpty());
        // Loading starts with no alerts and leaves the unreadable value in place.
        QCOMPARE(m_settings->value(NotificationService::alertsKey), asStored);

        // Removing what is not there still stores the list.
        service->removeAlert(QStringLiteral("a/x"));
        service->setAlert(QStringLiteral("a/y"), 1.5);
        service.reset();
        reopenSettings();
        // The new list takes the main key.
        QCOMPARE(m_settings->value(NotificationService::alertsKey).toByteArray(),
                 QByteArray(R"([{"modelId":"a/y","threshold":1.5}])"));
        QStringList aside;
        // Gathers every key under the prefix for unreadable lists; exactly one must exist, holding
        // the original value unchanged.
        for (const QString& key : m_settings->allKeys()) {
            if (key.startsWith(NotificationService::brokenAlertsKeyPrefix))
                aside << key;
        }
        QCOMPARE(aside.size(), 1);
        QCOMPARE(m_settings->value(aside.first()), asStored);
    }

    // A rejected list says where and why.
    void decodePriceAlerts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error"); // a pattern; empty when the list is accepted
        // Error texts give a path such as "alerts[1].threshold" and what was expected there; a
        // parse failure gives its byte offset instead.
        QTest::newRow("empty") << QByteArray("[]") << 0 << QString();
        QTest::newRow("two, extra key") << QByteArray(R"([{"modelId":"a","threshold":1,"x":0},)"
                                                      R"({"threshold":2.5,"modelId":"b"}])")
                                        << 2 << QString();
        QTest::newRow("not JSON") << QByteArray("[{") << 0 << "offset \\d+";
        QTest::newRow("object") << QByteArray(R"({"modelId":"a","threshold":1})") << 0
                                << "^alerts: expected an array$";
        QTest::newRow("element not an object")
            << QByteArray("[1]") << 0 << "^alerts\\[0\\]: expected an object$";
        QTest::newRow("threshold missing") << QByteArray(R"([{"modelId":"a"}])") << 0
                                           << "^alerts\\[0\\]\\.threshold: expected a number";
        QTest::newRow("threshold a string") << QByteArray(R"([{"modelId":"a","threshold":"1"}])")
                                            << 0 << "^alerts\\[0\\]\\.threshold: expected a number";
        QTest::newRow("threshold null") << QByteArray(R"([{"modelId":"a","threshold":null}])") << 0
                                        << "^alerts\\[0\\]\\.threshold: expected a number";
        QTest::newRow("id a number") << QByteArray(R"([{"modelId":1,"threshold":1}])") << 0
                                     << "^alerts\\[0\\]\\.modelId: expected a string";
        QTest::newRow("threshold out of range")
            << QByteArray(R"([{"modelId":"a","threshold":1e999}])") << 0
            << "offset \\d+: illegal number"; // the parser refuses it before we see it
        // One bad element rejects the whole list, not just that element.
        QTest::newRow("one bad among good")
            << QByteArray(R"([{"modelId":"a","threshold":1},{"modelId":"b"}])") << 0
            << "^alerts\\[1\\]\\.threshold: expected a number";
    }

    void decodePriceAlerts() {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QFETCH(QString, error);
        const auto decoded = ::decodePriceAlerts(json);
        QCOMPARE(decoded.ok(), error.isEmpty());
        // value() is read only when ok(), error() only when not.
        if (decoded.ok())
            QCOMPARE(decoded.value().size(), count);
        else
            QVERIFY2(decoded.error().contains(QRegularExpression(error)),
                     qPrintable(decoded.error()));
    }

    void encodedAlertsDecodeToTheSameList() {
        // Round-trip cases: a quote inside an id, a tiny threshold, a set told flag, and an id
        // starting with the character 0xFEFF, all expected back unchanged.
        const QList<PriceAlert> alerts{{QStringLiteral("a/\"x\""), 0.1},
                                       {QStringLiteral("b/y"), 1e-9, true},
                                       {QStringLiteral("c/z"), 12345.678},
                                       {QChar(0xFEFF) + QStringLiteral("d/w"), 2}};
        const auto decoded = ::decodePriceAlerts(encodePriceAlerts(alerts));
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value(), alerts);
    }

    // The watched models' catalogue changes, one notice each; the models nobody watches, and
    // the kinds turned off, tell nothing.
    void changeNotices_data() {
        using changes::PriceKey;
        QTest::addColumn<QList<changes::Change>>("found");
        QTest::addColumn<QList<ORModel>>("catalogue");
        QTest::addColumn<int>("offKind"); // 0 none, 1 prices, 2 leaving, 3 removed
        QTest::addColumn<QList<Notice>>("expected");
        const QList<ORModel> none;
        const QList<changes::Change> nothing;
        // An output price with no old value, which the notice shows as "none".
        changes::Change appears = priceChange("a", PriceKey::Output, "", "0.000003");
        appears.oldValue.reset();

        // Change values are per-token strings, and notices show them per million: 0.000003 becomes
        // $3.00 and 0.0000025 becomes $2.50.
        QTest::newRow("input fell")
            << QList{priceChange("a", PriceKey::Input, "0.000003", "0.0000025")} << none << 0
            << QList{notice("price-change-p/a", "a: price down", "Input $3.00 → $2.50")};
        // Changes to several keys of one model merge into one notice, input first, then output,
        // joined by a comma.
        QTest::newRow("input and output rose, one notice")
            << QList{priceChange("a", PriceKey::Input, "0.000001", "0.000002"),
                     priceChange("a", PriceKey::Output, "0.000002", "0.000003")}
            << none << 0
            << QList{notice("price-change-p/a", "a: price up",
                            "Input $1.00 → $2.00, output $2.00 → $3.00")};
        // Changes in opposite directions title the notice "price changed"; an old price of zero
        // reads "free".
        QTest::newRow("opposite ways, as much")
            << QList{priceChange("a", PriceKey::Input, "0.000002", "0.000001"),
                     priceChange("a", PriceKey::Output, "0", "0.000003")}
            << none << 0
            << QList{notice("price-change-p/a", "a: price changed",
                            "Input $2.00 → $1.00, output free → $3.00")};
        QTest::newRow("a price that appears")
            << QList{appears} << none << 0
            << QList{notice("price-change-p/a", "a: price up", "Output none → $3.00")};
        // A change to the cache-read price alone posts nothing.
        QTest::newRow("cache price is not the blended price")
            << QList{priceChange("a", PriceKey::CacheRead, "0.000001", "0.0000001")} << none << 0
            << QList<Notice>();
        QTest::newRow("a model nobody watches")
            << QList{priceChange("x", PriceKey::Input, "0.000003", "0.0000025")} << none << 0
            << QList<Notice>();
        QTest::newRow("price notices off")
            << QList{priceChange("a", PriceKey::Input, "0.000003", "0.0000025")} << none << 1
            << QList<Notice>();

        // The test's today is the first of the month: an expiry 14 days out is told and 15 days is
        // not, a past day or unparsable text is ignored, and a date-time on today reads "leaves
        // today". The body gives the day, short month and year.
        QTest::newRow("leaves in 14 days")
            << nothing << QList{leaving("a", "2026-03-15")} << 0
            << QList{notice("leaving-p/a", "a leaves in 14 days",
                            "The catalogue lists it until 15 Mar 2026.")};
        QTest::newRow("leaves today, given as a time")
            << nothing << QList{leaving("a", "2026-03-01T23:59:59Z")} << 0
            << QList{notice("leaving-p/a", "a leaves today",
                            "The catalogue lists it until 1 Mar 2026.")};
        QTest::newRow("leaves in 15 days")
            << nothing << QList{leaving("a", "2026-03-16")} << 0 << QList<Notice>();
        QTest::newRow("day past") << nothing << QList{leaving("a", "2026-02-28")} << 0
                                  << QList<Notice>();
        QTest::newRow("no day") << nothing << QList{leaving("a", "soon")} << 0 << QList<Notice>();
        QTest::newRow("leaving, not watched")
            << nothing << QList{leaving("x", "2026-03-02")} << 0 << QList<Notice>();
        QTest::newRow("leaving notices off")
            << nothing << QList{leaving("a", "2026-03-02")} << 2 << QList<Notice>();

        QTest::newRow("removed") << QList{removal("a")} << none << 0
                                 << QList{notice("removed-p/a", "a was removed",
                                                 "It is no longer in the catalogue.")};
        QTest::newRow("free variant ended")
            << QList{removal("b", changes::Kind::FreeVariantEnded)} << none << 0
            << QList{notice("removed-p/b", "b was removed",
                            "Its free variant ended; the paid model stays.")};
        QTest::newRow("removed, not watched")
            << QList{removal("x")} << none << 0 << QList<Notice>();
        QTest::newRow("removal notices off") << QList{removal("a")} << none << 3 << QList<Notice>();
        // With price notices off, b's change stays silent while leaving and removal still post;
        // the expected order puts the leaving notice before the removal.
        QTest::newRow("the others stay on")
            << QList{removal("a"), priceChange("b", PriceKey::Input, "0.000002", "0.000001")}
            << QList{leaving("c", "2026-03-02")} << 1
            << QList{notice("leaving-p/c", "c leaves tomorrow",
                            "The catalogue lists it until 2 Mar 2026."),
                     notice("removed-p/a", "a was removed", "It is no longer in the catalogue.")};
    }

    void changeNotices() {
        QFETCH(QList<changes::Change>, found);
        QFETCH(QList<ORModel>, catalogue);
        QFETCH(int, offKind);
        QFETCH(QList<Notice>, expected);
        auto service = makeService();
        // "p/b" is watched through its price alert only.
        service->setAlert(QStringLiteral("p/b"), 0.5);
        const QSet<QString> watched{QStringLiteral("p/a"), QStringLiteral("p/c")};
        // The fields are prices, leaving and removed, in that order; offKind turns off exactly one
        // of them, or none when 0.
        const NotificationService::ChangeNotices wanted{offKind != 1, offKind != 2, offKind != 3};
        // The fixed date keeps the day counts in the leaving rows stable.
        service->noticeChanges(found, catalogue, watched, wanted, QDate(2026, 3, 1));
        QCOMPARE(m_desktop.posted, expected);
    }

    // A drop below its alert is told once, by the alert; the next change of the price is
    // told as a change again.
    void dropToldByItsAlertIsNotToldAgain() {
        auto service = makeService();
        service->setAlert(QStringLiteral("p/a"), 2.0);
        const QSet<QString> watched{QStringLiteral("p/a")};
        service->checkPriceAlerts({model(QStringLiteral("p/a"), 1.5, QStringLiteral("P: a"))},
                                  {model(QStringLiteral("p/a"), 2.5, QStringLiteral("P: a"))});
        // The change notice for that same drop, $2.50 to $1.50, is not posted, since the alert has
        // told it.
        service->noticeChanges(
            {priceChange("a", changes::PriceKey::Input, "0.0000025", "0.0000015")}, {}, watched, {},
            QDate(2026, 3, 1));
        QCOMPARE(titles(m_desktop.posted), samples::lines({"a dropped below threshold"}));
        service->checkPriceAlerts({model(QStringLiteral("p/a"), 1.0, QStringLiteral("P: a"))},
                                  {model(QStringLiteral("p/a"), 1.5, QStringLiteral("P: a"))});
        // A further fall, $1.50 to $1.00, is posted as a change; the alert stays quiet because 1.5
        // was not above 2.0.
        service->noticeChanges(
            {priceChange("a", changes::PriceKey::Input, "0.0000015", "0.000001")}, {}, watched, {},
            QDate(2026, 3, 1));
        QCOMPARE(titles(m_desktop.posted),
                 samples::lines({"a dropped below threshold", "a: price down"}));
    }

    // Many at once: three as they are, then one for the rest, like the new-model notices.
    void manyChangesCollapse_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three") << 3
                               << samples::lines(
                                      {"m0 was removed", "m1 was removed", "m2 was removed"});
        QTest::newRow("seven") << 7
                               << samples::lines({"m0 was removed", "m1 was removed",
                                                  "m2 was removed", "4 more changes"});
    }

    void manyChangesCollapse() {
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        auto service = makeService();
        QList<changes::Change> found;
        QSet<QString> watched;
        // Every removed model is also watched, so every change qualifies for a notice.
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "m" + QByteArray::number(i);
            found.append(removal(name.constData()));
            watched.insert(found.last().modelId);
        }
        service->noticeChanges(found, {}, watched, {}, QDate(2026, 3, 1));
        QCOMPARE(titles(m_desktop.posted), expected);
        if (count > 3)
            QCOMPARE(m_desktop.posted.last(),
                     notice("changes-extra", "4 more changes", "Open Pricelark to see them."));
    }

    // A model leaving is told once for its day, also across a restart; a new day is news,
    // and nothing is remembered while notices are not allowed.
    void leavingIsToldOncePerDay() {
        const QSet<QString> watched{QStringLiteral("p/a")};
        const QDate today(2026, 3, 1);
        m_desktop.answer = Authorization::Denied;
        {
            auto service = makeService();
            // While denied nothing is posted, and nothing is remembered as told.
            service->noticeChanges({}, {leaving("a", "2026-03-10")}, watched, {}, today);
            QVERIFY(m_desktop.posted.isEmpty());
        }
        // The told-days key is not even created.
        QVERIFY(!m_settings->contains(NotificationService::leavingToldKey));

        m_desktop.answer = Authorization::Authorized;
        {
            auto service = makeService();
            service->noticeChanges({}, {leaving("a", "2026-03-10")}, watched, {}, today);
            // A second call for the same expiry on the same day posts nothing.
            service->noticeChanges({}, {leaving("a", "2026-03-10")}, watched, {}, today);
        }
        // Nine days lie between today and the expiry.
        QCOMPARE(titles(m_desktop.posted), samples::lines({"a leaves in 9 days"}));
        reopenSettings();
        auto service = makeService();
        // Next launch, next day, same expiry: still silent, because the told record survived
        // through the file.
        service->noticeChanges({}, {leaving("a", "2026-03-10")}, watched, {}, today.addDays(1));
        QCOMPARE(m_desktop.posted.size(), 1);
        // Moved to another day: told again, and the day past is forgotten.
        service->noticeChanges({}, {leaving("a", "2026-03-12")}, watched, {}, today.addDays(10));
        QCOMPARE(titles(m_desktop.posted),
                 samples::lines({"a leaves in 9 days", "a leaves tomorrow"}));
        // The stored entries read "<expiry day> <id>"; the entry for the earlier expiry has been
        // dropped.
        QCOMPARE(m_settings->value(NotificationService::leavingToldKey).toStringList(),
                 samples::lines({"2026-03-12 p/a"}));
    }
};

PRICELARK_TEST_MAIN(TestNotificationService)
#include "tst_notificationservice.moc"
