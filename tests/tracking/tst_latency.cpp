/*
 * Tests LatencyTracker, which probes an endpoint with HTTP against a loopback server and keeps
 * timed samples, a rolling median and an availability percentage. A fake clock moves on by
 * m_tickMs each time it is read, so a probe's measured time always equals the tick. init resets
 * the server, the start time and the tick before each test, and probe() starts one sample and
 * waits for it to land. The last test calls the free functions latency::rollingMedianMs and
 * latency::availabilityPct directly on hand-built samples.
 */
#include "platform/core/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "tracking/LatencyTracker.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

namespace {

using Ms = std::optional<double>;

// All samples share one epoch timestamp, because only their ms values matter to the median and
// availability checks.
QList<LatencySample> samplesOf(const QList<Ms>& times) {
    QList<LatencySample> samples;
    for (const Ms& ms : times)
        samples.append(LatencySample{QDateTime::fromSecsSinceEpoch(0, Qt::UTC), ms});
    return samples;
}

// Default probe target; every request the server sees is expected on this path.
const QByteArray catalogue = "/api/v1/models";

} // namespace

class TestLatency : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    std::unique_ptr<LoopbackServer> m_server;
    QDateTime m_now;
    qint64 m_tickMs = 0;

    // Every reading of the clock is `m_tickMs` later than the one before, so each probe,
    // which reads it when it starts and when its outcome arrives, takes exactly that long.
    platform::Clock clock() {
        return [this] {
            const QDateTime now = m_now;
            m_now = m_now.addMSecs(m_tickMs);
            return now;
        };
    }

    // An empty url falls back to the server's catalogue path. The 300 ms time-out is what the slow
    // row outlasts.
    std::unique_ptr<LatencyTracker> tracker(QUrl url = {}) {
        return std::make_unique<LatencyTracker>(m_http,
                                                url.isEmpty() ? m_server->url(catalogue) : url,
                                                clock(), std::chrono::milliseconds(300));
    }

    // Fails the calling test through QVERIFY if samplesChanged does not arrive within 5 s, so each
    // call is expected to add exactly one sample.
    static void probe(LatencyTracker& tracker) {
        QSignalSpy added(&tracker, &LatencyTracker::samplesChanged);
        tracker.sample();
        QVERIFY(added.wait(5000));
    }

