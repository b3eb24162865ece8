/*
 * Tests changes::diff, which compares two catalogue snapshots and returns a list of Change
 * records. A snapshot is a decoded catalogue plus its fetch time. Each Change carries a kind, a
 * model id and name, an optional price key, and optional old and new values as text. The tables
 * build small JSON bodies from the entry() and body() templates and decode them into snapshots.
 * described() then turns each Change into one line, so a whole diff compares as a plain string
 * list. The rows cover every change kind, pricing by time of day (where the fetch time decides
 * what counts as a change), the spelling-independent decimal form that prices are compared by, and
 * a pair of real catalogues counted by kind.
 */
#include "catalogue/changes/CatalogueDiff.h"
#include "support/CatalogueEntries.h"
#include "support/ChangeSamples.h"
#include "support/TestEnv.h"

#include <QMap>
#include <QtTest>

using changes::CatalogueSnapshot;
using changes::Change;

namespace {

using samples::lines;
using samples::utcTime;

// A catalogue entry "p/<name>" named "P: <name>" with `pricing` (JSON text) and `extra` keys.
QByteArray entry(const QByteArray& name, const QByteArray& pricing,
                 const QByteArray& extra = QByteArray()) {
    // The placeholders are swapped by text. " EXTRA" carries its leading space, so an empty
    // `extra` leaves no stray comma. For example, entry("a", plain, R"("context_length":8192)")
    // gives {"id":"p/a","name":"P: a","pricing":{...},"context_length":8192}.
    return QByteArray(R"({"id":"p/NAME","name":"P: NAME","pricing":PRICING EXTRA})")
        .replace("NAME", name)
        .replace("PRICING", pricing)
        .replace(" EXTRA", extra.isEmpty() ? QByteArray() : "," + extra);
}

// Baseline pricing that most rows share, so only the field a row is about differs between before
// and after.
const QByteArray plain = R"({"prompt":"0.000001","completion":"0.000002"})";

QByteArray body(const QByteArrayList& entries) {
    // An empty list gives {"data":[]}, which the "empty catalogue" rows use.
    return R"({"data":[)" + entries.join(',') + "]}";
}

// A default (null) fetchedAt means the fetch time is unknown, which the timeWindows rows rely on.
// qFatal ends the whole run on a body that does not decode, since no row built on it could mean
// anything.
CatalogueSnapshot snapshot(const QByteArray& json, const QDateTime& fetchedAt = QDateTime()) {
    auto decoded = decodeCatalogue(json);
    if (!decoded)
        qFatal("catalogue does not decode: %s", qPrintable(decoded.error()));
    return {std::move(decoded).value(), fetchedAt};
}

// "price p/a input 0.000001 -> 0.000002", "added p/b": what a table can state in one line.
QStringList described(const QList<Change>& list) {
    // The old and new values are appended only when at least one is set, so added, removed and
    // free_variant_ended lines carry no arrow. A missing side prints as "none". For example, a new
    // cache price becomes "price p/a cache_read none -> 0.0000001".
    QStringList lines;
    const auto value = [](const std::optional<QString>& v) {
        return v ? *v : QStringLiteral("none");
    };
    for (const Change& c : list) {
        QString line = changes::kindName(c.kind) + QLatin1Char(' ') + c.modelId;
        if (c.key)
            line += QLatin1Char(' ') + changes::priceKeyName(*c.key);
        if (c.oldValue || c.newValue)
            line +=
                QLatin1Char(' ') + value(c.oldValue) + QStringLiteral(" -> ") + value(c.newValue);
        lines.append(line);
    }
    return lines;
}

} // namespace

class TestCatalogueDiff : public QObject {
    Q_OBJECT

private slots:
    void kinds_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("expected");

        const QByteArray a = entry("a", plain);
        const QByteArray b = entry("b", plain);
        QTest::newRow("nothing changed") << body({a, b}) << body({a, b}) << QStringList();
        QTest::newRow("added") << body({a}) << body({a, b}) << lines({"added p/b"});
        QTest::newRow("removed") << body({a, b}) << body({a}) << lines({"removed p/b"});
        // The ":free" variant disappears while its paid model "p/a" stays, which is reported as
        // free_variant_ended rather than removed. The next row shows that when the paid model goes
        // too, both are plain removals.
        QTest::newRow("free variant ended")
            << body({a, entry("a:free", R"({"prompt":"0","completion":"0"})")}) << body({a})
            << lines({"free_variant_ended p/a:free"});
        QTest::newRow("free variant left with its paid model")
            << body({a, b, entry("b:free", plain)}) << body({a})
            << lines({"removed p/b", "removed p/b:free"});

