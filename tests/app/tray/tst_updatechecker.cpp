/*
 * Tests the update checker: version comparison, appcast RSS parsing and what it rejects, a full
 * check against a local HTTP server, the message box for each outcome, the delay to the next
 * scheduled check, and the scheduled and feed-less paths of app::UpdateChecker. The helpers feed
 * and item build Sparkle-style RSS text for both the parser and the server, and checkAgainst runs
 * one checkNow and waits for its callback. Scheduled tests fire the schedule timer's timeout by
 * hand instead of waiting. An injected clock fixes the time recorded under lastCheckKey.
 */
#include "app/tray/UpdateChecker.h"
#include "platform/core/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "support/WidgetTestMain.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using app::UpdateCheckResult;
using Outcome = UpdateCheckResult::Outcome;
using namespace std::chrono_literals;

// Outcome must be a registered metatype to be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(Outcome)

namespace {

// Wraps the given item text in an RSS 2.0 document with one channel and the sparkle namespace;
// items is inserted as it is, so an empty argument gives an empty channel.
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
           "<channel><title>Lumenrow</title>\n" +
           items + "</channel></rss>\n";
}

// Builds one item whose title, link, sparkle:version and enclosure address all come from version,
// e.g. item("1.1") gives the title "Lumenrow 1.1", a link ending in /releases/1.1 and an enclosure
// ending in pricelark-1.1.tar.gz.
QByteArray item(const QByteArray& version, const QByteArray& shortVersion = {}) {
    QByteArray out = "<item><title>Lumenrow " + version +
                     "</title>"
                     "<link>https://example.org/releases/" +
                     version +
                     "</link>"
                     "<sparkle:version>" +
                     version + "</sparkle:version>";
    // The short version element is added only when one is given, so displayVersion falls back to
    // version for the other items.
    if (!shortVersion.isEmpty())
        out += "<sparkle:shortVersionString>" + shortVersion + "</sparkle:shortVersionString>";
    out += "<enclosure url=\"https://example.org/pricelark-" + version +
           ".tar.gz\" length=\"1\" type=\"application/gzip\"/></item>\n";
    return out;
}

// Counts every request made through it, whatever its address.
class CountingNetwork : public QNetworkAccessManager {
public:
    // Number of createRequest calls so far, for tests that must prove no request was made.
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* body) override {
        // Counted before delegating, so every request made through this manager is counted,
        // whatever its address and whether or not it succeeds.
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, body);
    }
};

