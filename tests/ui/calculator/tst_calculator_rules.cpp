/*
 * Tests the calculator's rules apart from any window. They cover what one call and one month cost
 * for a model and a workload, the order of the listed rows, money text, the stepper's step,
 * locale-aware number parsing and formatting, and how CalculatorSettings stores and refuses
 * numbers over a shared WorkloadSettings. They also check how CostCalculatorTable turns the
 * store's model maps into the row maps QML draws. The data slots fill QTest tables that the slot
 * of the same name reads with QFETCH. Tests that persist write to a file in a temporary directory
 * and reopen it to act as a restart.
 */
#include "platform/core/Settings.h"
#include "support/TestEnv.h"
#include "ui/calculator/CalculatorSettings.h"
#include "ui/calculator/CostCalculator.h"
#include "ui/calculator/CostCalculatorTable.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace Qt::StringLiterals;

// Registers calc::Workload so it can be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(calc::Workload)

namespace {

// Builds a model from prices per million tokens. Its name gets a maker prefix that the rows drop
// (defaultWorkload expects "m"). The tier defaults to "frontier", and std::nullopt leaves it
// without one, which the rows show as "—".
AIModel priced(const QString& id, double input, double output,
               std::optional<QString> tier = u"frontier"_s) {
    AIModel m;
    m.id = id;
    m.name = u"Maker: "_s + id;
    m.inputPrice = input;
    m.outputPrice = output;
    // Weights input three to one against output: input 2 and output 10 give 0.75 × 2 + 0.25 × 10 =
    // 4.
    m.blendedPrice = 0.75 * input + 0.25 * output;
    m.tier = std::move(tier);
    return m;
}

// Keeps the rows' order, so an ordering can be compared as one string list.
QStringList ids(const QList<calc::Row>& rows) {
    QStringList out;
    for (const calc::Row& r : rows)
        out.append(r.id);
    return out;
}

} // namespace

