/*
 * Checks the pricing helpers that turn a model's catalogue pricing object into prices: parsing a
 * single price, prompt-size tiers, time-of-day windows, the prices for one request, and the
 * derived basis, blended and free values. Each data function builds rows from a raw pricing JSON.
 * modelWith turns that JSON into an AIModel through the shared catalogue entry helpers. The paired
 * test function then calls one pricing function and compares its result with the expectations.
 * Catalogue texts are per-token prices, and the expectations are those values scaled by a million,
 * so "0.00000078" appears as 0.78.
 */
#include "catalogue/models/Pricing.h"
#include "support/CatalogueEntries.h"

#include <QtTest>

namespace {

// A pricing object copied from the 2026-08-19 catalogue.
const QByteArray qwenMax =
    R"({"prompt":"0.00000078","completion":"0.0000039","input_cache_read":"0.000000156",
    "input_cache_write":"0.000000975","overrides":[{"min_prompt_tokens":32000,
    "prompt":"0.00000156","completion":"0.0000078","input_cache_read":"0.000000312",
    "input_cache_write":"0.00000195"},{"min_prompt_tokens":128000,"prompt":"0.00000195",
    "completion":"0.00000975","input_cache_read":"0.00000039",
    "input_cache_write":"0.0000024375"}]})";
// Wraps a bare pricing object in a catalogue entry and builds the model from it, so each row only
// has to spell out the pricing part.
AIModel modelWith(const QByteArray& pricing) {
    return entries::model(entries::withPricing(pricing));
}

// Parses an ISO 8601 text and converts it to UTC; an offset written in the text is honoured before
// the conversion.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

} // namespace

// Each private slot is a QtTest test function; a slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name.
class TestPricing : public QObject {
    Q_OBJECT
private slots:
    // knownPrice parses an optional price text and scales it by ten to the power of shift. It
    // yields a value only for a present, non-negative, numeric text whose scaled value is still
    // finite.
    void knownPrice_data() {
        QTest::addColumn<QVariant>("text"); // null for absent
        QTest::addColumn<int>("shift");
        QTest::addColumn<QVariant>("price"); // null for none
        QTest::newRow("per search") << QVariant(QStringLiteral("0.005")) << 0 << QVariant(0.005);
        // 0.000001 shifted by 6 gives 1.0, the same scaling that turns every catalogue price into
        // the expectations used below.
        QTest::newRow("per token") << QVariant(QStringLiteral("0.000001")) << 6 << QVariant(1.0);
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 0 << QVariant(0.0);
        // An absent text stays absent whatever the shift, which keeps it distinct from a zero
        // price.
        QTest::newRow("absent") << QVariant() << 6 << QVariant();
        QTest::newRow("negative") << QVariant(QStringLiteral("-0.01")) << 0 << QVariant();
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << 0 << QVariant();
        // 1e303 parses, but multiplied by 10^6 it would be 1e309, beyond the largest double of
        // about 1.8e308, so the result must be none rather than infinity.
        QTest::newRow("overflow once scaled")
            << QVariant(QStringLiteral("1e303")) << 6 << QVariant();
    }

    // Whether a result is present must match the row. The value is then compared with == rather
    // than QCOMPARE's fuzzy double check, so the scaling may not drift at all.
    void knownPrice() {
        QFETCH(QVariant, text);
        QFETCH(int, shift);
        QFETCH(QVariant, price);
        // A null QVariant in the row becomes std::nullopt; any other value is passed as its
        // string.
        const auto input = text.isNull() ? std::nullopt : std::optional(text.toString());
        const std::optional<double> actual = pricing::knownPrice(input, shift);
        QCOMPARE(actual.has_value(), !price.isNull());
        if (actual)
            QVERIFY(*actual == price.toDouble());
    }