        // Each price key, from one value to another.
        const QList<std::pair<const char*, const char*>> keys{
            {"prompt", "input"},
            {"completion", "output"},
            {"input_cache_read", "cache_read"},
            {"input_cache_write", "cache_write"},
            {"input_cache_write_1h", "cache_write_1h"},
            {"internal_reasoning", "reasoning"},
            {"request", "request"},
            {"image", "image"},
            {"web_search", "web_search"}};
        for (const auto& [wire, name] : keys) {
            // Starts from `plain` and overwrites one key: for prompt and completion it replaces
            // the base price, for the rest it adds a new key. Each row halves the value, from
            // 0.00000125 to 0.000000625.
            const auto pricing = [&](const char* value) {
                QJsonObject o = QJsonDocument::fromJson(plain).object();
                o.insert(QLatin1String(wire), QLatin1String(value));
                return QJsonDocument(o).toJson(QJsonDocument::Compact);
            };
            QTest::addRow("price %s", name)
                << body({entry("a", pricing("0.00000125"))})
                << body({entry("a", pricing("0.000000625"))})
                << QStringList{QStringLiteral("price p/a %1 0.00000125 -> 0.000000625")
                                   .arg(QLatin1String(name))};
        }
        const QByteArray cached =
            R"({"prompt":"0.000001","completion":"0.000002","input_cache_read":"0.0000001"})";
        QTest::newRow("price appears") << body({a}) << body({entry("a", cached)})
                                       << lines({"price p/a cache_read none -> 0.0000001"});
        QTest::newRow("price disappears") << body({entry("a", cached)}) << body({a})
                                          << lines({"price p/a cache_read 0.0000001 -> none"});
        // Prices are compared by value, not by text: 0.000000450 and 0.00000045 are both 45e-8,
        // and 2E-6 equals 0.000002, so this row expects nothing.
        QTest::newRow("equal decimals in other spellings")
            << body({entry("a", R"({"prompt":"0.00000045","completion":"0.000002"})")})
            << body({entry("a", R"({"prompt":"0.000000450","completion":"2E-6"})")})
            << QStringList();
        // A reasoning price of "0" and a web search price of "0.0" count as no price at all, so
        // dropping them reports nothing. The next row shows that a cache read price of "0" is kept
        // as a price.
        QTest::newRow("reasoning priced 0 is no reasoning price")
            << body({entry("a", R"({"prompt":"0.000001","completion":"0.000002",)"
                                R"("internal_reasoning":"0","web_search":"0.0"})")})
            << body({a}) << QStringList();
        QTest::newRow("cache read priced 0 is a price")
            << body({entry("a", R"({"prompt":"0.000001","completion":"0.000002",)"
                                R"("input_cache_read":"0"})")})
            << body({a}) << lines({"price p/a cache_read 0 -> none"});
        // Text that is not a number cannot be compared by value, so a change of the text itself is
        // reported.
        QTest::newRow("text that is no number")
            << body({entry("a", R"({"prompt":"n/a","completion":"0.000002"})")})
            << body({entry("a", R"({"prompt":"tbd","completion":"0.000002"})")})
            << lines({"price p/a input n/a -> tbd"});

        // The two tiers are listed out of threshold order. The described form sorts them
        // ascending, "over 128000 ... ; over 200000 ...", which is why reordering and respelling
        // them in the next row reports no change.
        const QByteArray tiered =
            R"({"prompt":"0.000001","completion":"0.000002","overrides":[)"
            R"({"min_prompt_tokens":200000,"prompt":"0.000004"},)"
            R"({"min_prompt_tokens":128000,"prompt":"0.000002","completion":"0.000004"}]})";
        QTest::newRow("tiers set")
            << body({a}) << body({entry("a", tiered)})
            << lines({"tiers p/a none -> over 128000: input 0.000002, output 0.000004; "
                      "over 200000: input 0.000004"});
        QTest::newRow("tiers in another order and spelling")
            << body({entry("a", tiered)})
            << body({entry(
                   "a", R"({"prompt":"0.000001","completion":"0.000002","overrides":[)"
                        R"({"min_prompt_tokens":128000,"prompt":"2e-6","completion":"0.0000040"},)"
                        R"({"min_prompt_tokens":200000,"prompt":"0.000004"}]})")})
            << QStringList();
        // Dropping a tier is one "tiers" change carrying the full before and after descriptions,
        // not a per-price change.
        QTest::newRow("tier price changed")
            << body({entry("a", tiered)})
            << body({entry(
                   "a",
                   R"({"prompt":"0.000001","completion":"0.000002","overrides":[)"
                   R"({"min_prompt_tokens":128000,"prompt":"0.000002","completion":"0.000004"}]})")})
            << lines({"tiers p/a over 128000: input 0.000002, output 0.000004; over 200000: "
                      "input 0.000004 -> over 128000: input 0.000002, output 0.000004"});
        // utc_start 100 is shown as "0100" and utc_days [6,7] as "Sat Sun". Moving only the end
        // from 400 to 500 is reported as a time_windows change.
        QTest::newRow("time windows changed")
            << body({entry(
                   "a",
                   R"({"prompt":"0.000001","completion":"0.000002","overrides":[)"
                   R"({"utc_start":100,"utc_end":400,"utc_days":[6,7],"prompt":"0.0000005"}]})")})
            << body({entry(
                   "a",
                   R"({"prompt":"0.000001","completion":"0.000002","overrides":[)"
                   R"({"utc_start":100,"utc_end":500,"utc_days":[6,7],"prompt":"0.0000005"}]})")})
            << lines({"time_windows p/a 0100-0400 UTC Sat Sun: input 0.0000005 -> "
                      "0100-0500 UTC Sat Sun: input 0.0000005"});

