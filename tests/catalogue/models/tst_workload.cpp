/*
 * Tests the workload that a price calculator works from: a call's input and output token counts,
 * the share of input read from cache, the share written to it, and the write lifetime.
 * parseWorkload reads a comma-separated key=value text into a Workload, or returns a message
 * naming the faulty part. workloadText writes a Workload back in the same syntax,
 * workloadDescription renders a readable summary, and clamped forces any Workload into range and
 * reports whether it changed. Several tests chain these, and the random round-trip test clamps
 * each workload before writing and parsing it.
 */
#include "catalogue/models/Workload.h"
#include "support/TestEnv.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using catalogue::CacheLifetime;
using catalogue::Workload;

// Lets Workload serve as a QtTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(Workload)

namespace catalogue {
// For QCOMPARE's messages: every field, NaN and infinities included.
char* toString(const Workload& w) {
    // QtTest calls this to print mismatched values and frees the result with delete[], so the text
    // is copied with qstrdup. Seventeen significant digits tell any two doubles apart, so values
    // that differ only in the last bit still print differently.
    return qstrdup(QStringLiteral("{in %1, out %2, cached %3, written %4, lifetime %5}")
                       .arg(w.inputTokens, 0, 'g', 17)
                       .arg(w.outputTokens, 0, 'g', 17)
                       .arg(w.cachedPercent, 0, 'g', 17)
                       .arg(w.writtenPercent, 0, 'g', 17)
                       .arg(int(w.cacheLifetime))
                       .toUtf8()
                       .constData());
}
} // namespace catalogue

namespace {

// Positional shorthand for a Workload; both cache shares default to 0 and the lifetime to none.
Workload call(double in, double out, double cached = 0, double written = 0,
              CacheLifetime lifetime = CacheLifetime::none) {
    return {in, out, cached, written, lifetime};
}

// NaN and the infinities feed the clamp rows that check non-finite input.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

class TestWorkload : public QObject {
    Q_OBJECT
private slots:
    // The keys are in, out, cached, write and ttl, matched without regard to case. Token values
    // take an optional K or M suffix, and any key left out takes the default of 5000 in, 1500 out
    // and nothing cached.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Workload>("expected");
        const auto fiveMin = CacheLifetime::fiveMinutes;
        QTest::newRow("the usual three") << u"in=50k,out=2k,cached=80"_s << call(50000, 2000, 80);
        QTest::newRow("any order") << u"cached=80,out=2k,in=50k"_s << call(50000, 2000, 80);
        QTest::newRow("missing keys keep the calculator's defaults")
            << u"cached=30"_s << call(5000, 1500, 30);
        QTest::newRow("millions") << u"in=1.5M"_s << call(1'500'000, 1500);
        // The k multiplication must land exactly on 1100, since the expected Workload is compared
        // exactly.
        QTest::newRow("a thousandth of a k is exact") << u"in=1.1k"_s << call(1100, 1500);
        QTest::newRow("blanks, upper-case key and K")
            << u" IN = 50K , out=2k "_s << call(50000, 2000);
        QTest::newRow("share with a percent sign") << u"cached=80%"_s << call(5000, 1500, 80);
        // write is the share of input written to the cache, and it needs ttl=5m or ttl=1h.
        QTest::newRow("five-minute writes")
            << u"in=50k,write=10,ttl=5m"_s << call(50000, 1500, 0, 10, fiveMin);
        QTest::newRow("one-hour writes beside reads")
            << u"in=200001,cached=50,write=25,ttl=1h"_s
            << call(200001, 1500, 50, 25, CacheLifetime::oneHour);
        // 80 read plus 20 written is exactly the whole input, which is allowed.
        QTest::newRow("reads and writes make the whole input")
            << u"cached=80,write=20,ttl=5m"_s << call(5000, 1500, 80, 20, fiveMin);
        QTest::newRow("a lifetime without writes")
            << u"ttl=1h"_s << call(5000, 1500, 0, 0, CacheLifetime::oneHour);
        QTest::newRow("no lifetime said in words") << u"ttl=none"_s << call(5000, 1500);
        // 10M tokens on each side is the upper bound and is still accepted.
        QTest::newRow("the largest call") << u"in=10M,out=10M"_s << call(1e7, 1e7);
        // A zero input is fine as long as the call has at least one token.
        QTest::newRow("output only") << u"in=0,out=1"_s << call(0, 1);
        QTest::newRow("a fraction of a token") << u"out=0.5"_s << call(5000, 0.5);
    }