    // The whole request is priced at the tier of the highest threshold strictly below its
    // prompt size.
    void forPromptTokens_data() {
        // forPromptTokens returns the input, output and cache-read prices for a request of the
        // given prompt size. The tiered fixture's overrides start at 32000 and 128000 tokens.
        QTest::addColumn<qint64>("promptTokens");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        QTest::addColumn<double>("cacheRead");
        QTest::newRow("none") << qint64(0) << 0.78 << 3.9 << 0.156;
        // Exactly 32000 is not above the first threshold, so the top-level 0.78, 3.9 and 0.156
        // still apply.
        QTest::newRow("at the first threshold") << qint64(32000) << 0.78 << 3.9 << 0.156;
        // One token over moves the whole request to the first override, whose texts scale to 1.56,
        // 7.8 and 0.312.
        QTest::newRow("just over the first") << qint64(32001) << 1.56 << 7.8 << 0.312;
        QTest::newRow("at the second threshold") << qint64(128000) << 1.56 << 7.8 << 0.312;
        // 128001 passes both thresholds and the higher one wins, giving 1.95, 9.75 and 0.39.
        QTest::newRow("just over the second") << qint64(128001) << 1.95 << 9.75 << 0.39;
        QTest::newRow("a million") << qint64(1'000'000) << 1.95 << 9.75 << 0.39;
    }

    void forPromptTokens() {
        QFETCH(qint64, promptTokens);
        QFETCH(double, input);
        QFETCH(double, output);
        QFETCH(double, cacheRead);
        // QCOMPARE on doubles is fuzzy, so a scaled value such as 0.00000156 × 10^6 still matches
        // 1.56 despite rounding.
        const TokenPrices prices = pricing::forPromptTokens(modelWith(qwenMax), promptTokens);
        QCOMPARE(prices.input, input);
        QCOMPARE(prices.output, output);
        QCOMPARE(prices.cacheRead, cacheRead);
    }