private slots:
    void init() {
        m_server = std::make_unique<LoopbackServer>();
        // The first clock read returns this instant and the second returns it plus 250 ms, so a
        // single probe records ms 250 and a timestamp 250 ms after it.
        m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        m_tickMs = 250;
    }

    void outcome_data() {
        QTest::addColumn<LoopbackServer::Response>("response");
        QTest::addColumn<bool>("answered");
        const auto status = [](int code) { return LoopbackServer::statusAnswer(code, "{}"); };
        LoopbackServer::Response dropped;
        dropped.drop = true;
        LoopbackServer::Response slow = status(200);
        slow.delayMs = 3000; // well past the tracker's 300 ms time-out
        // Any answer below 500 shows the endpoint up, whatever Qt makes of the status.
        QTest::newRow("200") << status(200) << true;
        QTest::newRow("301 without Location") << status(301) << true;
        QTest::newRow("400") << status(400) << true;
        QTest::newRow("401") << status(401) << true;
        QTest::newRow("404") << status(404) << true;
        QTest::newRow("407") << status(407) << true;
        QTest::newRow("418") << status(418) << true;
        QTest::newRow("429") << status(429) << true;
        QTest::newRow("499") << status(499) << true;
        QTest::newRow("500") << status(500) << false;
        QTest::newRow("503") << status(503) << false;
        QTest::newRow("dropped connection") << dropped << false;
        QTest::newRow("slow beyond the time-out") << slow << false;
    }

    // One probe per data row, then checks on the stored sample, the derived values and the values
    // that property() reads.
    void outcome() {
        QFETCH(LoopbackServer::Response, response);
        QFETCH(bool, answered);
        m_server->setResponse(catalogue, response);
        auto t = tracker();
        QSignalSpy median(t.get(), &LatencyTracker::rollingMedianMsChanged);
        probe(*t);

        // (A connection dropped before any answer is tried once more by the HTTP stack.)
        QVERIFY(!m_server->requests().isEmpty());
        // Every request, including the retry after a dropped connection, must be a HEAD on the
        // catalogue path.
        for (const LoopbackServer::Request& request : m_server->requests()) {
            QCOMPARE(request.method, QByteArray("HEAD"));
            QCOMPARE(request.path, catalogue);
        }
        QCOMPARE(t->samples().size(), 1);
        const LatencySample& s = t->samples().first();
        // A failed probe still adds a sample, but with an empty ms.
        QCOMPARE(s.ms, answered ? Ms(250) : Ms());
        QCOMPARE(s.timestamp, QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC).addMSecs(250));
        QCOMPARE(t->rollingMedianMs(), answered ? Ms(250) : Ms());
        QCOMPARE(t->availabilityPct(), Ms(answered ? 100 : 0));
        // In both answered and failed rows the median signal fires exactly once per probe.
        QCOMPARE(median.size(), 1);

        // As QML and other observers read them.
        QCOMPARE(t->property("availabilityPct").toDouble(), answered ? 100.0 : 0.0);
        // An empty median and an empty sample ms reach property readers as null variants.
        QCOMPARE(t->property("rollingMedianMs").isNull(), !answered);
        const QVariantMap sample = t->property("samples").toList().value(0).toMap();
        QCOMPARE(sample.value(QStringLiteral("ms")).isNull(), !answered);
    }

    // A file URL returns content but no HTTP status, and the tracker records that as a failure.
    void answerThatIsNotHttpCountsAsFailure() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("{}");
        file.close();
        auto t = tracker(QUrl::fromLocalFile(file.fileName()));
        probe(*t);
        QCOMPARE(t->samples().size(), 1);
        QCOMPARE(t->samples().first().ms, Ms());
        QCOMPARE(t->availabilityPct(), Ms(0));
    }

    // Worked example: 200, 200, 200 and 404 count as answered, with 100, 300, 200 and 400 ms,
    // while 503 fails. Sorted, that gives 100, 200, 300, 400, and the upper middle is 300.
    // Availability is 4 of 5, which is 80.
    void mixedOutcomes() {
        auto t = tracker();
        const auto with = [&](int status, qint64 ms) {
            m_server->setResponse(catalogue, status, {});
            m_tickMs = ms;
            probe(*t);
        };
        with(200, 100);
        with(200, 300);
        with(503, 999);
        with(200, 200);
        with(404, 400);
        QCOMPARE(t->rollingMedianMs(), Ms(300));
        QCOMPARE(t->availabilityPct(), Ms(80));
    }

    // Ticks 1 to 30 leave only the last 24 samples, 7 to 30. The upper middle of 24 values is
    // index 12, so 7 + 12 = 19. Each probe fires all three signals in order even when a value
    // stays the same, so 30 × 3 = 90.
    void keepsTheLast24() {
        m_server->setResponse(catalogue, 200, {});
        auto t = tracker();
        QByteArrayList order;
        connect(t.get(), &LatencyTracker::samplesChanged, this, [&] { order << "samples"; });
        connect(t.get(), &LatencyTracker::rollingMedianMsChanged, this, [&] { order << "median"; });
        connect(t.get(), &LatencyTracker::availabilityPctChanged, this,
                [&] { order << "availability"; });
        for (int i = 1; i <= 30; ++i) {
            m_tickMs = i;
            probe(*t);
        }
        QCOMPARE(t->samples().size(), 24);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(t->samples().at(i).ms, Ms(i + 7));
        QCOMPARE(t->rollingMedianMs(), Ms(19)); // of 7..30, the upper middle
        QCOMPARE(order.mid(0, 3), (QByteArrayList{"samples", "median", "availability"}));
        QCOMPARE(order.size(), 90);
    }

    // start() probes at once rather than waiting for the first timeout, and the child QTimer then
    // repeats every 30 minutes.
    void startProbesAtOnceThenEveryHalfHour() {
        m_server->setResponse(catalogue, 200, {});
        auto t = tracker();
        QSignalSpy added(t.get(), &LatencyTracker::samplesChanged);
        t->start();
        QVERIFY(added.wait(5000));
        QCOMPARE(m_server->requests().size(), 1);
        const QTimer* timer = t->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 30 * 60 * 1000);
    }

    void median_data() {
        QTest::addColumn<QList<Ms>>("times");
        QTest::addColumn<Ms>("median");
        QTest::addColumn<Ms>("availability");
        // With no samples both values are empty, while one failure gives an empty median but 0 %
        // availability.
        QTest::newRow("none") << QList<Ms>{} << Ms() << Ms();
        QTest::newRow("one failure") << QList<Ms>{Ms()} << Ms() << Ms(0);
        QTest::newRow("one") << QList<Ms>{Ms(250)} << Ms(250) << Ms(100);
        // Sorted, these are 100, 200, 300, 400. The upper middle, index 2, is 300 rather than the
        // mean of 250.
        QTest::newRow("even count, upper middle")
            << QList<Ms>{Ms(100), Ms(300), Ms(200), Ms(400)} << Ms(300) << Ms(100);
        QTest::newRow("two") << QList<Ms>{Ms(2), Ms(1)} << Ms(2) << Ms(100);
        QTest::newRow("odd count") << QList<Ms>{Ms(5), Ms(1), Ms(3)} << Ms(3) << Ms(100);
        QTest::newRow("three of four")
            << QList<Ms>{Ms(100), Ms(), Ms(300), Ms(200)} << Ms(200) << Ms(75);
        // Failures are left out of the median, so only 7 remains. Availability is 1 of 3 answered,
        // which is 33.3 %.
        QTest::newRow("one of three") << QList<Ms>{Ms(), Ms(7), Ms()} << Ms(7) << Ms(1.0 / 3 * 100);
    }

    void median() {
        QFETCH(QList<Ms>, times);
        QFETCH(Ms, median);
        QFETCH(Ms, availability);
        const QList<LatencySample> samples = samplesOf(times);
        QCOMPARE(latency::rollingMedianMs(samples), median);
        QCOMPARE(latency::availabilityPct(samples), availability);
    }
};

PRICELARK_TEST_MAIN(TestLatency)
#include "tst_latency.moc"
