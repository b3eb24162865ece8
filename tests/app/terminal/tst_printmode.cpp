/*
 * Runs the built program in its one-shot print mode as a child process and checks its exit status,
 * standard output, standard error and the files it leaves behind. Catalogues come from fixture
 * files or from a loopback HTTP server that the test object owns, and configurations come from
 * that server or from an address that refuses connections. Every run goes through run(), which
 * gives the child a private home and XDG directories and spins this thread's event loop until the
 * child exits. init() empties that home before each test, so any settings file or cached catalogue
 * a test needs is written by that test first. The exit statuses checked are 0 for output printed,
 * 1 for a catalogue that could not be loaded and 2 for a command line or workload that does not
 * parse.
 */
#include "catalogue/store/CatalogueCache.h"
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

using namespace Qt::StringLiterals;

namespace {

// GPT-5 alone, at a blended $6.25.
QByteArray gpt5At625() {
    // The prices are per token: 0.000005 and 0.00001 make $5 input and $10 output per million. (3
    // × 5 + 10) / 4 gives the $6.25 blend, and the same weighting gives the $6 expected later for
    // $3 input and $15 output. Labels print it as "$6", which is how later tests tell this served
    // catalogue from the cached fixture, whose label reads "$3".
    return CatalogueBuilder()
        .add(QStringLiteral("openai/gpt-5"), QStringLiteral("OpenAI: GPT-5"), 1.7e9,
             QStringLiteral("0.000005"), QStringLiteral("0.00001"))
        .json();
}

// One child run as the tests see it, with both output streams captured whole after exit.
struct Run {
    // -1 is left when the process never started; run() stores -2 when it crashed instead of
    // exiting.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The expected key set of every printed model object. The tests sort the printed keys and compare
// them with this list, so the list itself must stay in QStringList::sort order, which is
// case-sensitive: "tier", "tiers", then "timeWindows".
QStringList modelKeys() {
    return QStringLiteral("blendedPrice context created description effectiveNotes "
                          "effectivePrice expirationDate extraPrices id inputPrice isNew name "
                          "otherCharges outputPrice provider score speed tags tier tiers "
                          "timeWindows usageRank usageTrend7d variablePrice")
        .split(QLatin1Char(' '));
}

// Wraps the text in brackets so that any JSON value, a bare object included, parses as the first
// element of an array. The raw-string fixtures below contain line breaks, which JSON reads as
// whitespace.
QJsonValue json(const QByteArray& text) {
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

} // namespace

// The one-shot mode, through the real program.
class TestPrintMode : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Answers on this thread, so a child waiting on it only gets a reply while this thread runs
    // its event loop.
    LoopbackServer m_server;