    void parse() {
        QFETCH(QString, text);
        QFETCH(Workload, expected);
        const auto parsed = catalogue::parseWorkload(text);
        // Shows the parse error if the row unexpectedly fails.
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        QCOMPARE(parsed.value(), expected);
    }

    // Each refusal names the part at fault.
    void parseErrors_data() {
        // message only has to be contained in the error, so each row checks just the part it cares
        // about.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << u"The workload is empty"_s;
        QTest::newRow("blank") << u"   "_s << u"The workload is empty"_s;
        QTest::newRow("empty part") << u"in=50k,,out=2k"_s << u"has an empty part"_s;
        QTest::newRow("trailing comma") << u"in=50k,"_s << u"has an empty part"_s;
        QTest::newRow("no equals sign") << u"in50k"_s << u"\"in50k\" is not key=value"_s;
        QTest::newRow("unknown key") << u"in=50k,foo=3"_s << u"\"foo=3\": unknown key \"foo\""_s;
        QTest::newRow("letters") << u"in=abc"_s
                                 << u"\"in=abc\": \"abc\" is not a number of tokens"_s;
        QTest::newRow("nothing after equals")
            << u"out="_s << u"\"out=\": \"\" is not a number of tokens"_s;
        QTest::newRow("negative") << u"in=-5"_s << u"\"in=-5\": \"-5\" is not a number"_s;
        // Only plain decimals are accepted, so an exponent is refused even though the text is
        // numeric.
        QTest::newRow("exponent") << u"in=1e5"_s << u"\"in=1e5\": \"1e5\" is not a number"_s;
        QTest::newRow("lower-case m is no suffix")
            << u"out=2m"_s << u"\"out=2m\": \"2m\" is not a number"_s;
        QTest::newRow("tokens above the range")
            << u"in=20M"_s << u"\"in=20M\" is out of range: tokens per call run from 0 to 10M"_s;
        // The range includes 10M, and 10000001 is the first value past it.
        QTest::newRow("one token above the range")
            << u"out=10000001"_s << u"\"out=10000001\" is out of range"_s;
        QTest::newRow("share above 100")
            << u"cached=120"_s << u"\"cached=120\" is out of range: a share of the input"_s;
        QTest::newRow("share with a suffix")
            << u"cached=5k"_s << u"\"cached=5k\": \"5k\" is not a percentage"_s;
        QTest::newRow("repeated key")
            << u"in=5k,in=6k"_s << u"\"in=6k\": the key \"in\" is given twice"_s;
        // Keys collide without regard to case, and the message reports the lower-case key.
        QTest::newRow("repeated key in another case")
            << u"IN=5k,in=6k"_s << u"the key \"in\" is given twice"_s;
        QTest::newRow("unknown lifetime")
            << u"ttl=2h"_s << u"\"ttl=2h\": the cache lifetime is 5m, 1h or none"_s;
        // 80 + 30 makes 110 % of the input, more than there is.
        QTest::newRow("reads and writes above the input")
            << u"cached=80,write=30,ttl=5m"_s
            << u"cached=80 and write=30 make more than the whole input"_s;
        QTest::newRow("writes without a lifetime")
            << u"write=10"_s << u"write=10 needs a cache lifetime: add ttl=5m or ttl=1h"_s;
        // in=0 and out=0 are each in range, but a call with no token at all is refused.
        QTest::newRow("no tokens") << u"in=0,out=0"_s << u"A call needs at least one token"_s;
    }