class TestCalculatorRules : public QObject {
    Q_OBJECT
private slots:
    // money() switches the default locale to German, so it goes back to C here; otherwise the
    // change would reach the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void defaultWorkload() {
        // Workload{} is 5000 tokens in, 1500 out and 10000 calls: (2 × 5000 + 10 × 1500) / 1e6 =
        // 0.025 a call, and × 10000 = 250 a month.
        const QList<calc::Row> rows = calc::costRows({priced(u"m"_s, 2, 10)}, calc::Workload{});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].perCall, 0.025);
        QCOMPARE(rows[0].monthlyCost, 250.0);
        // Below a dollar, money shows three decimals (see money_data), hence "$0.025" but
        // "$250.00".
        QCOMPARE(calc::money(rows[0].perCall) + u" / call"_s, u"$0.025 / call"_s);
        QCOMPARE(calc::money(rows[0].monthlyCost) + u" / mo"_s, u"$250.00 / mo"_s);
        QCOMPARE(rows[0].name, u"m"_s);
        QCOMPARE(rows[0].tier, u"frontier"_s);
    }

    // What one call and one month cost: the formula, the cached share, tiers, a price per
    // call, a variable price and a workload larger than the context. Prices are per million
    // tokens; the model has input 2, output 10 and context 200k unless the row says otherwise.
    void costOfOneModel_data() {
        QTest::addColumn<AIModel>("model");
        QTest::addColumn<calc::Workload>("workload");
        // A Fit value cast to int, so that -1 can stand for costRow returning no row at all.
        QTest::addColumn<int>("fit"); // -1: not listed at all
        QTest::addColumn<double>("perCall");
        QTest::addColumn<bool>("noCachePrice");
        // Every row but the tier and window cases starts from this model: input 2, output 10, a
        // 200k context, and a cache-read price only where one is passed.
        const auto base = [](std::optional<double> cacheRead = std::nullopt) {
            AIModel m = priced(u"m"_s, 2, 10);
            m.context = 200'000;
            m.extraPrices.cacheRead = cacheRead;
            return m;
        };
        // The fields in order are tokens in, tokens out, calls per month and the cached percent;
        // 40 % of 5000 is 2000 cached tokens.
        const calc::Workload plain{5000, 1500, 10000, 0};
        const calc::Workload cached{5000, 1500, 10000, 40};
        // The fit that a normally priced row must report.
        const int fits = int(calc::Fit::priced);
        // (2 × 5000 + 10 × 1500) / 1e6
        QTest::newRow("formula") << base() << plain << fits << 0.025 << false;
        // With no cached share the cache price has nothing to apply to, so the cost matches the
        // plain formula.
        QTest::newRow("no cached share, cache price unused")
            << base(0.2) << plain << fits << 0.025 << false;
        // (2 × 3000 + 0.2 × 2000 + 10 × 1500) / 1e6
        QTest::newRow("cached share at the cache price")
            << base(0.2) << cached << fits << 0.0214 << false;
        // Without a cache-read price the cached tokens are billed at the input price (still
        // 0.025), and the row sets noCachePrice.
        QTest::newRow("cached share without a cache price")
            << base() << cached << fits << 0.025 << true;
        // 0.2 × 5000 + 10 × 1500 = 16000, / 1e6 = 0.016: every input token is at the cache price.
        QTest::newRow("all cached")
            << base(0.2) << calc::Workload{5000, 1500, 10, 100} << fits << 0.0160 << false;
        // The context goes up to 1M so that a 250k prompt fits, and the tier above 200k prices
        // input 4, output 15 and cache read 0.4.
        AIModel tiered = base(0.2);
        tiered.context = 1'000'000;
        tiered.tiers = {{200'000, {4, 15, 0.4}}};
        // At the tier, the whole request: (4 × 150000 + 0.4 × 100000 + 15 × 1500) / 1e6
        QTest::newRow("over the tier")
            << tiered << calc::Workload{250'000, 1500, 10, 40} << fits << 0.6625 << false;
        // Exactly at the threshold is not over it: (2 × 120000 + 0.2 × 80000 + 10 × 1500) / 1e6
        QTest::newRow("at the tier threshold")
            << tiered << calc::Workload{200'000, 1500, 10, 40} << fits << 0.271 << false;
        // A window for prompts over the tier's threshold, at night: over it, at night, the
        // window prices the whole request: (3 × 150000 + 0.3 × 100000 + 12 × 1500) / 1e6.
        AIModel nights = tiered;
        // The window runs from 2200 to 600, across midnight, at 3, 12 and 0.3 for prompts over
        // 200k. Its third field is left empty.
        nights.timeWindows = {{2200, 600, std::nullopt, {3, 12, 0.3}, 200'000}};
        // Both moments are in UTC. The expected values show 23:00 inside the window and 12:00
        // outside it, where the tier price of 0.6625 applies.
        const QDateTime night(QDate(2026, 8, 20), QTime(23, 0), QTimeZone::utc());
        const QDateTime day(QDate(2026, 8, 20), QTime(12, 0), QTimeZone::utc());
        // A prompt that is long, at night, gets the window price: 0.498.
        QTest::newRow("long prompt at night")
            << nights << calc::Workload{250'000, 1500, 10, 40, night} << fits << 0.498 << false;
        // The same long prompt by day: at 12:00 the tier price of 0.6625 applies.
        QTest::newRow("long prompt by day")
            << nights << calc::Workload{250'000, 1500, 10, 40, day} << fits << 0.6625 << false;
        // A 5000-token prompt is under the window's 200k threshold, so even at night it costs the
        // base 0.025.
        QTest::newRow("short prompt at night")
            << nights << calc::Workload{5000, 1500, 10, 0, night} << fits << 0.025 << false;
        // The tier's missing cache price is not filled in from the base price of 0.2. All 250000
        // input tokens cost 4: (4 × 250000 + 15 × 1500) / 1e6 = 1.0225, and the row is marked.
        AIModel tierWithoutCache = tiered;
        tierWithoutCache.tiers = {{200'000, {4, 15, std::nullopt}}};
        QTest::newRow("tier without a cache price")
            << tierWithoutCache << calc::Workload{250'000, 1500, 10, 40} << fits << 1.0225 << true;
        AIModel perCall = base();
        perCall.extraPrices.request = 0.005;
        // The price per call is added to the token cost: 0.025 + 0.005 = 0.030.
        QTest::newRow("a price per call") << perCall << plain << fits << 0.030 << false;
        AIModel callsOnly = priced(u"m"_s, 0, 0);
        callsOnly.extraPrices.request = 0.04;
        // Token prices of zero still give a row when a call has a price: 0.04 a call.
        QTest::newRow("only a price per call") << callsOnly << plain << fits << 0.04 << false;
        // Nothing in the workload has a price, so no row is made.
        QTest::newRow("free") << priced(u"m"_s, 0, 0) << plain << -1 << 0.0 << false;
        // With zero calls a month no row is made, even for a priced model.
        QTest::newRow("no calls") << base() << calc::Workload{5000, 1500, 0, 0} << -1 << 0.0
                                  << false;
        // A router with all prices at zero and a variable price is listed as varies, with a
        // per-call value of 0.
        AIModel router = base();
        router.inputPrice = router.outputPrice = router.blendedPrice = 0;
        router.variablePrice = true;
        router.context = 2'000'000;
        QTest::newRow("variable") << router << plain << int(calc::Fit::varies) << 0.0 << false;
        // Input and output count together against the context. 130000 + 1500 = 131500 exceeds
        // 131072, while 129572 + 1500 = 131072 still fits and costs (2 × 129572 + 15000) / 1e6 =
        // 0.274144.
        AIModel small = base();
        small.context = 131'072;
        QTest::newRow("exceeds context") << small << calc::Workload{130'000, 1500, 10, 0}
                                         << int(calc::Fit::exceedsContext) << 0.0 << false;
        QTest::newRow("fills the context exactly")
            << small << calc::Workload{129'572, 1500, 10, 0} << fits << 0.274144 << false;
        // Exceeding the context wins over a variable price: 8000 + 1500 > 8192 gives
        // exceedsContext, not varies.
        AIModel smallRouter = router;
        smallRouter.context = 8192;
        QTest::newRow("a variable price the workload exceeds")
            << smallRouter << calc::Workload{8000, 1500, 10, 0} << int(calc::Fit::exceedsContext)
            << 0.0 << false;
        // A model with no known context accepts any size: 2 × 5e6 / 1e6 = 10 a call.
        AIModel unknownContext = base();
        unknownContext.context = std::nullopt;
        QTest::newRow("unknown context fits")
            << unknownContext << calc::Workload{5'000'000, 0, 10, 0} << fits << 10.0 << false;
    }

    void costOfOneModel() {
        QFETCH(AIModel, model);
        QFETCH(calc::Workload, workload);
        QFETCH(int, fit);
        QFETCH(double, perCall);
        QFETCH(bool, noCachePrice);
        const std::optional<calc::Row> row = calc::costRow(model, workload);
        QCOMPARE(row.has_value(), fit >= 0);
        if (!row)
            return;
        QCOMPARE(int(row->fit), fit);
        QCOMPARE(row->noCachePrice, noCachePrice);
        // Costs are doubles, so they are compared within 1e-12, and the actual value is printed
        // when the check fails.
        QVERIFY2(qAbs(row->perCall - perCall) < 1e-12, qPrintable(QString::number(row->perCall)));
        // The month is the per-call cost times the calls per month, within a looser tolerance.
        QVERIFY(qAbs(row->monthlyCost - perCall * workload.callsPerMonth) < 1e-9);
    }

    // The share written to the prompt cache costs the write price of the cache's lifetime,
    // the input price where the model has none for it, and nothing is written without a
    // lifetime. Input 2, output 10, cache read 0.2, five-minute write 2.5; 5000 tokens in, 40 %
    // cached, 20 % written, 1500 out.
    void writtenShare_data() {
        // The lifetime is carried as an int and cast back to catalogue::CacheLifetime.
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<double>("perCall");
        QTest::addColumn<bool>("noCacheWritePrice");
        // (2 × 2000 + 0.2 × 2000 + 2.5 × 1000 + 10 × 1500) / 1e6
        QTest::newRow("five minutes")
            << int(catalogue::CacheLifetime::fiveMinutes) << 0.0219 << false;
        // (2 × 3000 + 0.2 × 2000 + 10 × 1500) / 1e6
        QTest::newRow("one hour, no price for it")
            << int(catalogue::CacheLifetime::oneHour) << 0.0214 << true;
        // Without a lifetime the 20 % written share is ignored. The cost equals the one for 40 %
        // cached alone, and nothing is marked.
        QTest::newRow("no lifetime") << int(catalogue::CacheLifetime::none) << 0.0214 << false;
    }

    void writtenShare() {
        QFETCH(int, lifetime);
        QFETCH(double, perCall);
        QFETCH(bool, noCacheWritePrice);
        AIModel m = priced(u"m"_s, 2, 10);
        m.extraPrices.cacheRead = 0.2;
        m.extraPrices.cacheWrite = 2.5;
        // The fields are tokens in, tokens out, calls, cached %, moment (left default), written %
        // and lifetime. For five minutes: 2000 cached at 0.2, 1000 written at 2.5 and 2000 plain
        // at 2 give 0.0219. For one hour the 1000 written tokens cost the input price, so 0.0214,
        // and the row is marked.
        const calc::Workload workload{
            5000, 1500, 10, 40, {}, 20, catalogue::CacheLifetime(lifetime)};
        const std::optional<calc::Row> row = calc::costRow(m, workload);
        QVERIFY(row);
        QCOMPARE(row->noCacheWritePrice, noCacheWritePrice);
        QVERIFY2(qAbs(row->perCall - perCall) < 1e-12, qPrintable(QString::number(row->perCall)));
    }

    // Cheapest first; equal monthly costs keep the curated order; then the models the
    // workload exceeds, then variable prices, each in curated order. Free models, models
    // whose charges lie outside the workload and a month without calls list nothing.
    void ordering() {
        // Variable prices are placed after the priced models and after the ones the workload
        // exceeds.
        AIModel router = priced(u"router"_s, 0, 0);
        router.variablePrice = true;
        // Only an image price: this workload has no images, so nothing is charged and the model is
        // left out.
        AIModel imagesOnly = priced(u"images"_s, 0, 0);
        imagesOnly.extraPrices.image = 0.04;
        // 1000 + 1000 tokens exceed a context of 1000, so this model sorts after every priced one.
        AIModel shortContext = priced(u"short"_s, 0.01, 0.01);
        shortContext.context = 1000;
        AIModel otherRouter = router;
        otherRouter.id = u"router-2"_s;
        // The order of this list is the curated order that equal costs and the trailing groups
        // keep.
        const QList<AIModel> models{router,
                                    priced(u"dear"_s, 10, 30),
                                    priced(u"free"_s, 0, 0),
                                    shortContext,
                                    priced(u"tie-1"_s, 1, 2),
                                    imagesOnly,
                                    priced(u"cheap"_s, 0.1, 0.2),
                                    otherRouter,
                                    priced(u"tie-2"_s, 1, 2, std::nullopt),
                                    priced(u"tie-3"_s, 2, -2)};
        // Per call: cheap 0.0003, tie-1 and tie-2 0.003 each, dear 0.04. tie-3 comes to 2 × 1000 −
        // 2 × 1000 = 0 and is left out like the free model.
        calc::Workload w{1000, 1000, 10};
        QCOMPARE(ids(calc::costRows(models, w)),
                 (QStringList{u"cheap"_s, u"tie-1"_s, u"tie-2"_s, u"dear"_s, u"short"_s,
                              u"router"_s, u"router-2"_s}));
        // tie-2 was built with no tier, and its row shows the dash.
        QCOMPARE(calc::costRows(models, w)[2].tier, u"—"_s);
        // A month without calls empties the list, routers included.
        w.callsPerMonth = 0;
        QVERIFY(calc::costRows(models, w).isEmpty());
        // With no tokens, short fits and costs nothing, so only the two routers remain, in curated
        // order.
        w = {0, 0, 10};
        QCOMPARE(ids(calc::costRows(models, w)), (QStringList{u"router"_s, u"router-2"_s}));
    }

    // Decimals shrink as the amount grows: four below a cent, three below a dollar, two below
    // 1000, and whole dollars from 1000 on. The rounding follows the band of the value as given:
    // 0.00999 shows as $0.0100 and 999.994 as $999.99.
    void money_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tiny") << 0.0042 << u"$0.0042"_s;
        QTest::newRow("just below a cent") << 0.00999 << u"$0.0100"_s;
        QTest::newRow("a cent") << 0.01 << u"$0.010"_s;
        QTest::newRow("an eighth") << 0.125 << u"$0.125"_s;
        QTest::newRow("a dollar") << 1.0 << u"$1.00"_s;
        QTest::newRow("12.5") << 12.5 << u"$12.50"_s;
        QTest::newRow("999.994") << 999.994 << u"$999.99"_s;
        QTest::newRow("1000") << 1000.0 << u"$1000"_s;
        QTest::newRow("1234.6") << 1234.6 << u"$1235"_s;
        QTest::newRow("no grouping") << 1234567.0 << u"$1234567"_s;
    }

    // The same texts in a locale with a decimal comma and grouping dots.
    void money() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(calc::money(value), text);
        // The second check uses German defaults yet expects the same text, so money does not
        // follow the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(calc::money(value), text);
    }

    // The step depends on the current value: 10 below 100, 50 below 1000, 100 below 10000, 1000
    // below 100000, then 10000. A step down stops at 0 (5 → 0), and a step up stops at 1e7
    // (9995000 + 10000 → 1e7). A value typed above 1e7 goes to 1e7 in both directions.
    void steps_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("up");
        QTest::addColumn<double>("down");
        QTest::newRow("0") << 0.0 << 10.0 << 10.0 << 0.0;
        QTest::newRow("5 stops at 0") << 5.0 << 10.0 << 15.0 << 0.0;
        QTest::newRow("99") << 99.0 << 10.0 << 109.0 << 89.0;
        QTest::newRow("100") << 100.0 << 50.0 << 150.0 << 50.0;
        QTest::newRow("999") << 999.0 << 50.0 << 1049.0 << 949.0;
        QTest::newRow("1000") << 1000.0 << 100.0 << 1100.0 << 900.0;
        QTest::newRow("9999") << 9999.0 << 100.0 << 10099.0 << 9899.0;
        QTest::newRow("10000") << 10000.0 << 1000.0 << 11000.0 << 9000.0;
        QTest::newRow("99999") << 99999.0 << 1000.0 << 100999.0 << 98999.0;
        QTest::newRow("100000") << 100000.0 << 10000.0 << 110000.0 << 90000.0;
        QTest::newRow("top of the range") << 9995000.0 << 10000.0 << 10000000.0 << 9985000.0;
        QTest::newRow("typed above the range") << 2e7 << 10000.0 << 1e7 << 1e7;
    }

    void steps() {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(double, up);
        QFETCH(double, down);
        QCOMPARE(calc::stepFor(value), step);
        QCOMPARE(calc::stepped(value, +1), up);
        QCOMPARE(calc::stepped(value, -1), down);
    }

    // Grouping and decimal marks follow the given locale, and spaces around the text are trimmed.
    // Letters, empty text, negatives, infinity and NaN give no value, while "-0" is read as 0.
    void numbers_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("en grouped") << en << u"12,500"_s << std::optional(12500.0);
        QTest::newRow("en plain") << en << u" 12500 "_s << std::optional(12500.0);
        QTest::newRow("en decimal") << en << u"1.5"_s << std::optional(1.5);
        QTest::newRow("de grouped") << de << u"12.500"_s << std::optional(12500.0);
        QTest::newRow("de decimal") << de << u"1,5"_s << std::optional(1.5);
        QTest::newRow("letters") << en << u"12k"_s << std::optional<double>();
        QTest::newRow("empty") << en << u""_s << std::optional<double>();
        QTest::newRow("negative") << en << u"-5"_s << std::optional<double>();
        QTest::newRow("minus zero") << en << u"-0"_s << std::optional(0.0);
        QTest::newRow("infinite") << en << u"inf"_s << std::optional<double>();
        QTest::newRow("not a number") << en << u"nan"_s << std::optional<double>();
    }

    void numbers() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QCOMPARE(calc::parseNumber(text, locale), value);
    }

    // At most three decimals, with the locale's grouping and no trailing zeros: 0.12345 → "0.123",
    // 0 → "0".
    void format_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("en whole") << en << 10000.0 << u"10,000"_s;
        QTest::newRow("en fraction") << en << 1234.5 << u"1,234.5"_s;
        QTest::newRow("en three decimals") << en << 0.12345 << u"0.123"_s;
        QTest::newRow("en zero") << en << 0.0 << u"0"_s;
        QTest::newRow("de whole") << de << 10000.0 << u"10.000"_s;
        QTest::newRow("de fraction") << de << 1234.5 << u"1.234,5"_s;
        QTest::newRow("round trip of ten million") << en << 1e7 << u"10,000,000"_s;
    }

    void format() {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(calc::formatNumber(value, locale), text);
        // Parsing the formatted text gives back the value rounded to three decimals, e.g. "0.123"
        // → 0.123.
        QCOMPARE(calc::parseNumber(text, locale), std::optional(std::round(value * 1000) / 1000));
    }

    // The three numbers live in the settings file and survive a restart; bad values are
    // refused and leave what was stored.
    void persistence() {
        // Before anything is stored the getters return the defaults: 5000 in, 1500 out, 10000
        // calls and 0 % cached.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Pricelark.conf"_s);
        {
            auto settings = platform::settingsAt(path);
            WorkloadSettings workload(*settings);
            CalculatorSettings calc(*settings, workload);
            QCOMPARE(calc.inputTokens(), 5000.0);
            QCOMPARE(calc.outputTokens(), 1500.0);
            QCOMPARE(calc.callsPerMonth(), 10000.0);
            QCOMPARE(calc.cachedPercent(), 0.0);
            QSignalSpy changed(&calc, &CalculatorSettings::callsPerMonthChanged);
            QSignalSpy shareChanged(&calc, &CalculatorSettings::cachedPercentChanged);
            // NaN is refused with no signal, and the share stays at 0.
            calc.setCachedPercent(qQNaN());
            QCOMPARE(shareChanged.count(), 0);
            calc.setCachedPercent(25);
            QCOMPARE(shareChanged.count(), 1);
            calc.setInputTokens(1234.5);
            calc.setOutputTokens(0);
            calc.setCallsPerMonth(250);
            // Setting the same value a second time emits nothing, so the count stays at 1.
            calc.setCallsPerMonth(250);
            QCOMPARE(changed.count(), 1);
            // Negative, NaN and infinite call counts are each refused without a signal, and 250
            // stays.
            calc.setCallsPerMonth(-3);
            calc.setCallsPerMonth(qQNaN());
            calc.setCallsPerMonth(qInf());
            QCOMPARE(changed.count(), 1);
            QCOMPARE(calc.callsPerMonth(), 250.0);
        }
        // The first QSettings was destroyed when its scope closed, which writes it out. Opening
        // the same path again reads what a later launch would see.
        auto settings = platform::settingsAt(path);
        WorkloadSettings workload(*settings);
        CalculatorSettings calc(*settings, workload);
        QCOMPARE(calc.inputTokens(), 1234.5);
        QCOMPARE(calc.outputTokens(), 0.0);
        QCOMPARE(calc.callsPerMonth(), 250.0);
        QCOMPARE(calc.cachedPercent(), 25.0);
        // The keys hold the plain numbers, which read back as doubles.
        QCOMPARE(settings->value(CalculatorSettings::callsPerMonthKey).toDouble(), 250.0);
        QCOMPARE(settings->value(CalculatorSettings::cachedPercentKey).toDouble(), 25.0);
    }

    // A hand-edited value that is no number reads as the default, one out of range as its
    // nearest bound.
    void unreadableStoredValue() {
        // Each of these stored values would be refused by a setter, but on reading they are mapped
        // instead: text to the default, and a value out of range to its nearest bound.
        QTemporaryDir dir;
        auto settings = platform::settingsAt(dir.filePath(u"Pricelark.conf"_s));
        settings->setValue(CalculatorSettings::inputTokensKey, u"lots"_s);
        settings->setValue(CalculatorSettings::outputTokensKey, -7);
        settings->setValue(CalculatorSettings::cachedPercentKey, 150);
        WorkloadSettings workload(*settings);
        CalculatorSettings calc(*settings, workload);
        // "lots" reads as the default 5000, -7 as 0 and 150 as 100.
        QCOMPARE(calc.inputTokens(), 5000.0);
        QCOMPARE(calc.outputTokens(), 0.0);
        QCOMPARE(calc.cachedPercent(), 100.0);
        QSignalSpy changed(&calc, &CalculatorSettings::inputTokensChanged);
        // 5000 → 0 is a real change, so it is stored and signalled once.
        calc.setInputTokens(0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(calc.inputTokens(), 0.0);
    }

    // The list QML draws, from the store's model maps: recomputed for a new workload and for
    // a new list.
    void tableFromModelMaps() {
        // Setting models rebuilds the rows. Each row map carries id, name, badge (the tier in
        // capitals), monthlyText, perCallText and note.
        CostCalculatorTable table;
        table.setProperty("models",
                          QVariantList{modelToVariantMap(priced(u"a/alpha"_s, 2, 10)),
                                       modelToVariantMap(priced(u"b/beta"_s, 1, 1, u"open"_s))});
        QCOMPARE(table.rows().size(), 2);
        QVariantMap first = table.rows().at(0).toMap();
        // beta at 1 and 1 costs (5000 + 1500) / 1e6 = 0.0065 a call, so it comes before alpha at
        // 0.025.
        QCOMPARE(first.value(u"id"_s).toString(), u"b/beta"_s);
        QCOMPARE(first.value(u"badge"_s).toString(), u"OPEN"_s);
        const QVariantMap second = table.rows().at(1).toMap();
        QCOMPARE(second.value(u"name"_s).toString(), u"a/alpha"_s);
        QCOMPARE(second.value(u"monthlyText"_s).toString(), u"$250.00 / mo"_s);
        QCOMPARE(second.value(u"perCallText"_s).toString(), u"$0.025 / call"_s);

        QSignalSpy changed(&table, &CostCalculatorTable::rowsChanged);
        // A change of the workload alone also rebuilds the rows and signals once; with zero calls
        // the list is empty.
        table.setProperty("callsPerMonth", 0.0);
        QCOMPARE(changed.count(), 1);
        QVERIFY(table.rows().isEmpty());
        table.setProperty("callsPerMonth", 10000.0);

        // {} gives the model no tier, so its badge is "—". Output 1 × 1500 / 1e6 = 0.0015 a call,
        // which is $15.00 over 10000 calls.
        table.setProperty("models",
                          QVariantList{modelToVariantMap(priced(u"a/alpha"_s, 0, 1, {}))});
        QCOMPARE(table.rows().size(), 1);
        first = table.rows().at(0).toMap();
        QCOMPARE(first.value(u"badge"_s).toString(), u"—"_s);
        QCOMPARE(first.value(u"monthlyText"_s).toString(), u"$15.00 / mo"_s);
        QCOMPARE(first.value(u"perCallText"_s).toString(), u"$0.0015 / call"_s);
        QCOMPARE(first.value(u"note"_s).toString(), QString());

        // A cached share without a cache price is marked; a router and a model the workload
        // exceeds say so instead of a cost.
        AIModel router = priced(u"r/auto"_s, 0, 0);
        router.variablePrice = true;
        AIModel small = priced(u"s/small"_s, 1, 1);
        small.context = 4096;
        // At 50 % cached, alpha has no cache-read price: its cost stays $250.00 and its note reads
        // "no cache price".
        table.setProperty("cachedPercent", 50.0);
        table.setProperty("models",
                          QVariantList{modelToVariantMap(router), modelToVariantMap(small),
                                       modelToVariantMap(priced(u"a/alpha"_s, 2, 10))});
        // Each row is joined as monthly | per call | note, so the three cases can be compared in
        // one list.
        QStringList texts;
        for (const QVariant& row : table.rows()) {
            const QVariantMap map = row.toMap();
            texts.append(map.value(u"monthlyText"_s).toString() + u" | "_s +
                         map.value(u"perCallText"_s).toString() + u" | "_s +
                         map.value(u"note"_s).toString());
        }
        // small needs 6500 tokens against a 4096 context, so it shows "exceeds context" and its
        // context in the per-call column. The router shows "varies" and an empty per-call text.
        // Both follow the priced row.
        QCOMPARE(texts, (QStringList{u"$250.00 / mo | $0.025 / call | no cache price"_s,
                                     u"exceeds context | 4k ctx | "_s, u"varies |  | "_s}));
    }

    // A window for long prompts reaches the table through the store's maps, and the table
    // prices the calls at its moment.
    void tablePricesLongPromptsAtItsMoment() {
        // The night window has no cache price, and this workload has no cached share, so none is
        // needed.
        AIModel nights = priced(u"n/nights"_s, 2, 10);
        nights.tiers = {{200'000, {4, 15, std::nullopt}}};
        nights.timeWindows = {{2200, 600, std::nullopt, {3, 12, std::nullopt}, 200'000}};
        CostCalculatorTable table;
        table.setProperty("inputTokens", 250'000.0);
        table.setProperty("outputTokens", 2000.0);
        table.setProperty("callsPerMonth", 100.0);
        // The moment property is the time at which the table prices the calls. 23:00 UTC is inside
        // the window: (3 × 250000 + 12 × 2000) / 1e6 = 0.774.
        table.setProperty("moment", QDateTime(QDate(2026, 8, 20), QTime(23, 0), QTimeZone::utc()));
        table.setProperty("models", QVariantList{modelToVariantMap(nights)});
        // (3 × 250000 + 12 × 2000) / 1e6 per call
        QCOMPARE(table.rows().value(0).toMap().value(u"perCallText"_s).toString(),
                 u"$0.774 / call"_s);
        // At 06:00 the window no longer applies, so the end hour is outside it. The tier then
        // gives 1.03, shown with two decimals because it is above a dollar.
        table.setProperty("moment", QDateTime(QDate(2026, 8, 21), QTime(6, 0), QTimeZone::utc()));
        // (4 × 250000 + 15 × 2000) / 1e6
        QCOMPARE(table.rows().value(0).toMap().value(u"perCallText"_s).toString(),
                 u"$1.03 / call"_s);
    }
};

PRICELARK_GUI_TEST_MAIN(TestCalculatorRules)
#include "tst_calculator_rules.moc"