    // The process runs with its own empty XDG directories and no display. The loopback server
    // lives on this thread, so wait with the event loop running, not waitForFinished().
    Run run(const QStringList& args) {
        QProcess process;
        // Starts from the real environment so the binary still finds its libraries. Only the home
        // and XDG paths are redirected, and the display variables are removed so the child cannot
        // open a window.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PRICELARK_BINARY), args);
        Run result;
        if (!process.waitForStarted())
            return result;
        // The lambda gives the macro a void function to return from on timeout, because run()
        // returns a Run. After a 20 s timeout the failure is recorded and the state is read as it
        // stands.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 20000); }();
        // A crash is stored as -2 so it never equals a real exit status, whatever exitCode()
        // holds.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // --print --json (or --print alone) with `config` and the 2026-08-19 catalogue served by
    // the loopback server.
    Run runJsonServed(const RemoteConfig& config, bool json = true) {
        // Both handlers stay registered on the shared server until a later call replaces them.
        m_server.setResponse("/config.json", 200, encodeRemoteConfig(config));
        m_server.setResponse("/api/v1/models", 200,
                             testenv::fixture(QStringLiteral("2026-08-19.json")));
        QStringList args{QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                         m_server.url("/api/v1/models").toString(), QStringLiteral("--config-url"),
                         m_server.url("/config.json").toString()};
        // Index 1 puts --json right after --print; the other options follow unchanged.
        if (json)
            args.insert(1, QStringLiteral("--json"));
        return run(args);
    }

    // A configuration curating `ids`, each with the built-in first entry's other fields.
    static RemoteConfig curating(const QStringList& ids) {
        // Each copy takes the built-in list's first entry as its template, so the built-in
        // configuration needs at least one curated model.
        RemoteConfig config = RemoteConfig::builtIn();
        QList<CuratedModel> curated;
        for (const QString& id : ids) {
            // Only the id differs between entries. Everything else comes from the template, so any
            // other field of a curated entry is the same in every row.
            CuratedModel entry = config.curatedModels.first();
            entry.id = id;
            curated.append(entry);
        }
        config.curatedModels = curated;
        return config;
    }

    // A config address nobody answers, so the cached or built-in document is used.
    QString deadConfig() const { return QStringLiteral("http://127.0.0.1:1/config.json"); }

    // Lists everything in the redirected config directory. Tests expect it to be empty when print
    // mode must not save settings.
    QStringList configFiles() const {
        QDir dir(m_home.filePath(QStringLiteral("config")));
        return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void init() {
        // removeRecursively() also deletes the directory itself, so mkpath() recreates the empty
        // home that the next run points its environment at.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    void jsonWithRealCatalogue() {
        // A local file for the catalogue and a refused address for the configuration: nothing goes
        // through the loopback server.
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
        // The fixture read with the built-in curated list gives 15 models, and the first printed
        // is the anthropic model checked below.
        QCOMPARE(models.size(), 15);
        QStringList keys = models.first().toObject().keys();
        keys.sort();
        // The printed keys are sorted to match modelKeys(), so this checks the exact key set
        // regardless of the order they are printed in.
        QCOMPARE(keys, modelKeys());
        QCOMPARE(models.first().toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("anthropic/claude-opus-4.1"));
        QVERIFY(root.value(QStringLiteral("newModels")).isArray());
        // Print mode must leave no settings file and no data directory behind.
        QVERIFY2(configFiles().isEmpty(), qPrintable(configFiles().join(QLatin1Char(' '))));
        QVERIFY(!QDir(m_home.filePath(QStringLiteral("data"))).exists());
    }

    // A search prints the list's matches (the configuration's, then the user's own, marked
    // curated), then every other catalogue entry matching in name, id or provider, each once,
    // those whose name starts with the text first.
    void searchReachesTheWholeCatalogue_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("userModel"); // kept in the user's list; empty: none
        // Three fixture catalogues, then the newest again with one model the user added to their
        // own list.
        QTest::newRow("2025-05-23") << QStringLiteral("2025-05-23.json") << QString();
        QTest::newRow("2025-11-11") << QStringLiteral("2025-11-11.json") << QString();
        QTest::newRow("2026-08-19") << QStringLiteral("2026-08-19.json") << QString();
        QTest::newRow("2026-08-19, with the user's list")
            << QStringLiteral("2026-08-19.json") << QStringLiteral("deepseek/deepseek-v3.2");
    }

    void searchReachesTheWholeCatalogue() {
        QFETCH(QString, fixture);
        QFETCH(QString, userModel);
        // Writes the INI file the program reads its settings from, in the redirected config
        // directory, with one model in the user's list.
        if (!userModel.isEmpty()) {
            const QString dir = m_home.filePath(QStringLiteral("config/Pricelark"));
            QVERIFY(QDir().mkpath(dir));
            QFile settings(dir + QStringLiteral("/Pricelark.conf"));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[General]\nuserModels=" + userModel.toUtf8() + "\n");
        }
        const QStringList common{QStringLiteral("--print"),
                                 QStringLiteral("--json"),
                                 QStringLiteral("--catalogue-url"),
                                 QUrl::fromLocalFile(testenv::fixturePath(fixture)).toString(),
                                 QStringLiteral("--config-url"),
                                 deadConfig()};
        // A plain listing first, to learn which models are on the list and in what order. The
        // search results are checked against that order.
        const Run listed = run(common);
        QCOMPARE(listed.exitCode, 0);
        // Spaces and capitals around the text check that the search trims its text and ignores
        // case.
        const Run r =
            run(common + QStringList{QStringLiteral("--search"), QStringLiteral(" DeepSeek ")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());

        // Case-insensitive substring test over id, name and provider. It is the test's own model
        // of what the search should match.
        const auto matches = [](const QJsonObject& m) {
            for (const char* key : {"id", "name", "provider"})
                if (m.value(QLatin1String(key))
                        .toString()
                        .contains(u"deepseek", Qt::CaseInsensitive))
                    return true;
            return false;
        };
        // The list's matches, in list order (no tag names DeepSeek).
        QStringList expectedListed;
        // Listed models that match, in list order. The expected order for the entries marked
        // curated comes from here.
        for (const QJsonValue& m :
             QJsonDocument::fromJson(listed.out).object().value(u"models").toArray())
            if (matches(m.toObject()))
                expectedListed.append(m.toObject().value(u"id").toString());
        // A model the user added comes last on the list, after those from the configuration.
        if (!userModel.isEmpty())
            QCOMPARE(expectedListed.constLast(), userModel);
        // Every other entry of the catalogue that matches.
        QSet<QString> expectedOthers;
        // Matching catalogue entries that are not on the list. A set, because the program's order
        // among them is checked separately below.
        for (const QJsonValue& e :
             QJsonDocument::fromJson(testenv::fixture(fixture)).object().value(u"data").toArray())
            if (matches(e.toObject()) &&
                !expectedListed.contains(e.toObject().value(u"id").toString()))
                expectedOthers.insert(e.toObject().value(u"id").toString());

        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QVERIFY(!root.contains(u"newModels"));
        QStringList listedIds;
        QStringList otherIds;
        bool startsWithName = true;
        for (const QJsonValue& v : root.value(u"models").toArray()) {
            const QJsonObject m = v.toObject();
            const QString id = m.value(u"id").toString();
            // Curated entries must all come before any catalogue entry. One found after a
            // catalogue entry fails at once.
            if (m.value(u"curated").toBool()) {
                QVERIFY2(otherIds.isEmpty(), qPrintable(id + u" follows the catalogue's"_s));
                listedIds.append(id);
                continue;
            }
            // Catalogue entries must carry an explicit false, not just a missing key.
            QVERIFY(m.value(u"curated").isBool());
            otherIds.append(id);
            const QString name = m.value(u"name").toString().toLower();
            // A name counts as starting with the text either as a whole or after its first colon,
            // so "Provider: DeepSeek…" starts with it too.
            const bool starts = name.startsWith(u"deepseek") ||
                                name.section(u':', 1).trimmed().startsWith(u"deepseek");
            // startsWithName turns false at the first entry that does not start with the text. Any
            // later entry that does start with it then fails, so all such entries form one leading
            // group.
            QVERIFY2(!starts || startsWithName, qPrintable(id + u" starts with the text"_s));
            startsWithName = startsWithName && starts;
        }
        QCOMPARE(listedIds, expectedListed);
        // Equal sets plus equal sizes show each expected entry printed exactly once, with no
        // duplicates.
        QCOMPARE(QSet<QString>(otherIds.cbegin(), otherIds.cend()), expectedOthers);
        QCOMPARE(otherIds.size(), expectedOthers.size());
        QVERIFY(!otherIds.isEmpty());

        // The text form tells the same under its heading.
        const Run text = run(QStringList{QStringLiteral("--print"), QStringLiteral("--search"),
                                         QStringLiteral("deepseek")} +
                             common.mid(2));
        QCOMPARE(text.exitCode, 0);
        // The heading carries the count of catalogue matches found in the JSON run.
        QVERIFY(text.out.contains("From the catalogue · " + QByteArray::number(otherIds.size())));
    }

    // A catalogue that cannot be reached, or that answers with no models: the last good copy
    // of the same address answers, marked stale; without one there is nothing to print (the
    // catalogue of another address is not this one's, and is left as it was).
    void answersFromTheCacheWhenTheFetchFails_data() {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("failure"); // "refused" or "empty"
        QTest::addColumn<QString>("cached");  // "same" address, "other" address, "none"
        // Every combination: 2 forms × 2 failures × 3 cache states gives 12 rows.
        for (const bool json : {true, false}) {
            for (const char* failure : {"refused", "empty"}) {
                for (const char* cached : {"same", "other", "none"})
                    QTest::addRow("%s, %s, %s cache", json ? "json" : "text", failure, cached)
                        << json << QString::fromLatin1(failure) << QString::fromLatin1(cached);
            }
        }
    }

    void answersFromTheCacheWhenTheFetchFails() {
        QFETCH(bool, json);
        QFETCH(QString, failure);
        QFETCH(QString, cached);
        // The path the child's cache lands in under the redirected XDG_CACHE_HOME.
        const QString cachePath =
            m_home.filePath(QStringLiteral(".cache/Pricelark/catalogue.json"));
        // Three hours, two minutes and a quarter second ago. The text message must round down to
        // "3h", and the JSON time is compared in ISODate form, which has no milliseconds.
        const QDateTime fetchedAt =
            QDateTime::currentDateTimeUtc().addSecs(-3 * 3600 - 120).addMSecs(-250);
        // "refused" points at port 1, where nothing listens; "empty" points at a path on the
        // server that answers with an empty model list.
        const QString catalogueUrl = failure == QLatin1String("refused")
                                         ? QStringLiteral("http://127.0.0.1:1/api/v1/models")
                                         : m_server.url("/empty/models").toString();
        m_server.setResponse("/empty/models", 200, R"({"data":[]})");
        // The same fixture is stored either under the very address fetched or under another one.
        // Only the same address may answer.
        if (cached != QLatin1String("none"))
            QVERIFY(CatalogueCache(cachePath).store(
                testenv::fixture(QStringLiteral("2026-08-19.json")), fetchedAt,
                cached == QLatin1String("same")
                    ? QUrl(catalogueUrl)
                    : QUrl(QStringLiteral("http://127.0.0.1:1/other/models"))));
        // Snapshots of the body and time files, so that a failed fetch can be shown to leave both
        // untouched.
        const QByteArray cachedBefore = testenv::readFile(cachePath);
        const QByteArray timeBefore = testenv::readFile(cachePath + QStringLiteral(".fetched"));
        QStringList args{QStringLiteral("--print"), QStringLiteral("--catalogue-url"), catalogueUrl,
                         QStringLiteral("--config-url"), deadConfig()};
        if (json)
            args << QStringLiteral("--json");
        const Run r = run(args);
        // How stderr's one line ends: with the reason of an empty answer.
        const QByteArray lineEnd = failure == QLatin1String("empty")
                                       ? QByteArray(": The catalogue answered with no models.\n")
                                       : QByteArray("\n");
        // Read, never written: a failed fetch leaves the cache as it was.
        QCOMPARE(testenv::readFile(cachePath), cachedBefore);
        // The time file must not be rewritten either, or a stale copy would pass as fresh on the
        // next run.
        QCOMPARE(testenv::readFile(cachePath + QStringLiteral(".fetched")), timeBefore);

        // "other" and "none" fail alike: exit 1, nothing on stdout, and the address and reason on
        // stderr.
        if (cached != QLatin1String("same")) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.startsWith("pricelark: cannot load the catalogue from " +
                                      catalogueUrl.toUtf8() + ": "),
                     r.err.constData());
            QVERIFY2(r.err.endsWith(lineEnd), r.err.constData());
            return;
        }
        QCOMPARE(r.exitCode, 0);
        if (json) {
            const QJsonObject root = QJsonDocument::fromJson(r.out).object();
            // Served from the cache: marked stale, with the stored time and a non-empty error.
            QCOMPARE(root.value(QStringLiteral("fresh")).toString(), QStringLiteral("stale"));
            QCOMPARE(root.value(QStringLiteral("fetchedAt")).toString(),
                     fetchedAt.toString(Qt::ISODate));
            QVERIFY(!root.value(QStringLiteral("error")).toString().isEmpty());
            if (failure == QLatin1String("empty"))
                QCOMPARE(root.value(QStringLiteral("error")).toString(),
                         QStringLiteral("The catalogue answered with no models."));
            QCOMPARE(root.value(QStringLiteral("label")).toString(), QStringLiteral("✦ GPT-5 $3"));
            // The cached fixture gives the same 15 models as a live read of it.
            QCOMPARE(root.value(QStringLiteral("models")).toArray().size(), 15);
        } else {
            QVERIFY(r.out.startsWith("✦ GPT-5 $3\n"));
            // One line: how old, and why.
            QCOMPARE(r.err.count('\n'), 1);
            // The message gives the age rounded to hours, the exact stored time and then the same
            // load error as a plain failure.
            QVERIFY2(r.err.startsWith("pricelark: showing the catalogue fetched 3h ago (" +
                                      fetchedAt.toString(Qt::ISODate).toUtf8() +
                                      "); cannot load "
                                      "the catalogue from " +
                                      catalogueUrl.toUtf8() + ": "),
                     r.err.constData());
            QVERIFY2(r.err.endsWith(lineEnd), r.err.constData());
        }
    }