// Turns UTF-8 C strings into a QStringList for the data rows.
QStringList strings(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

class TestUpdateChecker : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A new checker is built for each call, but its settings file lives in m_dir for the whole
    // test object, so what one row records is still there for the next.
    UpdateCheckResult checkAgainst(LoopbackServer& server, const QString& current) {
        QSettings settings(m_dir.filePath(QStringLiteral("check.conf")), QSettings::IniFormat);
        app::UpdateChecker checker(platform::HttpClient::shared(), server.url("/appcast.xml"),
                                   current, settings);
        std::optional<UpdateCheckResult> result;
        // The callback only stores the result; the wait below spins the event loop until it
        // arrives.
        checker.checkNow([&](const UpdateCheckResult& r) { result = r; });
        // Up to 10 s; qFatal stops the whole run rather than return a result that was never set.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            qFatal("no answer from the update check");
        return *result;
    }

private slots:
    // The rows fix the ordering rules. Numeric parts compare as numbers of any length, past 64
    // bits too, and leading zeros do not count. Missing parts and zeros of any length equal zero.
    // A letter suffix sorts before the plain release and after the previous one. At the same
    // position a number beats a suffix. Suffixes compare case-insensitively, with numbers inside
    // them compared as numbers. Repeated separators and separators at the ends do not matter.
    void compareVersions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "1.0"
                               << "1.0" << 0;
        QTest::newRow("numbers, not text") << "1.10"
                                           << "1.9" << 1;
        QTest::newRow("major wins") << "2.0"
                                    << "1.99" << 1;
        QTest::newRow("missing part is zero") << "1"
                                              << "1.0" << 0;
        QTest::newRow("trailing zeros") << "1.0.0"
                                        << "1" << 0;
        QTest::newRow("patch release") << "1.0.1"
                                       << "1.0" << 1;
        QTest::newRow("pre-release before release") << "1.1b2"
                                                    << "1.1" << -1;
        QTest::newRow("pre-release after the previous") << "1.1b2"
                                                        << "1.0" << 1;
        QTest::newRow("beta order") << "1.1b2"
                                    << "1.1b10" << -1;
        QTest::newRow("alpha before beta") << "2.0-alpha"
                                           << "2.0-beta" << -1;
        QTest::newRow("rc before release") << "2.0rc1"
                                           << "2.0" << -1;
        QTest::newRow("number after suffix") << "1.0.1"
                                             << "1.0b" << 1;
        QTest::newRow("leading zeros") << "1.010"
                                       << "1.9" << 1;
        QTest::newRow("huge numbers") << "1.123456789012345678901"
                                      << "1.123456789012345678900" << 1;
        QTest::newRow("case") << "1.0RC1"
                              << "1.0rc1" << 0;
        QTest::newRow("empty") << ""
                               << "0" << 0;
        QTest::newRow("separators only") << "..-"
                                         << "" << 0;
        QTest::newRow("repeated separators") << "1..2"
                                             << "1.2" << 0;
        QTest::newRow("separators at the ends") << " v1.0- "
                                                << "v1" << 0;
        QTest::newRow("zeros of any length") << "1.000.00"
                                             << "1" << 0;
        QTest::newRow("number after zeros") << "1.0.0.0.1"
                                            << "1" << 1;
        QTest::newRow("suffix after zeros") << "1.0.0b"
                                            << "1" << -1;
        QTest::newRow("number within a suffix") << "1a2"
                                                << "1a10" << -1;
        QTest::newRow("longer suffix") << "1.0beta"
                                       << "1.0b" << 1;
        QTest::newRow("a shorter number with leading zeros") << "0002"
                                                             << "10" << -1;
    }

    void compareVersions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(app::compareVersions(a, b), expected);
        // Swapping the arguments must negate the result, so every row checks both orders.
        QCOMPARE(app::compareVersions(b, a), -expected);
    }

    // The error column is a substring of the expected message. Item numbers in messages count from
    // 1. Link and enclosure addresses must be web addresses. A document whose DOCTYPE defines
    // nested entities is reported as invalid XML rather than expanded.
    void parse_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("error"); // empty when it parses
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("two items")
            << feed(item("1.1", "1.1") + item("1.0")) << QString() << strings({"1.1", "1.0"});
        QTest::newRow("empty channel") << feed({}) << QString() << QStringList{};
        QTest::newRow("version on the enclosure")
            << feed("<item><enclosure url=\"https://example.org/p.tgz\" sparkle:version=\"1.3\" "
                    "sparkle:shortVersionString=\"1.3 beta\"/></item>")
            << QString() << strings({"1.3"});
        QTest::newRow("unknown elements skipped")
            << feed("<item><foo><bar/></foo>" + item("1.4").mid(6)) << QString()
            << strings({"1.4"});
        QTest::newRow("not XML") << QByteArray("{\"version\": \"2.0\"}") << "not valid XML"
                                 << QStringList{};
        QTest::newRow("cut short")
            << feed(item("1.1")).left(150) << "not valid XML" << QStringList{};
        QTest::newRow("not RSS") << QByteArray("<feed><entry/></feed>") << "not an RSS document"
                                 << QStringList{};
        QTest::newRow("no channel")
            << QByteArray("<rss version=\"2.0\"/>") << "no channel" << QStringList{};
        QTest::newRow("item without version")
            << feed("<item><link>https://example.org/x</link></item>") << "item 1 has no version"
            << QStringList{};
        QTest::newRow("item without address")
            << feed(item("1.0") + "<item><sparkle:version>2.0</sparkle:version></item>")
            << "item 2 has no download address" << QStringList{};
        QTest::newRow("link that is no web page")
            << feed("<item><sparkle:version>2.0</sparkle:version>"
                    "<link>file:///etc/passwd</link></item>")
            << "not a web page" << QStringList{};
        QTest::newRow("javascript enclosure")
            << feed("<item><sparkle:version>2.0</sparkle:version>"
                    "<enclosure url=\"javascript:alert(1)\"/></item>")
            << "not a web address" << QStringList{};
        QTest::newRow("entity bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                          "<rss><channel><item><title>&e;</title></item></channel></rss>")
            << "not valid XML" << QStringList{};
    }

    void parse() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, error);
        QFETCH(QStringList, versions);
        const auto parsed = app::parseAppcast(xml);
        // Error rows check only that parsing failed with the expected text, and return before the
        // versions are compared.
        if (!error.isEmpty()) {
            QVERIFY(!parsed.ok());
            QVERIFY2(parsed.error().contains(error), qPrintable(parsed.error()));
            return;
        }
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        QStringList got;
        for (const app::AppcastItem& i : parsed.value())
            got << i.version;
        QCOMPARE(got, versions);
    }

    // displayVersion prefers the short version string; downloadPage prefers the item's link.
    void parsedItemFields() {
        const auto parsed = app::parseAppcast(feed(item("1.10", "1.10 (Autumn)")));
        QVERIFY(parsed.ok());
        const app::AppcastItem& i = parsed.value().first();
        QCOMPARE(i.title, QStringLiteral("Lumenrow 1.10"));
        QCOMPARE(i.displayVersion(), QStringLiteral("1.10 (Autumn)"));
        QCOMPARE(i.downloadPage(), QUrl(QStringLiteral("https://example.org/releases/1.10")));
        QCOMPARE(i.downloadUrl, QUrl(QStringLiteral("https://example.org/pricelark-1.10.tar.gz")));

        // Without a link the download itself is where the button goes.
        const auto bare =
            app::parseAppcast(feed("<item><sparkle:version>2</sparkle:version>"
                                   "<enclosure url=\"https://example.org/p-2.tgz\"/></item>"));
        QVERIFY(bare.ok());
        QCOMPARE(bare.value().first().downloadPage(),
                 QUrl(QStringLiteral("https://example.org/p-2.tgz")));
        QCOMPARE(bare.value().first().displayVersion(), QStringLiteral("2"));
    }

    // The feed format documented in packaging/ is one this checker reads.
    void packagedFeedParses() {
        // The packaged feed lies outside the fixtures directory and is reached relative to it; the
        // macro and the literal join into one string.
        QFile file(QStringLiteral(PRICELARK_FIXTURES_DIR "/../../packaging/appcast.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto parsed = app::parseAppcast(file.readAll());
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        // The packaged feed is expected to hold exactly one release, 1.0.
        QCOMPARE(parsed.value().size(), 1);
        QCOMPARE(parsed.value().first().version, QStringLiteral("1.0"));
    }

    // The running version is 1.9 in each row (see checkAgainst below). "1.10" counts as newer
    // because parts compare as numbers. The newest item is found wherever it is listed. A
    // pre-release of 1.9 does not count as an update. detail is the display version for updates
    // and part of the error for failures; an empty detail is contained in any error.
    void checkAgainstServer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("detail"); // version found, or part of the reason
        QTest::newRow("newer") << 200 << feed(item("1.0") + item("1.10", "1.10")) << false
                               << Outcome::UpdateAvailable << "1.10";
        QTest::newRow("newest listed first counts")
            << 200 << feed(item("2.2") + item("2.0")) << false << Outcome::UpdateAvailable << "2.2";
        QTest::newRow("equal") << 200 << feed(item("1.9")) << false << Outcome::UpToDate << "";
        QTest::newRow("older") << 200 << feed(item("1.8") + item("1.1")) << false
                               << Outcome::UpToDate << "";
        QTest::newRow("pre-release of this version")
            << 200 << feed(item("1.9b3")) << false << Outcome::UpToDate << "";
        QTest::newRow("no releases") << 200 << feed({}) << false << Outcome::UpToDate << "";
        QTest::newRow("malformed feed") << 200 << QByteArray("<rss><channel><item>") << false
                                        << Outcome::Failed << "not valid XML";
        QTest::newRow("server error")
            << 500 << feed(item("2.0")) << false << Outcome::Failed << "status 500";
        QTest::newRow("not found")
            << 404 << QByteArray("nope") << false << Outcome::Failed << "status 404";
        QTest::newRow("connection dropped") << 200 << QByteArray() << true << Outcome::Failed << "";
    }

    void checkAgainstServer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(Outcome, outcome);
        QFETCH(QString, detail);
        LoopbackServer server;
        LoopbackServer::Response response;
        response.status = status;
        response.body = body;
        response.contentType = "application/rss+xml";
        response.drop = drop;
        server.setResponse("/appcast.xml", response);
        // A failed check logs this warning; expecting it keeps it out of the output and makes its
        // absence a failure.
        if (outcome == Outcome::Failed)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("Update check failed")));

        // The dropped-connection row relies on checkAgainst's 10 s limit being longer than the
        // network layer's retry.
        const UpdateCheckResult result = checkAgainst(server, QStringLiteral("1.9"));
        QCOMPARE(result.outcome, outcome);
        // (A dropped connection is tried once more by the network layer.)
        QVERIFY(server.requestCount("/appcast.xml") >= 1);
        if (outcome == Outcome::UpdateAvailable)
            QCOMPARE(result.latest.displayVersion(), detail);
        if (outcome == Outcome::Failed) {
            QVERIFY(!result.error.isEmpty());
            QVERIFY2(result.error.contains(detail), qPrintable(result.error));
        }
    }

    // Each text is a heading and a body joined by a blank line. The failure row shows the reason's
    // <b> markup literally, because the box uses plain text.
    void messageTexts_data() {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("newer") << Outcome::UpdateAvailable
                               << "A new version of Lumenrow is available!\n\n"
                                  "Lumenrow 1.10 is out; you have 1.0. Open its download page?"
                               << strings({"Open Download Page", "Later"})
                               << QMessageBox::Information;
        QTest::newRow("up to date") << Outcome::UpToDate
                                    << "You're up to date!\n\n"
                                       "Lumenrow 1.0 is the newest version available."
                                    << strings({"OK"}) << QMessageBox::Information;
        QTest::newRow("failed") << Outcome::Failed
                                << "Update check failed\n\nLumenrow could not check for "
                                   "updates: the update server answered with <b>500</b>"
                                << strings({"OK"}) << QMessageBox::Warning;
        // Not a failure: this copy has no feed to check.
        QTest::newRow("package managed")
            << Outcome::PackageManaged
            << "Lumenrow is updated by your package manager\n\n"
               "This copy of Lumenrow (1.0) gets its updates with the rest of your system, from "
               "the package manager that installed it. If you built it from source, build a "
               "newer release the same way."
            << strings({"OK"}) << QMessageBox::Information;
    }

    void messageTexts() {
        QFETCH(Outcome, outcome);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QFETCH(QMessageBox::Icon, icon);
        // One result serves every row: latest is 1.10 and the error carries markup, and
        // makeUpdateMessageBox picks the parts its outcome needs.
        UpdateCheckResult result;
        result.outcome = outcome;
        result.latest = app::parseAppcast(feed(item("1.10"))).value().first();
        result.error = QStringLiteral("the update server answered with <b>500</b>");
        std::unique_ptr<QMessageBox> box(app::makeUpdateMessageBox(result, QStringLiteral("1.0")));
        // The unique_ptr owns the box, so it must not delete itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->textFormat(), Qt::PlainText); // reasons and versions come from outside
        QCOMPARE(box->icon(), icon);
        QStringList shown;
        for (QAbstractButton* b : box->buttons())
            shown << b->text().remove(QLatin1Char('&'));
        // Both lists are sorted, so the order of the buttons does not matter.
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
    }

    // The interval is a day and the minimum is the 5 minutes passed below. Never checked gives the
    // minimum. One hour ago gives 23 h. Three days ago, or due in one minute, is raised to the
    // minimum. A last check in the future, after the clock went back, waits a full day.
    void nextCheckDelay_data() {
        const QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("expectedMinutes");
        QTest::newRow("never checked") << QDateTime() << now << qint64(5);
        QTest::newRow("checked an hour ago") << now.addSecs(-3600) << now << qint64(23 * 60);
        QTest::newRow("overdue") << now.addDays(-3) << now << qint64(5);
        QTest::newRow("due in a minute") << now.addSecs(-(24 * 3600 - 60)) << now << qint64(5);
        QTest::newRow("clock went back") << now.addDays(2) << now << qint64(24 * 60);
    }

    void nextCheckDelay() {
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, now);
        QFETCH(qint64, expectedMinutes);
        // An invalid QDateTime in the table stands for no recorded check.
        const std::optional<QDateTime> lastCheck =
            last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
        const auto delay = app::nextCheckDelay(lastCheck, now, 5min);
        // Compared in whole minutes; duration_cast truncates any remainder.
        QCOMPARE(std::chrono::duration_cast<std::chrono::minutes>(delay).count(), expectedMinutes);
    }

    // The daily check remembers when it ran and tells about each new version once.
    void scheduledCheckAnnouncesOnce() {
        LoopbackServer server;
        server.setResponse("/appcast.xml", 200, feed(item("2.0")));
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
        QDateTime now(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        // The clock lambda captures now by reference, so each check records this fixed time.
        app::UpdateChecker checker(platform::HttpClient::shared(), server.url("/appcast.xml"),
                                   QStringLiteral("1.0"), settings, [&] { return now; });
        checker.startScheduledChecks();
        // Starting the schedule arms the timer with the short first delay, not a full day.
        QVERIFY(checker.scheduleTimer().isActive());
        QCOMPARE(checker.scheduleTimer().intervalAsDuration(),
                 std::chrono::milliseconds(app::UpdateChecker::firstCheckDelay));

        QSignalSpy found(&checker, &app::UpdateChecker::updateFound);
        // timeout is fired by name through invokeMethod; const_cast is needed because
        // scheduleTimer returns a const reference.
        QMetaObject::invokeMethod(const_cast<QTimer*>(&checker.scheduleTimer()), "timeout",
                                  Qt::DirectConnection);
        // The check runs over the network, so the count is polled until the signal arrives.
        QTRY_COMPARE(found.count(), 1);
        QCOMPARE(settings.value(app::UpdateChecker::lastCheckKey).toDateTime(), now);
        // The next check is a day later.
        QCOMPARE(checker.scheduleTimer().intervalAsDuration(),
                 std::chrono::milliseconds(std::chrono::hours(24)));

        QMetaObject::invokeMethod(const_cast<QTimer*>(&checker.scheduleTimer()), "timeout",
                                  Qt::DirectConnection);
        // The second check does reach the server; it only stays silent.
        QTRY_COMPARE(server.requestCount("/appcast.xml"), 2);
        // A short wait gives a late signal time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(found.count(), 1); // 2.0 was announced already

        // A newer version in the feed is announced even though an earlier one already was.
        server.setResponse("/appcast.xml", 200, feed(item("2.1")));
        QMetaObject::invokeMethod(const_cast<QTimer*>(&checker.scheduleTimer()), "timeout",
                                  Qt::DirectConnection);
        QTRY_COMPARE(found.count(), 2);
        QCOMPARE(found.last().first().value<UpdateCheckResult>().latest.version,
                 QStringLiteral("2.1"));
    }

    // Without a feed the package manager brings updates: no check is ever scheduled, a check on
    // demand says so without a request, and no check is recorded as done.
    void withoutFeedNothingIsRequested() {
        // A private HttpClient over the counting manager, so any request at all would show up in
        // requests.
        CountingNetwork network;
        platform::HttpClient http(&network);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
        // An empty feed address is what marks a copy with no feed.
        app::UpdateChecker checker(http, QUrl(), QStringLiteral("1.0"), settings);
        QVERIFY(!checker.hasFeed());
        checker.startScheduledChecks();
        QVERIFY(!checker.scheduleTimer().isActive());

        std::optional<UpdateCheckResult> result;
        checker.checkNow([&](const UpdateCheckResult& r) { result = r; });
        // No wait: without a feed the callback runs before checkNow returns.
        QVERIFY(result.has_value());
        QCOMPARE(result->outcome, Outcome::PackageManaged);
        // Even a due check that fires anyway asks nobody.
        QMetaObject::invokeMethod(const_cast<QTimer*>(&checker.scheduleTimer()), "timeout",
                                  Qt::DirectConnection);
        // Gives any request the fired timeout might start time to be made before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(network.requests, 0);
        // No check time is stored, so a check that never happened is not recorded as done.
        QVERIFY(!settings.contains(app::UpdateChecker::lastCheckKey));
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestUpdateChecker)

#include "tst_updatechecker.moc"