    // Every tier entry up to a threshold applies there, later entries winning key by key.
    void tiers_data() {
        // overrides is the raw list placed under the pricing object. tiers is the expected "tiers"
        // array of the model's JSON, with prices already scaled and null where nothing sets a
        // cache price.
        QTest::addColumn<QByteArray>("overrides");
        QTest::addColumn<QByteArray>("tiers");
        // The 1000 tier takes completion 0.000004 from its own entry. The 5000 tier gives only a
        // prompt, so it keeps outputPrice 4 from the tier below.
        QTest::newRow("keys missing from a tier come from the tier below")
            << QByteArray(
                   R"([{"min_prompt_tokens":1000,"prompt":"0.000002","completion":"0.000004"},
                {"min_prompt_tokens":5000,"prompt":"0.000003"}])")
            << QByteArray(
                   R"([{"minPromptTokens":1000,"inputPrice":2,"outputPrice":4,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null},
                {"minPromptTokens":5000,"inputPrice":3,"outputPrice":4,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}])");
        // The 1000 entry is listed last, so it also applies at 5000 and overrides the earlier
        // entry's prompt there; both tiers end with input 2 and output 4.
        QTest::newRow("the later entry wins over a higher threshold")
            << QByteArray(R"([{"min_prompt_tokens":5000,"prompt":"0.000003"},
                {"min_prompt_tokens":1000,"prompt":"0.000002","completion":"0.000004"}])")
            << QByteArray(
                   R"([{"minPromptTokens":1000,"inputPrice":2,"outputPrice":4,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null},
                {"minPromptTokens":5000,"inputPrice":2,"outputPrice":4,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}])");
        // Two entries at 1000 merge into one tier. Its output 2 comes from the top-level
        // completion, since neither entry sets one.
        QTest::newRow("one threshold twice is one tier")
            << QByteArray(R"([{"min_prompt_tokens":1000,"prompt":"0.000002"},
                {"min_prompt_tokens":1000,"input_cache_read":"0.0000001"}])")
            << QByteArray(
                   R"([{"minPromptTokens":1000,"inputPrice":2,"outputPrice":2,"cacheRead":0.1,"cacheWrite":null,"cacheWrite1h":null}])");
        // A tier may carry its own plain and one-hour cache write prices, while its input and
        // output fall back to the top-level 1 and 2.
        QTest::newRow("a tier's own cache writes")
            << QByteArray(R"([{"min_prompt_tokens":1000,"input_cache_write":"0.0000025",
                "input_cache_write_1h":"0.000004"}])")
            << QByteArray(R"([{"minPromptTokens":1000,"inputPrice":1,"outputPrice":2,
                "cacheRead":null,"cacheWrite":2.5,"cacheWrite1h":4}])");
        // An entry with utc_start and utc_end but no min_prompt_tokens is a time window and yields
        // no tier.
        QTest::newRow("windows are no tiers")
            << QByteArray(R"([{"utc_start":0,"utc_end":100,"prompt":"0.000002"}])")
            << QByteArray("[]");
        // An entry with both a threshold and a window is not a tier either, so only the plain 1000
        // entry remains.
        QTest::newRow("windows for long prompts are no tiers")
            << QByteArray(R"([{"min_prompt_tokens":1000,"prompt":"0.000002"},
                {"min_prompt_tokens":1000,"utc_start":0,"utc_end":100,"prompt":"0.000003"}])")
            << QByteArray(
                   R"([{"minPromptTokens":1000,"inputPrice":2,"outputPrice":2,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}])");
    }

    void tiers() {
        QFETCH(QByteArray, overrides);
        QFETCH(QByteArray, tiers);
        // The top-level prompt 0.000001 and completion 0.000002 fill every key no entry sets,
        // which is where inputPrice 1 and outputPrice 2 in the expectations come from.
        const AIModel m = modelWith(R"({"prompt":"0.000001","completion":"0.000002","overrides":)" +
                                    overrides + "}");
        // Compares the model's serialised tiers with the expected array as JSON values.
        QCOMPARE(modelToJson(m).value(QStringLiteral("tiers")), entries::json(tiers));
    }

    // The window whose prices every request pays at a moment (the details mark it), or the
    // top-level prices outside every window.
    void windowInForce_data() {
        // windowInForce returns a window only when every request pays its prices at that moment; a
        // null result means the top-level prices apply.
        QTest::addColumn<QByteArray>("pricing");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<double>("input");
        QTest::newRow("late evening")
            << entries::deepseekOffPeak << utc("2026-08-19T23:59:00Z") << 0.66;
        QTest::newRow("last minute before 01:00")
            << entries::deepseekOffPeak << utc("2026-08-20T00:59:59Z") << 0.66;
        QTest::newRow("01:00") << entries::deepseekOffPeak << utc("2026-08-20T01:00:00Z") << 1.32;
        QTest::newRow("03:59") << entries::deepseekOffPeak << utc("2026-08-20T03:59:00Z") << 1.32;
        QTest::newRow("04:00") << entries::deepseekOffPeak << utc("2026-08-20T04:00:00Z") << 0.66;
        QTest::newRow("06:00") << entries::deepseekOffPeak << utc("2026-08-20T06:00:00Z") << 1.32;
        QTest::newRow("10:00") << entries::deepseekOffPeak << utc("2026-08-20T10:00:00Z") << 0.66;
        // The window found depends on the moment asked, not on the prices that were current when
        // the fixture was fetched.
        QTest::newRow("fetched in the peak, asked off-peak")
            << entries::deepseekPeak << utc("2026-08-20T12:00:00Z") << 0.66;
        // 03:00 at +02:00 is 01:00 UTC, so this row must agree with the 01:00 row.
        QTest::newRow("a moment in another zone")
            << entries::deepseekOffPeak
            << QDateTime::fromString(QStringLiteral("2026-08-20T03:00:00+02:00"), Qt::ISODate)
            << 1.32;
        const QByteArray overlapping =
            R"({"prompt":"0.000001","overrides":[{"utc_start":0,"utc_end":1200,"prompt":"0.000002"},
            {"utc_start":600,"utc_end":800,"prompt":"0.000003"}]})";
        // Times are hhmm integers. At 07:00 both the 00:00–12:00 and the 06:00–08:00 windows are
        // open, and the later-listed one supplies 3.0.
        QTest::newRow("overlap: the last listed window")
            << overlapping << utc("2026-08-20T07:00:00Z") << 3.0;
        // At 09:00 only the wide window is open, so its 2.0 applies.
        QTest::newRow("overlap: the first outside the last")
            << overlapping << utc("2026-08-20T09:00:00Z") << 2.0;
        // After 12:00 no window is open, the result is null, and the test reads the model's
        // top-level 1.0.
        QTest::newRow("outside every window: top level")
            << overlapping << utc("2026-08-20T13:00:00Z") << 1.0;
        const QByteArray longPrompts =
            R"({"prompt":"0.000001","overrides":[{"utc_start":0,"utc_end":1200,"prompt":"0.000002"},
            {"utc_start":600,"utc_end":800,"min_prompt_tokens":1000,"prompt":"0.000003"}]})";
        // The inner window also requires 1000 prompt tokens, so it is skipped and the wide
        // window's 2.0 stands.
        QTest::newRow("a window for long prompts is not in force for every request")
            << longPrompts << utc("2026-08-20T07:00:00Z") << 2.0;
    }

    void windowInForce() {
        QFETCH(QByteArray, pricing);
        QFETCH(QDateTime, moment);
        QFETCH(double, input);
        const AIModel m = modelWith(pricing);
        const PriceWindow* window = pricing::windowInForce(m, moment);
        // A null window means the top-level prices apply; otherwise the window's own scaled input
        // is checked.
        QCOMPARE(window ? window->prices.input : m.inputPrice, input);
        // Any window returned must carry no prompt-size condition.
        if (window)
            QVERIFY(!window->minPromptTokens);
    }

    // An entry with both a prompt size and a time of day prices the requests over that size
    // while it is open: the tier prices there with the entry's own over them. Other windows
    // are in the top-level prices already.
    void forRequest_data() {
        // forRequest combines both dimensions: first the tier for the prompt size, then, while it
        // is open, the window entry that shares that tier's threshold.
        QTest::addColumn<QByteArray>("pricing");
        QTest::addColumn<qint64>("promptTokens");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        const QByteArray nights =
            R"({"prompt":"0.000001","completion":"0.000004","overrides":[
            {"min_prompt_tokens":100000,"prompt":"0.000002","completion":"0.000008"},
            {"min_prompt_tokens":100000,"utc_start":2200,"utc_end":600,"prompt":"0.0000015"},
            {"utc_start":2200,"utc_end":600,"prompt":"0.0000005"}]})";
        const QDateTime night = utc("2026-08-20T23:00:00Z");
        // The night window without a threshold is not applied here, so a short prompt pays the
        // top-level 1.0 and 4.0 even at night.
        QTest::newRow("short prompt at night") << nights << qint64(5000) << night << 1.0 << 4.0;
        QTest::newRow("long prompt by day")
            << nights << qint64(150'000) << utc("2026-08-20T12:00:00Z") << 2.0 << 8.0;
        // 150000 tokens reaches the 100000 tier (2.0, 8.0). The open night entry for that tier
        // replaces only the prompt, giving 1.5, and the tier's completion of 8.0 remains.
        QTest::newRow("long prompt at night") << nights << qint64(150'000) << night << 1.5 << 8.0;
        // 100000 is not above the threshold, so neither the tier nor its night entry applies.
        QTest::newRow("at the threshold at night")
            << nights << qint64(100'000) << night << 1.0 << 4.0;
        // 05:59 is before the 06:00 end of the wrapping 22:00–06:00 window, so the window is still
        // open.
        QTest::newRow("just over it, last minute of the night")
            << nights << qint64(100'001) << utc("2026-08-21T05:59:00Z") << 1.5 << 8.0;
        // The end time is excluded: at 06:00 the window is closed and the plain tier prices
        // return.
        QTest::newRow("morning") << nights << qint64(150'000) << utc("2026-08-21T06:00:00Z") << 2.0
                                 << 8.0;
        // An invalid QDateTime opens no window, which leaves the tier prices.
        QTest::newRow("no time") << nights << qint64(150'000) << QDateTime() << 2.0 << 8.0;
        const QByteArray weekends =
            R"({"prompt":"0.000001","completion":"0.000004","overrides":[
            {"min_prompt_tokens":1000,"utc_days":["sat","sun"],"prompt":"0.0000005"}]})";
        // 2026-08-22 is a Saturday.
        QTest::newRow("days alone, on the day")
            << weekends << qint64(5000) << utc("2026-08-22T12:00:00Z") << 0.5 << 4.0;
        // An entry with days but no times is open for the whole of each listed day and at no other
        // time; Friday 23:59 falls outside it.
        QTest::newRow("days alone, the day before")
            << weekends << qint64(5000) << utc("2026-08-21T23:59:00Z") << 1.0 << 4.0;
    }

    void forRequest() {
        QFETCH(QByteArray, pricing);
        QFETCH(qint64, promptTokens);
        QFETCH(QDateTime, moment);
        QFETCH(double, input);
        QFETCH(double, output);
        const TokenPrices prices = pricing::forRequest(modelWith(pricing), promptTokens, moment);
        QCOMPARE(prices.input, input);
        QCOMPARE(prices.output, output);
    }

    // isOpen checks a moment in UTC against a window's start and end hhmm integers and an optional
    // day list that runs from 1 for Monday to 7 for Sunday.
    void isOpen_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("days"); // empty for every day
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("open");
        // 2026-08-17 is a Monday.
        QTest::newRow("wrapping, at its start")
            << 1000 << 100 << QList<int>() << utc("2026-08-17T10:00:00Z") << true;
        // 1000 to 100 wraps past midnight, so 00:59 still belongs to the window.
        QTest::newRow("wrapping, after midnight")
            << 1000 << 100 << QList<int>() << utc("2026-08-17T00:59:00Z") << true;
        // The end is exclusive, even for a wrapping window.
        QTest::newRow("wrapping, at its end")
            << 1000 << 100 << QList<int>() << utc("2026-08-17T01:00:00Z") << false;
        QTest::newRow("wrapping, before its start")
            << 1000 << 100 << QList<int>() << utc("2026-08-17T09:59:59Z") << false;
        // A start equal to the end means open all day, not never open.
        QTest::newRow("equal times: all day")
            << 1000 << 1000 << QList<int>() << utc("2026-08-17T09:59:00Z") << true;
        // 2400 marks the end of the day, so 22:00–24:00 covers 23:59 but not the following
        // midnight.
        QTest::newRow("to the end of the day")
            << 2200 << 2400 << QList<int>() << utc("2026-08-17T23:59:00Z") << true;
        QTest::newRow("past the end of the day")
            << 2200 << 2400 << QList<int>() << utc("2026-08-18T00:00:00Z") << false;
        QTest::newRow("Monday night, on Monday")
            << 2200 << 200 << QList<int>{1} << utc("2026-08-17T22:00:00Z") << true;
        // Days name the day a window opens. Monday night's wrap into Tuesday 01:00 counts, while
        // Tuesday's own night does not.
        QTest::newRow("Monday night, on Tuesday morning")
            << 2200 << 200 << QList<int>{1} << utc("2026-08-18T01:00:00Z") << true;
        QTest::newRow("Monday night, on Tuesday night")
            << 2200 << 200 << QList<int>{1} << utc("2026-08-18T22:00:00Z") << false;
        // Monday 01:00 is the tail of Sunday night's window, which the day list excludes.
        QTest::newRow("Monday night, on Monday morning")
            << 2200 << 200 << QList<int>{1} << utc("2026-08-17T01:00:00Z") << false;
        // 0 to 0 is all day, narrowed by the day list to Saturday and Sunday.
        QTest::newRow("weekend, Saturday")
            << 0 << 0 << QList<int>{6, 7} << utc("2026-08-22T12:00:00Z") << true;
        QTest::newRow("weekend, Friday night")
            << 0 << 0 << QList<int>{6, 7} << utc("2026-08-21T23:59:00Z") << false;
    }

    void isOpen() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QList<int>, days);
        QFETCH(QDateTime, moment);
        QFETCH(bool, open);
        // A PriceWindow is brace-built from start, end, optional days and prices. An empty day
        // list becomes nullopt, which stands for every day.
        const PriceWindow window{
            start, end, days.isEmpty() ? std::nullopt : std::optional(days), {}};
        QCOMPARE(pricing::isOpen(window, moment), open);
    }

    // localTimeOf turns an hhmm UTC time on a UTC date into the wall-clock time in a zone, using
    // the zone's offset at that moment.
    void localTimeOf_data() {
        QTest::addColumn<int>("hhmm");
        QTest::addColumn<QDate>("utcDate");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("local");
        // 10:00 UTC in summer is 12:00 at UTC+2; in the winter row, 01:00 becomes 02:00 at UTC+1.
        QTest::newRow("Berlin, summer")
            << 1000 << QDate(2026, 8, 19) << QByteArray("Europe/Berlin") << QTime(12, 0);
        QTest::newRow("Berlin, winter")
            << 100 << QDate(2026, 1, 19) << QByteArray("Europe/Berlin") << QTime(2, 0);
        // With a half-hour offset, 01:00 UTC plus 5:30 is 06:30.
        QTest::newRow("half-hour zone")
            << 100 << QDate(2026, 8, 19) << QByteArray("Asia/Kolkata") << QTime(6, 30);
        // 01:00 UTC is 21:00 of the evening before at UTC−4; only the time is compared.
        QTest::newRow("west, the day before")
            << 100 << QDate(2026, 8, 19) << QByteArray("America/New_York") << QTime(21, 0);
        // On the day New York's clocks spring forward, 06:00 UTC is still 01:00 at UTC−5, while
        // 08:00 UTC in the next row is 04:00 at UTC−4. The offset therefore follows the moment,
        // not just the date.
        QTest::newRow("New York, before the spring change")
            << 600 << QDate(2026, 3, 8) << QByteArray("America/New_York") << QTime(1, 0);
        QTest::newRow("New York, after the spring change")
            << 800 << QDate(2026, 3, 8) << QByteArray("America/New_York") << QTime(4, 0);
        // 2400 maps to midnight.
        QTest::newRow("end of the day")
            << 2400 << QDate(2026, 8, 19) << QByteArray("UTC") << QTime(0, 0);
    }

    void localTimeOf() {
        QFETCH(int, hhmm);
        QFETCH(QDate, utcDate);
        QFETCH(QByteArray, zone);
        QFETCH(QTime, local);
        QCOMPARE(pricing::localTimeOf(hhmm, utcDate, QTimeZone(zone)), local);
        // hhmmText must give a text that reads back as the same integer, for 2400 as well as for
        // ordinary times.
        QCOMPARE(pricing::hhmmText(hhmm).toInt(), hhmm);
    }

    // The basis of a model priced by the time of day does not depend on the window open
    // when the catalogue was fetched.
    void basis_data() {
        // Each basis price is the highest value for its key across the top level and every plain
        // window. Tiers and windows limited by prompt size are left out.
        QTest::addColumn<QByteArray>("pricing");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        // blended is the model's own top-level blendedPrice. The rows fit three parts input to one
        // part output, so prompt 1 and completion 4 give (3 + 4) / 4 = 1.75.
        QTest::addColumn<double>("blended"); // the top-level blended price, for contrast
        QTest::newRow("windows, fetched off-peak")
            << entries::deepseekOffPeak << 1.32 << 3.96 << 0.99;
        QTest::newRow("windows, fetched in the peak")
            << entries::deepseekPeak << 1.32 << 3.96 << 1.98;
        // The window raises input to 2 but lowers output to 3. Taking the higher value per key
        // gives 2 and 4, so the basis blend is 2.5 while the top level stays at 1.75.
        QTest::newRow("highest per key")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000004","overrides":[
                {"utc_start":0,"utc_end":600,"prompt":"0.000002","completion":"0.000003"}]})")
            << 2.0 << 4.0 << 1.75;
        // Tier prices never enter the basis, so the tiered fixture keeps 0.78 and 3.9: (3 × 0.78 +
        // 3.9) / 4 = 1.56.
        QTest::newRow("tiers do not count") << qwenMax << 0.78 << 3.9 << 1.56;
        QTest::newRow("windows for long prompts do not count")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000004","overrides":[
                {"min_prompt_tokens":1000,"utc_start":0,"utc_end":600,"prompt":"0.000009"}]})")
            << 1.0 << 4.0 << 1.75;
        // The "-1" prices in this row give 0 for every basis and blended price.
        QTest::newRow("variable") << QByteArray(R"({"prompt":"-1","completion":"-1"})") << 0.0
                                  << 0.0 << 0.0;
    }

    void basis() {
        QFETCH(QByteArray, pricing);
        QFETCH(double, input);
        QFETCH(double, output);
        QFETCH(double, blended);
        const AIModel m = modelWith(pricing);
        QCOMPARE(m.basisInputPrice(), input);
        QCOMPARE(m.basisOutputPrice(), output);
        // The basis blend must come from the same blendedPriceOf formula as the top-level blend.
        QCOMPARE(m.basisBlendedPrice(), blendedPriceOf(input, output));
        QCOMPARE(m.blendedPrice, blended);
    }

    // Zero token prices are free only when nothing else is charged.
    void isFree_data() {
        // isFree needs zero prompt and completion prices and no other charge, whether a per-unit
        // fee, cache reads, output images, or a priced tier or window.
        QTest::addColumn<QByteArray>("pricing");
        QTest::addColumn<bool>("free");
        QTest::newRow("zero") << QByteArray(R"({"prompt":"0","completion":"0"})") << true;
        QTest::newRow("no pricing at all") << QByteArray("{}") << true;
        QTest::newRow("zero per-unit prices")
            << QByteArray(R"({"prompt":"0","completion":"0","request":"0","web_search":"0"})")
            << true;
        QTest::newRow("per image")
            << QByteArray(R"({"prompt":"0","completion":"0","image":"0.04"})") << false;
        QTest::newRow("per call") << QByteArray(
                                         R"({"prompt":"0","completion":"0","request":"0.005"})")
                                  << false;
        QTest::newRow("cache reads")
            << QByteArray(R"({"prompt":"0","completion":"0","input_cache_read":"1e-8"})") << false;
        QTest::newRow("output images")
            << QByteArray(R"({"prompt":"0","completion":"0","image_output":"0.00000732421875"})")
            << false;
        // A zero price under a key that is not itemised leaves the model free.
        QTest::newRow("a zero price not itemised")
            << QByteArray(R"({"prompt":"0","completion":"0","audio":"0"})") << true;
        QTest::newRow("long prompts cost")
            << QByteArray(R"({"prompt":"0","completion":"0","overrides":[
                {"min_prompt_tokens":1000,"prompt":"0.000001"}]})")
            << false;
        QTest::newRow("some hours cost")
            << QByteArray(R"({"prompt":"0","completion":"0","overrides":[
                {"utc_start":0,"utc_end":600,"completion":"0.000001"}]})")
            << false;
        // The "-1" prices are not zero, so the model is not free.
        QTest::newRow("variable") << QByteArray(R"({"prompt":"-1","completion":"-1"})") << false;
        QTest::newRow("input") << QByteArray(R"({"prompt":"0.000001","completion":"0"})") << false;
    }

    // Builds each model from its row's pricing object and compares its free flag with the row.
    void isFree() {
        QFETCH(QByteArray, pricing);
        QFETCH(bool, free);
        QCOMPARE(modelWith(pricing).isFree(), free);
    }
};

PRICELARK_TEST_MAIN(TestPricing)
#include "tst_pricing.moc"
