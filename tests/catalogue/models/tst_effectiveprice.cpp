/*
 * Tests effectivePrice and effectivePrices, which turn a model's catalogue prices and a Workload
 * into one price per million tokens, a set of flags and the tier threshold the call crossed. The
 * Workload holds input and output tokens, the percent of input read from cache, the percent
 * written to it and the cache lifetime. Each data row loads one entry from a fixture catalogue by
 * id and prices a call at a given UTC moment. It then compares the number within a relative
 * tolerance, the set flags in declaration order, and tierAbove. Further tests cover an override
 * window for long prompts, check that a 3:1 uncached call reproduces blendedPrice across whole
 * catalogues, and check that the list function matches the one-model function entry by entry.
 */
#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/models/EffectivePrice.h"
#include "support/CatalogueEntries.h"
#include "support/TestEnv.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;
using catalogue::CacheLifetime;
using catalogue::EffectivePrice;
using catalogue::Workload;

// Registers Workload with the meta-type system so QTest columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Workload)

namespace {

// Fixture file most rows and the list tests read from.
const QString latest = u"2026-08-19.json"_s;

// cached and written are percentages of the input tokens, not counts. call(50000, 2000, 80) prices
// 40000 input tokens at the cache-read rate and 10000 at the input rate.
Workload call(double in, double out, double cached = 0, double written = 0,
              CacheLifetime lifetime = CacheLifetime::none) {
    return {in, out, cached, written, lifetime};
}

QDateTime utc(const char* iso) {
    // Converting to UTC makes the window rows compare in UTC whatever the machine's time zone is.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Prices for prompts over 100k tokens, and a window for them from 10:00 to 18:00 UTC that is
// cheaper than the tier. No real catalogue has a window for long prompts yet.
const QByteArray windowForLongPrompts =
    R"({"prompt":"0.000001","completion":"0.000004","overrides":[{"min_prompt_tokens":100000,
    "prompt":"0.000002","completion":"0.000008"},{"min_prompt_tokens":100000,"utc_start":1000,
    "utc_end":1800,"prompt":"0.0000015","completion":"0.000006"}]})";

// The names of the flags set, in declaration order.
QStringList flagsOf(const EffectivePrice& p) {
    QStringList flags;
    // Pairs in the struct's declaration order, so a QStringList comparison also catches an extra
    // or missing flag.
    const std::pair<bool, const char*> all[] = {
        {p.varies, "varies"},
        {p.unpriced, "unpriced"},
        {p.emptyCall, "emptyCall"},
        {p.noCachePrice, "noCachePrice"},
        {p.noCacheWritePrice, "noCacheWritePrice"},
        {p.chargesPerCall, "chargesPerCall"},
        {p.exceedsContext, "exceedsContext"},
    };
    for (const auto& [set, name] : all)
        if (set)
            flags.append(QLatin1String(name));
    return flags;
}

// Every model of a fixture, as the app lists the whole catalogue.
QList<AIModel> catalogueOf(const QString& file) {
    // qFatal stops the whole run when a fixture does not decode, since no row could give a
    // meaningful result.
    auto decoded = decodeCatalogue(testenv::fixture(file));
    if (!decoded)
        qFatal("%s: %s", qPrintable(file), qPrintable(decoded.error()));
    // catalogueModels keeps one model per id, as tst_merge checks, so prices line up with the ids
    // listed.
    return catalogue::catalogueModels(decoded.value());
}

bool closeTo(double actual, double expected) {
    // Relative tolerance: for an expected 6.0 the result may differ by at most 6e-12, and an
    // expected 0 (the free model) passes only on exactly 0.
    return std::abs(actual - expected) <= 1e-12 * std::abs(expected);
}

} // namespace

class TestEffectivePrice : public QObject {
    Q_OBJECT
private slots:
    // Real entries: each expected price is the cost of the call in micro-dollars, written out
    // part by part with the catalogue's own prices, over the call's tokens.
    void price_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Workload>("workload");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QVariant>("price"); // null: no number
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QVariant>("tierAbove"); // null: base prices

        // Same moment for every row except the night one, so that row alone shows whether the time
        // changes a price.
        const QDateTime noon = utc("2026-08-19T12:00:00Z");
        const QString sonnet = u"anthropic/claude-sonnet-4.5"_s; // 3 / 15, read 0.3, write 3.75
        const auto fiveMin = CacheLifetime::fiveMinutes;
        const auto oneHour = CacheLifetime::oneHour;
        // A null QVariant in the last column means no tier was crossed.
        const QVariant base;