        // Prices of "-1" mark a model as variable. The row after next shows that a variable model
        // still reports changes to its other keys.
        const QByteArray variable = R"({"prompt":"-1","completion":"-1"})";
        QTest::newRow("became variable")
            << body({a}) << body({entry("a", variable)}) << lines({"became_variable p/a"});
        QTest::newRow("stopped being variable")
            << body({entry("a", variable)}) << body({a}) << lines({"stopped_being_variable p/a"});
        QTest::newRow("variable, with a search price that rose")
            << body({entry("a", R"({"prompt":"-1","completion":"-1","web_search":"0.01"})")})
            << body({entry("a", R"({"prompt":"-1","completion":"-1","web_search":"0.02"})")})
            << lines({"price p/a web_search 0.01 -> 0.02"});

        QTest::newRow("context changed") << body({entry("a", plain, R"("context_length":128000)")})
                                         << body({entry("a", plain, R"("context_length":200000)")})
                                         << lines({"context p/a 128000 -> 200000"});
        QTest::newRow("context appears")
            << body({a}) << body({entry("a", plain, R"("context_length":8192)")})
            << lines({"context p/a none -> 8192"});

        QTest::newRow("expiration set")
            << body({a}) << body({entry("a", plain, R"("expiration_date":"2026-12-31")")})
            << lines({"expiration p/a none -> 2026-12-31"});
        QTest::newRow("expiration moved")
            << body({entry("a", plain, R"("expiration_date":"2026-12-31")")})
            << body({entry("a", plain, R"("expiration_date":"2027-01-31")")})
            << lines({"expiration p/a 2026-12-31 -> 2027-01-31"});
        // An expiration that is not a string reads as none, the same as null in the row below.
        QTest::newRow("expiration of another shape is none")
            << body({entry("a", plain, R"("expiration_date":"2026-12-31")")})
            << body({entry("a", plain, R"("expiration_date":20261231)")})
            << lines({"expiration p/a 2026-12-31 -> none"});
        QTest::newRow("expiration dropped")
            << body({entry("a", plain, R"("expiration_date":"2026-12-31")")})
            << body({entry("a", plain, R"("expiration_date":null)")})
            << lines({"expiration p/a 2026-12-31 -> none"});