    // Bars that run --print every few seconds: a catalogue in the cache fetched under a minute
    // ago from the same network address answers at once, without a single request; an older
    // one, one from ahead of the clock, one from another address (or from a version that did
    // not keep the address, which counts as the built-in one's), or a catalogue in a local file
    // is fetched (read) as usual.
    void recentCacheAnswersWithoutAFetch_data() {
        // Age of the stored copy in seconds. A negative age puts it ahead of the clock.
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<QString>("storedFrom"); // "same", "other", "old"
        QTest::addColumn<QString>("label");
        // Counted on the shared server: 2 is a configuration request and a catalogue request, 1
        // only the configuration, 0 neither.
        QTest::addColumn<int>("requests"); // the configuration's and the catalogue's
        // Under a minute old and from the same network address: answered from the cache, so the
        // label is the fixture's "$3".
        QTest::newRow("20 s old") << 20 << false << "same"
                                  << "✦ GPT-5 $3" << 0;
        QTest::newRow("45 s old") << 45 << false << "same"
                                  << "✦ GPT-5 $3" << 0;
        // Two minutes is past the minute, so the server's catalogue is fetched and the label
        // becomes "$6".
        QTest::newRow("2 min old") << 120 << false << "same"
                                   << "✦ GPT-5 $6" << 2;
        QTest::newRow("ahead of the clock") << -300 << false << "same"
                                            << "✦ GPT-5 $6" << 2;
        // A local file is always read. Only the configuration request reaches the server.
        QTest::newRow("20 s old, catalogue in a file") << 20 << true << "same"
                                                       << "✦ GPT-5 $6" << 1;
        QTest::newRow("20 s old, another address's") << 20 << false << "other"
                                                     << "✦ GPT-5 $6" << 2;
        QTest::newRow("20 s old, without its address") << 20 << false << "old"
                                                       << "✦ GPT-5 $6" << 2;
    }