        // 80% of 50000 gives 40000 read at 0.3, the other 10000 at 3, and 2000 out at 15, all over
        // the 52000 tokens of the call.
        QTest::newRow("cache read")
            << latest << sonnet << call(50000, 2000, 80) << noon
            << QVariant((10000 * 3 + 40000 * 0.3 + 2000 * 15) / 52000.0) << QStringList() << base;
        // 70% read is 35000, 10% written is 5000 at the five-minute rate 3.75, which leaves 10000
        // uncached.
        QTest::newRow("five-minute write")
            << latest << sonnet << call(50000, 2000, 70, 10, fiveMin) << noon
            << QVariant((10000 * 3 + 35000 * 0.3 + 5000 * 3.75 + 2000 * 15) / 52000.0)
            << QStringList() << base;
        // Same split as above, but the 5000 written cost the one-hour rate of 6, not 3.75.
        QTest::newRow("one-hour write at its own price")
            << latest << sonnet << call(50000, 2000, 70, 10, oneHour) << noon
            << QVariant((10000 * 3 + 35000 * 0.3 + 5000 * 6 + 2000 * 15) / 52000.0) << QStringList()
            << base;
        // The tier applies only strictly above its threshold, so 200000 input still pays 3 / 15.
        QTest::newRow("prompt exactly at min_prompt_tokens stays below the tier")
            << latest << sonnet << call(200000, 2000) << noon
            << QVariant((200000 * 3 + 2000 * 15) / 202000.0) << QStringList() << base;
        // Crossing moves every token, the first 200000 included, to 6 / 22.5, and tierAbove
        // reports the threshold 200000.
        QTest::newRow("one token above switches the whole call")
            << latest << sonnet << call(200001, 2000) << noon
            << QVariant((200001 * 6 + 2000 * 22.5) / 202001.0) << QStringList()
            << QVariant(qint64(200000));
        // With no output, the whole call is priced at the tier's input 6.
        QTest::newRow("a fraction above the threshold counts as a token")
            << latest << sonnet << call(200000.5, 0) << noon << QVariant(6.0) << QStringList()
            << QVariant(qint64(200000));
        // 80% of 250000 is 200000 read at the tier's 0.6, and the 50000 left pay the tier's 6.
        QTest::newRow("tier crossed, cache read at the tier")
            << latest << sonnet << call(250000, 2000, 80) << noon
            << QVariant((50000 * 6 + 200000 * 0.6 + 2000 * 22.5) / 252000.0) << QStringList()
            << QVariant(qint64(200000));
        // 60% read is 150000 at 0.6 and 20% written is 50000 at the tier's one-hour write price
        // 12.
        QTest::newRow("tier crossed, one-hour write at the tier's own price")
            << latest << sonnet << call(250000, 2000, 60, 20, oneHour) << noon
            << QVariant((50000 * 6 + 150000 * 0.6 + 50000 * 12 + 2000 * 22.5) / 252000.0)
            << QStringList() << QVariant(qint64(200000));
        // Base 0.03 in, 0.038 write; over 32k the catalogue writes 0.125 where the base write
        // scaled as the input would be 0.1267.
        QTest::newRow("tier crossed, five-minute write the scaling would miss")
            << latest << u"qwen/qwen3.7-flash"_s << call(40000, 1000, 50, 25, fiveMin) << noon
            << QVariant((10000 * 0.1 + 20000 * 0.02 + 10000 * 0.125 + 1000 * 0.4) / 41000.0)
            << QStringList() << QVariant(qint64(32000));
        // 50% is marked cached, yet with no cache-read price all 10000 pay the input 0.1875 and
        // noCachePrice is set.
        QTest::newRow("no cache-read price: input price, never 0")
            << latest << u"qwen/qwen3.6-flash"_s << call(10000, 1000, 50) << noon
            << QVariant((10000 * 0.1875 + 1000 * 1.125) / 11000.0) << QStringList{u"noCachePrice"_s}
            << base;
        // 20% of 10000 gives 2000 written at the five-minute 0.325, and 8000 at the input 0.26; no
        // flag.
        QTest::newRow("five-minute write without a one-hour price")
            << latest << u"qwen/qwen-plus"_s << call(10000, 1000, 0, 20, fiveMin) << noon
            << QVariant((8000 * 0.26 + 2000 * 0.325 + 1000 * 0.78) / 11000.0) << QStringList()
            << base;
        // The written 20% falls back to the input price, so all 10000 pay 0.26 and
        // noCacheWritePrice is set.
        QTest::newRow("one-hour write never takes the five-minute price")
            << latest << u"qwen/qwen-plus"_s << call(10000, 1000, 0, 20, oneHour) << noon
            << QVariant((10000 * 0.26 + 1000 * 0.78) / 11000.0)
            << QStringList{u"noCacheWritePrice"_s} << base;
        // 5000 read pay 0.5, and the 1000 written fall back to the input 5 along with the 4000
        // uncached.
        QTest::newRow("no write price at all")
            << latest << u"openai/gpt-5.5"_s << call(10000, 1000, 50, 10, fiveMin) << noon
            << QVariant((4000 * 5 + 5000 * 0.5 + 1000 * 5 + 1000 * 30) / 11000.0)
            << QStringList{u"noCacheWritePrice"_s} << base;
        // The catalogue gives the prices of the window open when it was fetched (12:00 UTC,
        // off-peak); a request at 02:00 pays what the record holds, as everywhere else.
        const double deepseek = (5000 * 0.66 + 5000 * 0.022 + 1000 * 1.98) / 11000.0;
        // Noon and night share one expected value, so the request moment does not pick a window
        // for this record.
        QTest::newRow("time-window prices as fetched, at noon")
            << latest << u"deepseek/deepseek-v4-pro"_s << call(10000, 1000, 50) << noon
            << QVariant(deepseek) << QStringList() << base;
        QTest::newRow("time-window prices as fetched, at night")
            << latest << u"deepseek/deepseek-v4-pro"_s << call(10000, 1000, 50)
            << utc("2026-08-20T02:00:00Z") << QVariant(deepseek) << QStringList() << base;
        // A variable price yields no number, only the varies flag.
        QTest::newRow("variable price") << latest << u"openrouter/auto"_s << call(50000, 2000, 80)
                                        << noon << QVariant() << QStringList{u"varies"_s} << base;
        // An entry priced per image has no per-token number, so it is flagged unpriced.
        QTest::newRow("per-image model")
            << latest << u"qwen/qwen-image-3"_s << call(50000, 2000, 80) << noon << QVariant()
            << QStringList{u"unpriced"_s} << base;
        // A free model gives a real 0, with no flags, unlike the unpriced case.
        QTest::newRow("free model")
            << latest << u"liquid/lfm-2.5-2.6b:free"_s << call(50000, 2000, 80) << noon
            << QVariant(0.0) << QStringList() << base;
        // Older fixture. The token price 1.0 is returned without the per-call fee, and
        // chargesPerCall says so.
        QTest::newRow("per-call price left out")
            << u"2025-11-11.json"_s << u"perplexity/sonar"_s << call(3000, 1000) << noon
            << QVariant(1.0) << QStringList{u"chargesPerCall"_s} << base;
        // 6500 tokens exceed the context. A price is still given, and the expected sum holds only
        // the input term.
        QTest::newRow("call beyond the context")
            << latest << u"thenlper/gte-base"_s << call(5000, 1500) << noon
            << QVariant(5000 * 0.005 / 6500.0) << QStringList{u"exceedsContext"_s} << base;
        // Zero tokens leave nothing to divide by, so there is no number, only emptyCall.
        QTest::newRow("a call of no tokens") << latest << sonnet << call(0, 0) << noon << QVariant()
                                             << QStringList{u"emptyCall"_s} << base;
        // Out of range: 150 % cached is the whole input cached.
        QTest::newRow("clamped first") << latest << sonnet << call(10000, 0, 150) << noon
                                       << QVariant(0.3) << QStringList() << base;
    }

    void price() {
        QFETCH(QString, file);
        QFETCH(QString, id);
        QFETCH(Workload, workload);
        QFETCH(QDateTime, now);
        QFETCH(QVariant, price);
        QFETCH(QStringList, flags);
        QFETCH(QVariant, tierAbove);
        // Builds the model from the fixture entry with the row's id.
        const AIModel model = entries::model(entries::fromFixture(file, id));
        const EffectivePrice result = catalogue::effectivePrice(model, workload, now);
        // A number must appear exactly when the row expects one.
        QCOMPARE(result.perMillion.has_value(), !price.isNull());
        if (result.perMillion)
            QVERIFY2(closeTo(*result.perMillion, price.toDouble()),
                     qPrintable(QString::number(*result.perMillion, 'g', 17)));
        QCOMPARE(flagsOf(result), flags);
        QCOMPARE(result.tierAbove.has_value(), !tierAbove.isNull());
        if (result.tierAbove)
            QCOMPARE(*result.tierAbove, tierAbove.toLongLong());
    }

    // A window for long prompts prices the call while it is open, the tier outside it.
    void longPromptWindow_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<double>("price");
        // 12:00 falls inside 1000–1800, so the window's 1.5 / 6 per million apply.
        QTest::newRow("open") << utc("2026-08-19T12:00:00Z")
                              << (150000 * 1.5 + 1000 * 6) / 151000.0;
        // 20:00 is outside the window, so the tier's 2 / 8 apply.
        QTest::newRow("closed") << utc("2026-08-19T20:00:00Z")
                                << (150000 * 2 + 1000 * 8) / 151000.0;
        // An invalid time counts as outside every window and gets the tier.
        QTest::newRow("no time") << QDateTime() << (150000 * 2 + 1000 * 8) / 151000.0;
    }

    void longPromptWindow() {
        QFETCH(QDateTime, now);
        QFETCH(double, price);
        // withPricing wraps the JSON pricing object above in a catalogue entry.
        const AIModel model = entries::model(entries::withPricing(windowForLongPrompts));
        const EffectivePrice result = catalogue::effectivePrice(model, call(150000, 1000), now);
        QVERIFY(result.perMillion);
        QVERIFY2(closeTo(*result.perMillion, price),
                 qPrintable(QString::number(*result.perMillion, 'g', 17)));
        // 150000 exceeds the 100000 threshold whether or not the window is open, so tierAbove is
        // the same in every row.
        QCOMPARE(result.tierAbove, std::optional<qint64>(100000));
    }

    // A call of three input tokens per output token, nothing cached and no tier crossed costs
    // the blended price, on every model of every real catalogue.
    void blendedIdentity_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Workload>("workload");
        // Three fixtures, each with three sizes of the same 3:1 ratio. Even 3 and 1 tokens must
        // give the blended price.
        for (const char* file : {"2025-05-23.json", "2025-11-11.json", "2026-08-19.json"}) {
            const QString name = QLatin1String(file);
            QTest::addRow("%s, 3000:1000", file) << name << call(3000, 1000);
            QTest::addRow("%s, 3:1", file) << name << call(3, 1);
            QTest::addRow("%s, 30000:10000", file) << name << call(30000, 10000);
        }
    }

    void blendedIdentity() {
        QFETCH(QString, file);
        QFETCH(Workload, workload);
        const QList<AIModel> models = catalogueOf(file);
        const QList<EffectivePrice> prices =
            catalogue::effectivePrices(models, workload, utc("2026-08-19T12:00:00Z"));
        QCOMPARE(prices.size(), models.size());
        qsizetype numbers = 0;
        for (qsizetype i = 0; i < models.size(); ++i) {
            const AIModel& m = models[i];
            const EffectivePrice& p = prices[i];
            // The largest call here, 40000 tokens, is expected to cross no tier in any model.
            QVERIFY2(!p.tierAbove, qPrintable(m.id));
            if (m.variablePrice) {
                QVERIFY2(p.varies && !p.perMillion, qPrintable(m.id));
            } else if (m.blendedPrice == 0 && !m.isFree()) {
                QVERIFY2(p.unpriced && !p.perMillion, qPrintable(m.id));
            } else {
                QVERIFY2(p.perMillion, qPrintable(m.id));
                QVERIFY2(closeTo(*p.perMillion, m.blendedPrice),
                         qPrintable(m.id + u": "_s + QString::number(*p.perMillion, 'g', 17) +
                                    u" against "_s + QString::number(m.blendedPrice, 'g', 17)));
                ++numbers;
            }
        }
        // Nearly every model has a price of its own; the identity is not true by emptiness.
        QVERIFY(numbers > models.size() * 8 / 10);
    }

    // The list function gives each model what the one-model function gives it.
    void listMatchesOneByOne() {
        const QList<AIModel> models = catalogueOf(latest);
        // Crosses tiers and uses both cache reading and a one-hour write, to exercise most pricing
        // paths in one call.
        const Workload w = call(250000, 2000, 60, 20, CacheLifetime::oneHour);
        const QDateTime now = utc("2026-08-19T12:00:00Z");
        const QList<EffectivePrice> prices = catalogue::effectivePrices(models, w, now);
        QCOMPARE(prices.size(), models.size());
        for (qsizetype i = 0; i < models.size(); ++i)
            QCOMPARE(prices[i], catalogue::effectivePrice(models[i], w, now));
    }
};

PRICELARK_TEST_MAIN(TestEffectivePrice)
#include "tst_effectiveprice.moc"