        // Changes follow the after-catalogue's order: p/c first, then p/b's price change before
        // its context change. The unchanged p/a reports nothing.
        QTest::newRow("several at once, in catalogue order")
            << body({a, b})
            << body({entry("c", plain), entry("b", cached, R"("context_length":1000)"), a})
            << lines({"added p/c", "price p/b cache_read none -> 0.0000001",
                      "context p/b none -> 1000"});
        // With two entries for p/a, only the first is compared, so the second's different prices
        // go unreported.
        QTest::newRow("duplicate ids: the first counts")
            << body({a}) << body({a, entry("a", R"({"prompt":"0.000009","completion":"0"})")})
            << QStringList();
        // An empty catalogue on either side yields no changes at all, rather than every model
        // reported as removed or added.
        QTest::newRow("empty catalogue after") << body({a}) << body({}) << QStringList();
        QTest::newRow("empty catalogue before") << body({}) << body({a}) << QStringList();
    }

    void kinds() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, expected);
        QCOMPARE(described(changes::diff(snapshot(before), snapshot(after))), expected);
    }

    void changesNameTheModel() {
        // The renamed p/a keeps only a prompt price, so it yields two price changes (input up,
        // output gone). Those come first, then the removal of p/b, giving three.
        const QList<Change> list =
            changes::diff(snapshot(body({entry("a", plain), entry("b", plain)})),
                          snapshot(body({R"({"id":"p/a","name":"P: A renamed","pricing":)" +
                                         QByteArray(R"({"prompt":"0.000003"})") + "}"})));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).name, QStringLiteral("P: A renamed")); // the newer name
        QCOMPARE(list.at(2).kind, changes::Kind::Removed);
        QCOMPARE(list.at(2).name, QStringLiteral("P: b")); // the name it had
    }

    // The top-level prices of a model priced by the time of day are those of the window open
    // at the fetch; only the windows themselves say what the model costs.
    void timeWindows_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QDateTime>("beforeFetch");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QDateTime>("afterFetch");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("whole day in windows, off-peak then peak")
            << entries::deepseekOffPeak << utcTime("2026-08-19T12:00:00Z") << entries::deepseekPeak
            << utcTime("2026-08-20T02:00:00Z") << QStringList();
        QTest::newRow("whole day in windows, fetch times unknown")
            << entries::deepseekPeak << QDateTime() << entries::deepseekOffPeak << QDateTime()
            << QStringList();

        // A window from 01:00 to 04:00 UTC for input tokens.
        const auto partial = [](const char* prompt, const char* window) {
            return QByteArray(R"({"prompt":"PROMPT","completion":"0.000002","overrides":[)"
                              R"({"utc_start":100,"utc_end":400,"prompt":"WINDOW"}]})")
                .replace("PROMPT", prompt)
                .replace("WINDOW", window);
        };
        // Both fetches are at 12:00, outside the window, so the top-level prompt price is the
        // standing price and its change is reported.
        QTest::newRow("price outside the window changed")
            << partial("0.000001", "0.0000005") << utcTime("2026-08-19T12:00:00Z")
            << partial("0.0000008", "0.0000005") << utcTime("2026-08-20T12:00:00Z")
            << lines({"price a/b input 0.000001 -> 0.0000008"});
        // The first fetch at 02:00 falls inside the window, where the top-level price equals the
        // window price. The later top-level price is explained by the fetch time, so nothing is
        // reported.
        QTest::newRow("in the window, then outside")
            << partial("0.0000005", "0.0000005") << utcTime("2026-08-19T02:00:00Z")
            << partial("0.000001", "0.0000005") << utcTime("2026-08-20T12:00:00Z") << QStringList();
        // With no fetch times, a differing top-level price cannot be told apart from a window
        // being open, so nothing is reported.
        QTest::newRow("in the window or not, fetch times unknown")
            << partial("0.0000005", "0.0000005") << QDateTime() << partial("0.000001", "0.0000005")
            << QDateTime() << QStringList();
        // The window's own price moved, which is reported as time_windows. The top-level
        // difference is not reported separately.
        QTest::newRow("window price changed")
            << partial("0.0000005", "0.0000005") << utcTime("2026-08-19T02:00:00Z")
            << partial("0.000001", "0.0000004") << utcTime("2026-08-20T12:00:00Z")
            << lines({"time_windows a/b 0100-0400 UTC: input 0.0000005 -> "
                      "0100-0400 UTC: input 0.0000004"});
        // The window covers only input, so a completion change is still a plain price change.
        QTest::newRow("output is no window price")
            << partial("0.0000005", "0.0000005") << utcTime("2026-08-19T02:00:00Z")
            << QByteArray(partial("0.000001", "0.0000005")).replace("0.000002", "0.000003")
            << utcTime("2026-08-20T12:00:00Z") << lines({"price a/b output 0.000002 -> 0.000003"});
    }

    void timeWindows() {
        QFETCH(QByteArray, before);
        QFETCH(QDateTime, beforeFetch);
        QFETCH(QByteArray, after);
        QFETCH(QDateTime, afterFetch);
        QFETCH(QStringList, expected);
        QCOMPARE(described(changes::diff(snapshot(entries::document(before), beforeFetch),
                                         snapshot(entries::document(after), afterFetch))),
                 expected);
    }

    // diff compares only the two snapshots it is given and keeps no memory, so going from first to
    // back directly shows no change.
    void removedAndAddedAgain() {
        const CatalogueSnapshot first = snapshot(body({entry("a", plain), entry("b", plain)}));
        const CatalogueSnapshot gone = snapshot(body({entry("a", plain)}));
        const CatalogueSnapshot back = snapshot(body({entry("a", plain), entry("b", plain)}));
        QCOMPARE(described(changes::diff(first, gone)), lines({"removed p/b"}));
        QCOMPARE(described(changes::diff(gone, back)), lines({"added p/b"}));
        QCOMPARE(described(changes::diff(first, back)), QStringList());
    }

    // The canonical form is the significant digits without trailing zeros, then "e" and the
    // exponent: 1500 becomes 15e2 and 0.00000045 becomes 45e-8. Zero is "0" whatever its sign,
    // while negatives keep their "-".
    void canonicalDecimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: no number
        QTest::newRow("plain") << "0.00000045"
                               << "45e-8";
        QTest::newRow("trailing zeros") << "0.000000450"
                                        << "45e-8";
        QTest::newRow("exponent") << "4.5e-7"
                                  << "45e-8";
        QTest::newRow("capital exponent with sign") << "45E+0"
                                                    << "45e0";
        QTest::newRow("integer with zeros") << "1500"
                                            << "15e2";
        QTest::newRow("leading zeros") << "007.50"
                                       << "75e-1";
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("negative zero") << "-0.000"
                                       << "0";
        QTest::newRow("negative") << "-1"
                                  << "-1e0";
        QTest::newRow("point first") << ".5"
                                     << "5e-1";
        QTest::newRow("point last") << "5."
                                    << "5e0";
        // An empty expected value stands for "no number", because value_or(QString()) turns an
        // empty optional into "". This row therefore cannot tell an empty result apart from none.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("sign alone") << "-"
                                    << "";
        // A plus sign, surrounding blanks, an exponent without digits and words such as "nan" are
        // all rejected.
        QTest::newRow("plus sign") << "+1"
                                   << "";
        QTest::newRow("blank") << " 1"
                               << "";
        QTest::newRow("exponent without digits") << "1e"
                                                 << "";
        QTest::newRow("letters") << "free"
                                 << "";
        QTest::newRow("nan") << "nan"
                             << "";
    }

    void canonicalDecimal() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(changes::canonicalDecimal(text).value_or(QString()), expected);
    }

    // Two real catalogues nine months apart. The counts come from an independent diff of the
    // two files (prices as decimals, reasoning and per-unit prices of 0 as none); most price
    // changes are the tiers and cache prices the later catalogue added.
    void realCatalogues() {
        const QByteArray older = testenv::fixture(QStringLiteral("2025-11-11.json"));
        const QByteArray newer = testenv::fixture(QStringLiteral("2026-08-19.json"));
        const QList<Change> list = changes::diff(snapshot(older, utcTime("2025-11-11T12:00:00Z")),
                                                 snapshot(newer, utcTime("2026-08-19T12:00:00Z")));
        // Each change is keyed by its kind, plus the price key for price changes. Comparing whole
        // QMaps means a kind that appears but is not listed (became_variable, say) fails the test
        // just as a wrong count would.
        QMap<QString, int> counts;
        for (const Change& c : list)
            ++counts[changes::kindName(c.kind) +
                     (c.key ? QLatin1Char(' ') + changes::priceKeyName(*c.key) : QString())];
        QMap<QString, int> expected;
        const std::pair<const char*, int> expectedCounts[]{
            {"added", 388},
            {"removed", 153},
            {"free_variant_ended", 27},
            {"context", 31},
            {"expiration", 2},
            {"tiers", 11},
            {"price input", 61},
            {"price output", 62},
            {"price cache_read", 36},
            {"price cache_write", 10},
            {"price cache_write_1h", 6},
            {"price reasoning", 6},
            {"price request", 2},
            {"price image", 30},
            {"price web_search", 18},
        };
        for (const auto& [kind, count] : expectedCounts)
            expected.insert(QString::fromUtf8(kind), count);
        QCOMPARE(counts, expected);
        QVERIFY(
            described(list).contains(QStringLiteral("expiration z-ai/glm-4.5 none -> 2026-12-31")));
        QVERIFY(described(list).contains(
            QStringLiteral("free_variant_ended mistralai/mistral-nemo:free")));
        // Back the other way, every addition is a removal and the price changes mirror.
        const QList<Change> back = changes::diff(snapshot(newer, utcTime("2026-08-19T12:00:00Z")),
                                                 snapshot(older, utcTime("2025-11-11T12:00:00Z")));
        QCOMPARE(back.size(), list.size());
    }
};

PRICELARK_TEST_MAIN(TestCatalogueDiff)
#include "tst_cataloguediff.moc"