    void parseErrors() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto parsed = catalogue::parseWorkload(text);
        QVERIFY(!parsed.ok());
        QVERIFY2(parsed.error().contains(message), qPrintable(parsed.error()));
    }

    // The expected texts list in, out and cached in every row, and write and ttl only where they
    // are set. Each expected text must also parse back to the same workload.
    void text_data() {
        QTest::addColumn<Workload>("workload");
        QTest::addColumn<QString>("text");
        QTest::newRow("defaults") << Workload() << u"in=5k,out=1.5k,cached=0"_s;
        QTest::newRow("agent call") << call(50000, 2000, 80) << u"in=50k,out=2k,cached=80"_s;
        // Short forms appear only where they are exact: 1234 would need 1.234k, more than the one
        // decimal that thousands get, so it is written in full.
        QTest::newRow("no short form for four digits")
            << call(1234, 1500) << u"in=1234,out=1.5k,cached=0"_s;
        // 1048576 would be 1.048576M, more than the two decimals that millions get, so it is
        // written in full.
        QTest::newRow("no short form for a power of two")
            << call(1'048'576, 1500) << u"in=1048576,out=1.5k,cached=0"_s;
        QTest::newRow("millions with two decimals")
            << call(1'050'000, 1500) << u"in=1.05M,out=1.5k,cached=0"_s;
        QTest::newRow("thousands with one decimal")
            << call(123'400, 999) << u"in=123.4k,out=999,cached=0"_s;
        QTest::newRow("the largest call") << call(1e7, 0) << u"in=10M,out=0,cached=0"_s;
        // A share that is no short decimal is written with enough digits to read back as the same
        // double.
        QTest::newRow("a third cached")
            << call(5000, 1500, 100.0 / 3) << u"in=5k,out=1.5k,cached=33.333333333333336"_s;
        QTest::newRow("writes") << call(50000, 2000, 70, 10, CacheLifetime::fiveMinutes)
                                << u"in=50k,out=2k,cached=70,write=10,ttl=5m"_s;
        QTest::newRow("lifetime without writes") << call(50000, 2000, 0, 0, CacheLifetime::oneHour)
                                                 << u"in=50k,out=2k,cached=0,ttl=1h"_s;
    }

    void text() {
        QFETCH(Workload, workload);
        QFETCH(QString, text);
        QCOMPARE(catalogue::workloadText(workload), text);
        const auto parsed = catalogue::parseWorkload(text);
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        QCOMPARE(parsed.value(), workload);
    }

    // Any workload the parser would accept comes back unchanged from its text, fractions of
    // tokens and shares included.
    void textRoundTrips() {
        // A fixed seed makes any failure reproducible.
        QRandomGenerator random(20260819);
        const double scales[] = {1, 1e3, 1e6};
        const CacheLifetime lifetimes[] = {CacheLifetime::none, CacheLifetime::fiveMinutes,
                                           CacheLifetime::oneHour};
        for (int i = 0; i < 2000; ++i) {
            Workload w;
            // Whole counts, counts with a few decimals at each scale, and arbitrary doubles.
            const auto tokens = [&] {
                // bounded's limit is exclusive, so 10'000'001 allows exactly 10M. Case 1 gives
                // values up to 99.99 times 1, 1000 or a million.
                switch (random.bounded(3)) {
                case 0:
                    return double(random.bounded(10'000'001));
                case 1:
                    return double(random.bounded(10'000)) / 100 * scales[random.bounded(3)];
                default:
                    return random.generateDouble() * catalogue::maximumTokens;
                }
            };
            w.inputTokens = tokens();
            // The +1 keeps output above zero, so the parser's rule that a call needs at least one
            // token never rejects a row.
            w.outputTokens = tokens() + 1;
            // Half the shares are arbitrary doubles and half are whole percentages from 0 to 100.
            w.cachedPercent =
                random.bounded(2) ? random.generateDouble() * 100 : double(random.bounded(101));
            w.cacheLifetime = lifetimes[random.bounded(3)];
            // Writes are drawn only when there is a lifetime, and they are capped at what reads
            // leave so that the two fit within the whole input.
            if (w.cacheLifetime != CacheLifetime::none)
                w.writtenPercent = random.generateDouble() * (100 - w.cachedPercent);
            // Clamping pulls values such as 99.99 million tokens back into range, so the text
            // written is always one the parser accepts.
            w = catalogue::clamped(w).workload;
            const QString text = catalogue::workloadText(w);
            const auto parsed = catalogue::parseWorkload(text);
            QVERIFY2(parsed.ok(), qPrintable(text + u": "_s + parsed.error()));
            QVERIFY2(parsed.value() == w, qPrintable(text));
        }
    }

    // The description rounds numbers for reading and joins its parts with middle dots; the cached
    // part is dropped when nothing is cached.
    void description_data() {
        QTest::addColumn<Workload>("workload");
        QTest::addColumn<QString>("description");
        QTest::newRow("agent call") << call(50000, 2000, 80) << u"50k in · 2k out · 80 % cached"_s;
        QTest::newRow("nothing cached") << Workload() << u"5k in · 1.5k out"_s;
        // 1234 shows as 1.2k, and 12.25 % shows as 12.2.
        QTest::newRow("rounded for reading")
            << call(1234, 850, 12.25) << u"1.2k in · 850 out · 12.2 % cached"_s;
        // 999.96 rounds to 1000 and then takes the k form, instead of showing as 1000.
        QTest::newRow("a thousand tokens by rounding") << call(999.96, 1) << u"1k in · 1 out"_s;
        // In the same way, 999960 rounds up into the M form and shows as 1M.
        QTest::newRow("a million by rounding") << call(999'960, 1e7) << u"1M in · 10M out"_s;
        QTest::newRow("power of two") << call(1'048'576, 0.5) << u"1.05M in · 0.5 out"_s;
        QTest::newRow("five-minute writes")
            << call(50000, 2000, 70, 10, CacheLifetime::fiveMinutes)
            << u"50k in · 2k out · 70 % cached · 10 % written (5 min)"_s;
        // A zero read share is left out, while the written share and its lifetime stay.
        QTest::newRow("one-hour writes") << call(50000, 2000, 0, 12.5, CacheLifetime::oneHour)
                                         << u"50k in · 2k out · 12.5 % written (1 h)"_s;
    }

    void description() {
        QFETCH(Workload, workload);
        QFETCH(QString, description);
        QCOMPARE(catalogue::workloadDescription(workload), description);
    }

    // changed reports whether any field had to be altered.
    void clamp_data() {
        QTest::addColumn<Workload>("workload");
        QTest::addColumn<Workload>("expected");
        QTest::addColumn<bool>("changed");
        const auto fiveMin = CacheLifetime::fiveMinutes;
        QTest::newRow("in range") << call(50000, 2000, 70, 10, fiveMin)
                                  << call(50000, 2000, 70, 10, fiveMin) << false;
        QTest::newRow("edges") << call(0, 1e7, 100) << call(0, 1e7, 100) << false;
        QTest::newRow("too many tokens") << call(2e7, 2000) << call(1e7, 2000) << true;
        QTest::newRow("negative tokens") << call(-5, 2000) << call(0, 2000) << true;
        // A NaN in any field takes that field's default, while the valid lifetime is kept.
        QTest::newRow("not a number takes the default")
            << call(notANumber, notANumber, notANumber, notANumber, fiveMin)
            << call(5000, 1500, 0, 0, fiveMin) << true;
        // +infinity clamps to the 10M ceiling and −infinity to 0.
        QTest::newRow("infinity takes the bound")
            << call(infinity, -infinity) << call(1e7, 0) << true;
        QTest::newRow("share above 100") << call(5000, 1500, 120) << call(5000, 1500, 100) << true;
        // With 80 % read, writes are cut from 30 to the 20 that remain.
        QTest::newRow("writes cut to what reads leave")
            << call(5000, 1500, 80, 30, fiveMin) << call(5000, 1500, 80, 20, fiveMin) << true;
        // Writes without a lifetime are dropped to 0.
        QTest::newRow("no writes without a lifetime")
            << call(5000, 1500, 10, 10) << call(5000, 1500, 10, 0) << true;
        // A value outside the enum is treated as none, which also drops the writes.
        QTest::newRow("unknown lifetime reads as none")
            << call(5000, 1500, 0, 10, CacheLifetime(7)) << call(5000, 1500) << true;
    }

    void clamp() {
        QFETCH(Workload, workload);
        QFETCH(Workload, expected);
        QFETCH(bool, changed);
        const catalogue::ClampedWorkload result = catalogue::clamped(workload);
        QCOMPARE(result.workload, expected);
        QCOMPARE(result.changed, changed);
    }

    // Negative zero is zero: nothing to log, and its text reads back.
    void clampNegativeZero() {
        // -0.0 compares equal to 0, so no change is reported, yet the stored value must come back
        // as +0.
        const catalogue::ClampedWorkload result = catalogue::clamped(call(5000, -0.0, -0.0));
        QVERIFY(!result.changed);
        // The sign bit is checked on its own, because -0.0 == 0.0 would let a negative zero pass
        // any equality check.
        QVERIFY(!std::signbit(result.workload.outputTokens));
        QCOMPARE(catalogue::workloadText(result.workload), u"in=5k,out=0,cached=0"_s);
    }
};

PRICELARK_TEST_MAIN(TestWorkload)
#include "tst_workload.moc"
