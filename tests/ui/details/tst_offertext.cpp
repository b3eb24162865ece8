/*
 * Tests the ui helpers that turn a ProviderOffer into the text of a provider row: the price pair,
 * the service figures joined by " · ", and the uptime and latency pieces those are built from.
 * offerFromMap is checked against offerToVariantMap. This makes sure text formatted from the map
 * QML hands back equals text formatted from the offer itself.
 */
#include "support/TestEnv.h"
#include "ui/details/OfferText.h"

#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

using Figure = std::optional<double>;
// Registers std::optional<double> so QTest data columns can carry a figure that may be absent.
Q_DECLARE_METATYPE(Figure)

class TestOfferText : public QObject {
    Q_OBJECT
private slots:
    void offerPrices_data() {
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        QTest::addColumn<bool>("varies");
        QTest::addColumn<bool>("unpriced");
        QTest::addColumn<QString>("text");
        // Prices print with at least two decimals ($0.40) and more when the value needs them
        // ($0.075). Zero prints as free on either side.
        QTest::newRow("priced") << 0.23 << 0.4 << false << false << u"$0.23 / $0.40"_s;
        QTest::newRow("fractions of a cent keep their digits")
            << 0.075 << 0.3 << false << false << u"$0.075 / $0.30"_s;
        QTest::newRow("free input") << 0.0 << 0.4 << false << false << u"free / $0.40"_s;
        QTest::newRow("free") << 0.0 << 0.0 << false << false << u"free / free"_s;
        // variablePrice wins over the zero prices and gives one word instead of a pair.
        QTest::newRow("a router's price") << 0.0 << 0.0 << true << false << u"varies"_s;
        // A price text that is no number is not known, which is not free.
        QTest::newRow("no price") << 0.0 << 0.0 << false << true << u"n/a"_s;
    }

    void offerPrices() {
        QFETCH(double, input);
        QFETCH(double, output);
        QFETCH(bool, varies);
        QFETCH(bool, unpriced);
        QFETCH(QString, text);
        ProviderOffer offer;
        offer.inputPrice = input;
        offer.outputPrice = output;
        offer.variablePrice = varies;
        offer.unpriced = unpriced;
        QCOMPARE(ui::offerPrices(offer), text);
        // The same through the store's map, as the details draw it.
        QCOMPARE(ui::offerPrices(ui::offerFromMap(offerToVariantMap(offer))), text);
    }

    void offerService_data() {
        QTest::addColumn<Figure>("uptime30m");
        QTest::addColumn<Figure>("uptime1d");
        QTest::addColumn<Figure>("latencyMs");
        QTest::addColumn<Figure>("throughput");
        QTest::addColumn<QString>("text");
        // Latency 420.5 ms rounds to 421, throughput 38.2 to 38 t/s, and the day's uptime 99.52
        // truncates to 99.5.
        QTest::newRow("every figure")
            << Figure(99.8) << Figure(99.52) << Figure(420.5) << Figure(38.2)
            << u"uptime 99.8% (30 min) · 99.5% (day) · latency 421 ms · 38 t/s"_s;
        // With no speed figures the text ends after the uptimes. With no 30-minute uptime, the
        // day's value follows "uptime" directly.
        QTest::newRow("uptimes only") << Figure(100) << Figure(97.25) << Figure() << Figure()
                                      << u"uptime 100% (30 min) · 97.2% (day)"_s;
        QTest::newRow("the day's uptime only")
            << Figure() << Figure(98) << Figure() << Figure() << u"uptime 98% (day)"_s;
        // 1260 ms is shown in seconds as 1.3 s, and 95.1 t/s as 95 t/s.
        QTest::newRow("speed only")
            << Figure() << Figure() << Figure(1260) << Figure(95.1) << u"latency 1.3 s · 95 t/s"_s;
        // No figures give an empty string, not a lone separator.
        QTest::newRow("nothing") << Figure() << Figure() << Figure() << Figure() << QString();
    }

    // Each figure the provider has, in a fixed order; a missing one leaves no gap.
    void offerService() {
        QFETCH(Figure, uptime30m);
        QFETCH(Figure, uptime1d);
        QFETCH(Figure, latencyMs);
        QFETCH(Figure, throughput);
        QFETCH(QString, text);
        ProviderOffer offer;
        offer.uptime30m = uptime30m;
        offer.uptime1d = uptime1d;
        offer.latencyMs = latencyMs;
        offer.throughput = throughput;
        QCOMPARE(ui::offerService(offer), text);
    }

    void uptimeText_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << u"100%"_s;
        QTest::newRow("one decimal") << 97.2 << u"97.2%"_s;
        // Uptime is truncated to one decimal, not rounded, so 99.96 shows as 99.9 rather than 100.
        // 98.04 truncates to 98.0, and the trailing zero is dropped.
        QTest::newRow("never rounded up to a perfect day") << 99.96 << u"99.9%"_s;
        QTest::newRow("a whole number after truncating") << 98.04 << u"98%"_s;
        QTest::newRow("none") << 0.0 << u"0%"_s;
    }

    void uptimeText() {
        QFETCH(double, percent);
        QFETCH(QString, text);
        QCOMPARE(ui::uptimeText(percent), text);
    }

    void latencyText_data() {
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<QString>("text");
        // Below a second the value is rounded to whole milliseconds. The switch to seconds follows
        // the rounded value: 999.6 ms rounds to 1000 and prints as 1 s, while 2340 ms gives 2.3 s.
        QTest::newRow("milliseconds") << 420.5 << u"421 ms"_s;
        QTest::newRow("just below a second") << 999.4 << u"999 ms"_s;
        QTest::newRow("rounds to a second") << 999.6 << u"1 s"_s;
        QTest::newRow("seconds") << 2340.0 << u"2.3 s"_s;
    }

    void latencyText() {
        QFETCH(double, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(ui::latencyText(milliseconds), text);
    }

    // What QML hands back is the store's own map: every field survives the round trip,
    // absent ones included.
    void offerFromMapReadsTheStoresMaps() {
        // Every field is set, optional figures included, so each one must come back from the map
        // with the same value.
        ProviderOffer full;
        full.provider = u"DeepInfra"_s;
        full.inputPrice = 0.23;
        full.outputPrice = 0.4;
        full.context = 131072;
        full.quantization = u"fp8"_s;
        full.uptime30m = 99.8;
        full.uptime1d = 99.52;
        full.latencyMs = 420.5;
        full.throughput = 38.2;
        QCOMPARE(ui::offerFromMap(offerToVariantMap(full)), full);

        // A router offer has only a name and variablePrice. Its unset optional fields must come
        // back absent rather than as zero.
        ProviderOffer router;
        router.provider = u"Auto"_s;
        router.variablePrice = true;
        QCOMPARE(ui::offerFromMap(offerToVariantMap(router)), router);

        // An unpriced offer must keep its unpriced flag through the map, since zero prices alone
        // would read as free.
        ProviderOffer unpriced;
        unpriced.provider = u"Somewhere"_s;
        unpriced.unpriced = true;
        QCOMPARE(ui::offerFromMap(offerToVariantMap(unpriced)), unpriced);
    }
};

PRICELARK_TEST_MAIN(TestOfferText)
#include "tst_offertext.moc"