    void recentCacheAnswersWithoutAFetch() {
        QFETCH(int, ageSeconds);
        QFETCH(bool, localFile);
        QFETCH(QString, storedFrom);
        QFETCH(QString, label);
        QFETCH(int, requests);
        const QByteArray served = gpt5At625();
        m_server.setResponse("/api/v1/models", 200, served);
        // A 404 configuration still counts as a request and leaves the built-in configuration in
        // use.
        m_server.setResponse("/config.json", 404, "{}");
        const QString file = m_home.filePath(QStringLiteral("models.json"));
        testenv::writeFile(file, served);
        // With ageSeconds -300 this is five minutes in the future, which must not count as recent.
        const QDateTime fetchedAt = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
        const QString catalogueUrl = localFile ? QUrl::fromLocalFile(file).toString()
                                               : m_server.url("/api/v1/models").toString();
        const CatalogueCache cache(
            m_home.filePath(QStringLiteral(".cache/Pricelark/catalogue.json")));
        const QByteArray cached = testenv::fixture(QStringLiteral("2026-08-19.json"));
        // "old" writes the body and time files by hand, with no address stored, as a cache from
        // before the address was kept.
        if (storedFrom == QLatin1String("old")) {
            testenv::writeFile(cache.path(), cached);
            testenv::writeFile(cache.timePath(), fetchedAt.toString(Qt::ISODateWithMs).toLatin1());
        } else {
            QVERIFY(cache.store(cached, fetchedAt,
                                storedFrom == QLatin1String("same")
                                    ? QUrl(catalogueUrl)
                                    : m_server.url("/other/models")));
        }
        // The server lives for the whole test object, so requests are counted from here on.
        const int before = int(m_server.requests().size());

        const Run r =
            run({QStringLiteral("--print"), QStringLiteral("--json"),
                 QStringLiteral("--catalogue-url"), catalogueUrl, QStringLiteral("--config-url"),
                 m_server.url("/config.json").toString()});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("label")).toString(), label);
        // A copy taken from the cache within the minute is reported live, not stale.
        QCOMPARE(root.value(QStringLiteral("fresh")).toString(), QStringLiteral("live"));
        QCOMPARE(int(m_server.requests().size()) - before, requests);
    }

    // A bar hides a module whose command fails, so the bar formats always succeed, quietly:
    // without data they say so, with the cache alone they mark it stale.
    void barFormatsAlwaysSucceed_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QByteArray>("expected"); // the output, or how it begins
        QTest::addColumn<int>("lines");
        // An unreachable catalogue and no cache: each bar format prints an offline state in its
        // own line count.
        QTest::newRow("waybar, no data")
            << "waybar" << false
            << QByteArray("{\"alt\":\"offline\",\"class\":\"offline\",\"text\":\"✦ —\","
                          "\"tooltip\":\"The model catalogue cannot be reached\\n")
            << 1;
        QTest::newRow("i3blocks, no data")
            << "i3blocks" << false << QByteArray("✦ —\n—\n#6b7791\n") << 3;
        QTest::newRow("polybar, no data")
            << "polybar" << false << QByteArray("%{F#6b7791}✦ —%{F-}\n") << 1;
        // A three-hour-old cache from the same refused address: each format prints the fixture's
        // label marked stale.
        QTest::newRow("waybar, stale")
            << "waybar" << true
            << QByteArray("{\"alt\":\"stale\",\"class\":\"stale\",\"text\":\"✦ GPT-5 $3\","
                          "\"tooltip\":\"<tt>GPT-5 ")
            << 1;
        QTest::newRow("i3blocks, stale")
            << "i3blocks" << true << QByteArray("✦ GPT-5 $3\n$3\n#ffb02e\n") << 3;
        QTest::newRow("polybar, stale")
            << "polybar" << true << QByteArray("%{F#ffb02e}✦ GPT-5 $3%{F-}\n") << 1;
    }

    void barFormatsAlwaysSucceed() {
        QFETCH(QString, format);
        QFETCH(bool, cached);
        QFETCH(QByteArray, expected);
        QFETCH(int, lines);
        if (cached)
            QVERIFY(
                CatalogueCache(m_home.filePath(QStringLiteral(".cache/Pricelark/catalogue.json")))
                    .store(testenv::fixture(QStringLiteral("2026-08-19.json")),
                           QDateTime::currentDateTimeUtc().addSecs(-3 * 3600),
                           QUrl(QStringLiteral("http://127.0.0.1:1/api/v1/models"))));
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--format"), format,
                           QStringLiteral("--catalogue-url"),
                           QStringLiteral("http://127.0.0.1:1/api/v1/models"),
                           QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 0);
        // Bars hide a module whose command fails, so nothing at all may go to stderr here, not
        // even a warning.
        QCOMPARE(r.err, QByteArray());
        QVERIFY2(r.out.startsWith(expected), r.out.constData());
        // Counting newlines checks the whole output's shape, since only its start is compared.
        QCOMPARE(r.out.count('\n'), lines);
    }

    void liveFetchIsMarkedLive() {
        m_server.setResponse("/api/v1/models", 200,
                             testenv::fixture(QStringLiteral("2026-08-19.json")));
        // One second of slack, because the printed time drops milliseconds and can read earlier
        // than this reading of the clock.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Run r =
            run({QStringLiteral("--print"), QStringLiteral("--json"),
                 QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                 QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("fresh")).toString(), QStringLiteral("live"));
        const QDateTime fetchedAt =
            QDateTime::fromString(root.value(QStringLiteral("fetchedAt")).toString(), Qt::ISODate);
        // Parsed time must fall between the moment before the run and now.
        QVERIFY(fetchedAt >= before && fetchedAt <= QDateTime::currentDateTimeUtc());
        QVERIFY(!root.contains(QStringLiteral("error")));
        // What it fetched is kept for the next caller, with when and from where; nothing else
        // is written.
        const auto cached =
            CatalogueCache(m_home.filePath(QStringLiteral(".cache/Pricelark/catalogue.json")))
                .loadFor(m_server.url("/api/v1/models"));
        // The copy is found under the served address, with the body fetched and the time printed,
        // compared to the second.
        QVERIFY(cached);
        QCOMPARE(cached->body, testenv::fixture(QStringLiteral("2026-08-19.json")));
        QCOMPARE(cached->fetchedAt.toString(Qt::ISODate), fetchedAt.toString(Qt::ISODate));
        QVERIFY2(configFiles().isEmpty(), qPrintable(configFiles().join(QLatin1Char(' '))));
        QVERIFY(!QDir(m_home.filePath(QStringLiteral("data"))).exists());
    }

    // Without the tray, a bar's --print every few seconds asks the server once a minute at
    // most: each fetch that decoded is kept in the cache, which the next run within the minute
    // answers from. A cache of another address (the tray's, from which it starts offline) is
    // never replaced, and nothing read from a local file is kept.
    void keepsItsFetchForTheNextCaller_data() {
        QTest::addColumn<QString>("held");   // "none", "same" (an hour old), "other"
        QTest::addColumn<bool>("localFile"); // the catalogue is read from a file
        QTest::addColumn<bool>("kept");
        // Only fetches from a network address are written to the cache. An existing cache of
        // another address is never replaced.
        QTest::newRow("no cache") << "none" << false << true;
        QTest::newRow("its own, an hour old") << "same" << false << true;
        QTest::newRow("another address's") << "other" << false << false;
        QTest::newRow("no cache, catalogue in a file") << "none" << true << false;
    }

    void keepsItsFetchForTheNextCaller() {
        QFETCH(QString, held);
        QFETCH(bool, localFile);
        QFETCH(bool, kept);
        const QByteArray served = gpt5At625();
        m_server.setResponse("/api/v1/models", 200, served);
        const QString file = m_home.filePath(QStringLiteral("models.json"));
        testenv::writeFile(file, served);
        // The file and the server hold the same bytes, so the label is the same whichever source
        // is used.
        const QUrl address = localFile ? QUrl::fromLocalFile(file) : m_server.url("/api/v1/models");
        const CatalogueCache cache(
            m_home.filePath(QStringLiteral(".cache/Pricelark/catalogue.json")));
        const QByteArray before = testenv::fixture(QStringLiteral("2026-08-19.json"));
        const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
        if (held != QLatin1String("none"))
            QVERIFY(cache.store(before, anHourAgo,
                                held == QLatin1String("same") ? address
                                                              : m_server.url("/other/models")));
        const QByteArray timeBefore = testenv::readFile(cache.timePath());
        const QStringList args{QStringLiteral("--print"),         QStringLiteral("--json"),
                               QStringLiteral("--catalogue-url"), address.toString(),
                               QStringLiteral("--config-url"),    deadConfig()};
        // Counts only catalogue requests, since the configuration goes to the refused address.
        const int fetchesBefore = m_server.requestCount("/api/v1/models");
        const Run first = run(args);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.err.isEmpty(), first.err.constData());
        QCOMPARE(QJsonDocument::fromJson(first.out).object().value(u"label").toString(),
                 QStringLiteral("✦ GPT-5 $6"));
        if (kept) {
            const auto cached = cache.loadFor(address);
            QVERIFY(cached);
            QCOMPARE(cached->body, served);
            // 3000 s after an hour ago means stored in the last ten minutes, so the stored copy is
            // this run's fetch.
            QVERIFY(cached->fetchedAt > anHourAgo.addSecs(3000));
        } else {
            // Not kept: the file stays absent (read as empty) or holds the untouched fixture, and
            // the time file is unchanged.
            QCOMPARE(testenv::readFile(cache.path()),
                     held == QLatin1String("none") ? QByteArray() : before);
            QCOMPARE(testenv::readFile(cache.timePath()), timeBefore);
        }

        // The next run within the minute.
        const Run second = run(args);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(second.out).object().value(u"label").toString(),
                 QStringLiteral("✦ GPT-5 $6"));
        // A kept fetch lets the second run answer from the cache, 1 request in all. Otherwise it
        // fetches again, 2 in all. A file gives no count to check.
        if (!localFile)
            QCOMPARE(m_server.requestCount("/api/v1/models") - fetchesBefore, kept ? 1 : 2);
    }

    // Each printed model carries its extra prices, tiers and time windows; a variable price is
    // printed as null prices. The curated list comes from a configuration served here.
    void jsonCarriesThePriceDetails_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("expected"); // keys of the model object
        // A model with cache prices and a tier above 200000 prompt tokens. extraPrices has null
        // for each kind it does not charge.
        QTest::newRow("cache prices and a tier")
            << "anthropic/claude-sonnet-4.5"
            << QByteArray(R"({"variablePrice":false,"inputPrice":3,"outputPrice":15,
                "blendedPrice":6,"otherCharges":false,"extraPrices":{"cacheRead":0.3,
                "cacheWrite":3.75,"cacheWrite1h":6,"reasoning":null,"request":null,"image":null,
                "webSearch":0.01},"tiers":[{"minPromptTokens":200000,"inputPrice":6,
                "outputPrice":22.5,"cacheRead":0.6,"cacheWrite":7.5,"cacheWrite1h":12}],"timeWindows":[]})");
        // A variable price prints null for all three prices, and empty tiers and time windows.
        QTest::newRow("variable price")
            << "openrouter/auto"
            << QByteArray(R"({"variablePrice":true,"inputPrice":null,"outputPrice":null,
                "blendedPrice":null,"tiers":[],"timeWindows":[]})");
        // Decimal prices must come out as the exact values 0.45 and 3.2, so a straight double
        // comparison holds.
        QTest::newRow("exact decimal")
            << "qwen/qwen3.8-27b" << QByteArray(R"({"inputPrice":0.45,"outputPrice":3.2})");
    }

    void jsonCarriesThePriceDetails() {
        QFETCH(QString, id);
        QFETCH(QByteArray, expected);
        const RemoteConfig config =
            curating({QStringLiteral("anthropic/claude-sonnet-4.5"),
                      QStringLiteral("openrouter/auto"), QStringLiteral("qwen/qwen3.8-27b")});
        const Run r = runJsonServed(config);
        QCOMPARE(r.exitCode, 0);
        const QJsonArray models =
            QJsonDocument::fromJson(r.out).object().value(QStringLiteral("models")).toArray();
        // One printed model per curated entry, so the served configuration replaced the built-in
        // list.
        QCOMPARE(models.size(), config.curatedModels.size());
        QJsonObject printed;
        for (const QJsonValue& m : models)
            if (m.toObject().value(QStringLiteral("id")).toString() == id)
                printed = m.toObject();
        QStringList keys = printed.keys();
        keys.sort();
        QCOMPARE(keys, modelKeys());
        const QJsonObject want = json(expected).toObject();
        // Only the keys named in the expected object are compared; the others are covered by the
        // key-set check above.
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(printed.value(it.key()) == *it, qPrintable(it.key()));
    }

    void textListsLabelAndModels() {
        // A plain path, not a file URL, is also accepted as the catalogue address.
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                           testenv::fixturePath(QStringLiteral("2026-08-19.json")),
                           QStringLiteral("--config-url"), deadConfig()});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.first(), QByteArray("✦ GPT-5 $3"));
        // The second line is the first model's, with its price at two decimals.
        QVERIFY(lines.at(1).contains("Claude Opus 4.1"));
        QVERIFY(lines.at(1).contains("$30.00"));
    }

    // The text says "varies" for a router's price, in the label and in its line, and never
    // "free" or a negative number; a model whose tokens are free but which charges per image
    // says what it charges.
    void textShowsPricesThatAreNotBlended() {
        const Run r = runJsonServed(
            curating({QStringLiteral("openrouter/auto"), QStringLiteral("qwen/qwen-image-3"),
                      QStringLiteral("anthropic/claude-sonnet-4.5")}),
            false);
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
        // The router is the first curated model, so the label takes its price, which reads
        // "varies".
        QCOMPARE(lines.first(), QStringLiteral("✦ Auto Router varies"));
        QVERIFY2(lines.at(1).contains(QLatin1String("Auto Router")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).contains(QLatin1String("  varies    varies / varies")),
                 qPrintable(lines.at(1)));
        // The image model has free tokens but prints its per-image charge instead of a price of
        // zero.
        QVERIFY2(lines.at(2).contains(QLatin1String("  $0.003  per image")),
                 qPrintable(lines.at(2)));
        QVERIFY2(lines.at(3).contains(QLatin1String("  $6.00     $3.00 / $15.00")),
                 qPrintable(lines.at(3)));
        // The label and the first two model lines must say neither "free" nor a negative dollar
        // amount.
        for (const QString& line : lines.mid(0, 3)) {
            QVERIFY2(!line.contains(QLatin1String("free")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("$-")), qPrintable(line));
        }
    }

    // The label, the bars and the JSON price for the workload saved in Preferences while its
    // switch is on, and for --workload in any case; otherwise by the blended price as before.
    void pricesFollowTheWorkload_data() {
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("workload"); // its text; empty: null
        QTest::addColumn<QVariant>("gpt5");    // GPT-5's effectivePrice; null: none
        const QStringList json{QStringLiteral("--json")};
        const QStringList i3blocks{QStringLiteral("--format"), QStringLiteral("i3blocks")};
        const QString stored = QStringLiteral("in=50k,out=2k,cached=80");
        // GPT-5: 1.25 in, 0.125 cache read, 10 out.
        const double storedPrice = (10000 * 1.25 + 40000 * 0.125 + 2000 * 10) / 52000.0;
        // With the saved 50000 input at 80% cached, 10000 cost $1.25, 40000 cost $0.125 and 2000
        // output cost $10. That is (12500 + 5000 + 20000) / 52000 ≈ 0.721 per million, shown as
        // "$0.72".
        QTest::newRow("switch off")
            << false << json << QStringLiteral("✦ GPT-5 $3") << QString() << QVariant();
        QTest::newRow("switch on")
            << true << json << QStringLiteral("✦ GPT-5 $0.72") << stored << QVariant(storedPrice);
        // A bar format follows the switch too, but prints no workload or per-model price to
        // compare.
        QTest::newRow("switch on, bar")
            << true << i3blocks << QStringLiteral("✦ GPT-5 $0.72") << QString() << QVariant();
        QTest::newRow("switch off, bar")
            << false << i3blocks << QStringLiteral("✦ GPT-5 $3") << QString() << QVariant();
        // --workload applies with the switch off: (12500 + 90000 × 0.125 + 1000 × 10) / 101000 =
        // 33750 / 101000 ≈ 0.334, shown as "$0.33".
        QTest::newRow("--workload, switch off")
            << false << (json + QStringList{QStringLiteral("--workload=in=100k,out=1k,cached=90")})
            << QStringLiteral("✦ GPT-5 $0.33") << QStringLiteral("in=100k,out=1k,cached=90")
            << QVariant((10000 * 1.25 + 90000 * 0.125 + 1000 * 10) / 101000.0);
    }

    void pricesFollowTheWorkload() {
        QFETCH(bool, inUse);
        QFETCH(QStringList, args);
        QFETCH(QString, label);
        QFETCH(QString, workload);
        QFETCH(QVariant, gpt5);
        {
            // Scoped so QSettings writes the file when destroyed, before the child starts and
            // reads it.
            QSettings settings(m_home.filePath(QStringLiteral("config/Pricelark/Pricelark.conf")),
                               QSettings::IniFormat);
            settings.setValue(QStringLiteral("calc.inputTokens"), 50000);
            settings.setValue(QStringLiteral("calc.outputTokens"), 2000);
            settings.setValue(QStringLiteral("calc.cachedPercent"), 80);
            settings.setValue(QStringLiteral("priceForWorkload"), inUse);
        }
        const Run r = run(QStringList{QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                                      testenv::fixturePath(QStringLiteral("2026-08-19.json")),
                                      QStringLiteral("--config-url"), deadConfig()} +
                          args);
        QCOMPARE(r.exitCode, 0);
        // The bar form's second line is the price alone, so the label must end with it.
        if (!args.contains(QStringLiteral("--json"))) {
            // i3blocks: the label, then the price alone.
            const QList<QByteArray> lines = r.out.split('\n');
            QCOMPARE(QString::fromUtf8(lines.at(0)), label);
            QVERIFY(label.endsWith(QString::fromUtf8(lines.at(1))));
            return;
        }
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("label")).toString(), label);
        const QJsonValue used = root.value(QStringLiteral("workload"));
        // No workload in use prints null. Its text is compared only when one is expected.
        QCOMPARE(used.isNull(), workload.isEmpty());
        QCOMPARE(used.toObject().value(QStringLiteral("text")).toString(), workload);
        for (const QJsonValue& m : root.value(QStringLiteral("models")).toArray()) {
            const QJsonObject model = m.toObject();
            if (model.value(QStringLiteral("id")).toString() != QLatin1String("openai/gpt-5"))
                continue;
            const QJsonValue price = model.value(QStringLiteral("effectivePrice"));
            QCOMPARE(price.isNull(), gpt5.isNull());
            // Both sides read 0 when null, so this compare passes for null and checks the value
            // otherwise.
            QCOMPARE(price.toDouble(), gpt5.toDouble());
            QCOMPARE(model.value(QStringLiteral("effectiveNotes")).toArray(), QJsonArray());
        }
    }

    // A workload that does not read: exit status 2 and the part at fault on the first line.
    void badWorkload() {
        // The workload is checked before anything is fetched, so no catalogue address is needed
        // for exit status 2.
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--workload"),
                           QStringLiteral("in=50k,out=lots")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith("--workload: \"out=lots\""), r.err.constData());
    }

    // A fetched configuration is used, and nothing of it is cached.
    void fetchedConfigurationIsUsedButNotStored() {
        RemoteConfig config = RemoteConfig::builtIn();
        // Keeps only the entry at index 3, so the built-in list needs at least four entries.
        config.curatedModels = {config.curatedModels.at(3)}; // openai/gpt-5 only
        const Run r = runJsonServed(config);
        QCOMPARE(r.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(root.value(QStringLiteral("models")).toArray().size(), 1);
        // The fetched configuration is used but not saved to the settings file.
        QVERIFY(configFiles().isEmpty());
    }

    void cachedConfigurationWhenTheFetchFails() {
        RemoteConfig config = RemoteConfig::builtIn();
        // The first two built-in entries are cached as if saved by an earlier fetch.
        config.curatedModels.resize(2);
        {
            QSettings settings(m_home.filePath(QStringLiteral("config/Pricelark/Pricelark.conf")),
                               QSettings::IniFormat);
            settings.setValue(ConfigStore::cachedKey, encodeRemoteConfig(config));
            // The "name" title style makes the label show the first model's name with no price.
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
        // The first 5000 bytes of a fixture: JSON cut off mid-document.
        QTest::newRow("truncated")
            << testenv::fixture(QStringLiteral("2025-05-23.json")).left(5000) << 200;
        QTest::newRow("empty") << QByteArray() << 200;
        // The explicit length keeps the leading NUL byte in the body.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{[", 5) << 200;
    }

    void badCatalogues() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_server.setResponse("/bad", status, body);
        const Run r =
            run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                 m_server.url("/bad").toString(), QStringLiteral("--config-url"), deadConfig()});
        // Each bad body gives exit 1, no stdout and exactly one line on stderr.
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
        // A full catalogue under an error status still prints the list.
        QTest::newRow("400 with a catalogue") << 400 << catalogue << QByteArray();
        QTest::newRow("503 with a catalogue") << 503 << catalogue << QByteArray();
        // A body that does not decode under a non-2xx status puts "HTTP <status>: " before the
        // reason; under 200 the reason stands alone.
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
        QTest::newRow("200 with no models") << 200 << QByteArray(R"({"data":[]})")
                                            << QByteArray("The catalogue answered with no models.");
        QTest::newRow("503 with no models")
            << 503 << QByteArray(R"({"data":[]})")
            << QByteArray("HTTP 503: The catalogue answered with no models.");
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
            // The whole stderr is compared: prefix, address, reason and one newline.
            QCOMPARE(r.err, "pricelark: cannot load the catalogue from " + url.toUtf8() + ": " +
                                reason + '\n');
        }
    }

    void unreachableCatalogue() {
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--catalogue-url"),
                           QStringLiteral("http://127.0.0.1:1/api/v1/models"),
                           QStringLiteral("--config-url"), deadConfig()});
        // A refused connection is a load failure: exit 1 with a one-line message.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err.count('\n'), 1);
    }

    void usageErrors() {
        // An unknown option is a usage error: exit 2, with the option named and the usage text.
        const Run r = run({QStringLiteral("--print"), QStringLiteral("--nonsense")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("Unknown option 'nonsense'"));
        QVERIFY(r.err.contains("Usage: pricelark"));
    }
};

PRICELARK_TEST_MAIN(TestPrintMode)
#include "tst_printmode.moc"
