/*
 * Checks the wire side of the keyed catalogue. It builds the providers route and the
 * key-information route from the catalogue's address, decodes a model's provider list and a key's
 * spending from JSON, and orders offers by price. Each decoder returns a result that converts to
 * bool and has ok(), value() and error(). Error text carries a dotted path such as
 * data.endpoints[1].pricing, and one bad endpoint fails the whole document. Most tests are
 * data-driven: each row pairs an input with the expected URL or error fragment, and an empty
 * expectation means success. Prices then go through cheapestFirst and offerToVariantMap, where an
 * unknown amount becomes a null map value.
 */
#include "catalogue/keyed/ApiRoutes.h"
#include "catalogue/keyed/KeyInfo.h"
#include "catalogue/keyed/ProviderOffers.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {

// One endpoint with every key the decoder reads; `change` is spliced in to replace or add
// keys ("\"quantization\": 8" makes the quantization a number).
QByteArray providerDocument(const QByteArray& change = {}) {
    QByteArray endpoint = R"({"provider_name": "P", "context_length": 1000,
        "pricing": {"prompt": "0.000001", "completion": "0.000002"}, "quantization": "fp8",
        "uptime_last_30m": 99.5, "uptime_last_1d": 98, "latency_last_30m": {"p50": 200},
        "throughput_last_30m": {"p50": 50})";
    // Without this guard an empty change would leave a trailing ", " and the base document would
    // no longer be valid JSON.
    if (!change.isEmpty())
        endpoint += ", " + change;
    // The endpoint object is left open above so that the spliced keys land inside it; its closing
    // brace is added here along with the array's and the data object's.
    return R"({"data": {"id": "a/b", "endpoints": [)" + endpoint + "}]}}";
}

// Wraps the given key text in {"data": {...}}, the envelope the key decoder expects.
QByteArray keyDocument(const QByteArray& data) {
    return R"({"data": {)" + data + "}}";
}

} // namespace

class TestKeyedWire : public QObject {
    Q_OBJECT

private slots:
    void endpointsUrl_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("id");
        // An empty url in a row marks an id that endpointsUrl must refuse, giving an empty
        // optional.
        QTest::addColumn<QString>("url"); // empty: the id is refused
        const QString api = QStringLiteral("https://openrouter.ai/api/v1/models");
        const auto row = [&](const char* name, const QString& catalogue, const char* id,
                             const char* url) {
            QTest::newRow(name) << catalogue << QString::fromUtf8(id) << QString::fromUtf8(url);
        };
        row("a model", api, "anthropic/claude-sonnet-4",
            "https://openrouter.ai/api/v1/models/anthropic/claude-sonnet-4/endpoints");
        // The colon of a variant is percent-encoded (%3A) rather than left raw in the path.
        row("a variant", api, "openai/gpt-4o:extended",
            "https://openrouter.ai/api/v1/models/openai/gpt-4o%3Aextended/endpoints");
        // A final slash or a query and fragment on the catalogue address are removed before the
        // id's segments are appended, so these rows give the same URL as a bare catalogue.
        row("a final slash on the catalogue", api + QStringLiteral("/"), "a/b",
            "https://openrouter.ai/api/v1/models/a/b/endpoints");
        row("the catalogue's query is dropped", api + QStringLiteral("?x=1#top"), "a/b",
            "https://openrouter.ai/api/v1/models/a/b/endpoints");
        row("a test server", QStringLiteral("http://127.0.0.1:8080/api/v1/models"), "a/b",
            "http://127.0.0.1:8080/api/v1/models/a/b/endpoints");
        row("blanks, query and fragment characters", api, "a b/c?d#e",
            "https://openrouter.ai/api/v1/models/a%20b/c%3Fd%23e/endpoints");
        // The percent sign itself is encoded to %25, so "%2e%2e" stays literal text and can never
        // be read back as a ".." segment.
        row("percent signs", api, "a/%2e%2e",
            "https://openrouter.ai/api/v1/models/a/%252e%252e/endpoints");
        // A backslash is encoded to %5C, so it cannot act as a path separator that some servers
        // accept.
        row("a backslash", api, "a/..\\x",
            "https://openrouter.ai/api/v1/models/a/..%5Cx/endpoints");
        row("not ASCII", api, "a/é", "https://openrouter.ai/api/v1/models/a/%C3%A9/endpoints");
        // Only "." and ".." are refused as segments; "..." is an ordinary name and passes through
        // unchanged.
        row("three dots are a name", api, "a/...",
            "https://openrouter.ai/api/v1/models/a/.../endpoints");
        // From here on every id is refused: the id must split into exactly two non-empty halves,
        // and neither half may be "." or "..".
        row("a parent segment", api, "../key", "");
        row("a parent segment second", api, "a/..", "");
        row("a current segment", api, "./b", "");
        row("no slash", api, "gpt-4o", "");
        row("two slashes", api, "a/b/c", "");
        row("an empty half", api, "a/", "");
        row("a leading slash", api, "/b", "");
        row("empty", api, "", "");
    }

    // The route of a model's providers: one path segment per half of the id, so no id can
    // reach another route of the host.
    void endpointsUrl() {
        QFETCH(QString, catalogue);
        QFETCH(QString, id);
        QFETCH(QString, url);
        const std::optional<QUrl> built = ::endpointsUrl(QUrl(catalogue), id);
        // A refused id must come back as an empty optional; an accepted one must match the
        // expected string exactly in its fully encoded form.
        QCOMPARE(built.has_value(), !url.isEmpty());
        if (built)
            QCOMPARE(built->toString(QUrl::FullyEncoded), url);
    }

    void keyInfoUrl_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("url");
        // The key route is a sibling of the catalogue's last path segment: ".../models" becomes
        // ".../key", whatever comes before it.
        QTest::newRow("the default catalogue")
            << QStringLiteral("https://openrouter.ai/api/v1/models")
            << QStringLiteral("https://openrouter.ai/api/v1/key");
        QTest::newRow("a final slash") << QStringLiteral("https://openrouter.ai/api/v1/models/")
                                       << QStringLiteral("https://openrouter.ai/api/v1/key");
        // A prefix path such as /or/ is kept, while the query and fragment are dropped.
        QTest::newRow("a mirror") << QStringLiteral(
                                         "https://mirror.example.org/or/api/v1/models?x#y")
                                  << QStringLiteral("https://mirror.example.org/or/api/v1/key");
        QTest::newRow("a test server") << QStringLiteral("http://127.0.0.1:9/models")
                                       << QStringLiteral("http://127.0.0.1:9/key");
        // With no path at all, the result is "/key" at the root of the host.
        QTest::newRow("no path") << QStringLiteral("http://127.0.0.1:9")
                                 << QStringLiteral("http://127.0.0.1:9/key");
    }

    void keyInfoUrl() {
        QFETCH(QString, catalogue);
        QFETCH(QString, url);
        QCOMPARE(::keyInfoUrl(QUrl(catalogue)).toString(QUrl::FullyEncoded), url);
    }

    // A real-shaped answer: every endpoint read, unknown keys passed over, nulls and missing
    // keys absent, prices converted like the catalogue's.
    void providerFixture() {
        const auto decoded =
            decodeProviderOffers(testenv::fixture(QStringLiteral("endpoints-llama.json")));
        // On failure the decoder's error text is printed, so a change in the fixture shows what no
        // longer parses.
        QVERIFY2(decoded, qPrintable(decoded.error()));
        const QList<ProviderOffer>& offers = decoded.value();
        QCOMPARE(offers.size(), 5);
        const ProviderOffer& deepInfra = offers[0];
        QCOMPARE(deepInfra.provider, QStringLiteral("DeepInfra"));
        // The prices are compared after the decoder's conversion from the per-token strings in the
        // fixture, not as the raw strings.
        QCOMPARE(deepInfra.inputPrice, 0.23);
        QCOMPARE(deepInfra.outputPrice, 0.4);
        QCOMPARE(deepInfra.context, std::optional<qint64>(131072));
        QCOMPARE(deepInfra.quantization, std::optional<QString>(QStringLiteral("fp8")));
        QCOMPARE(deepInfra.uptime30m, std::optional<double>(99.8));
        QCOMPARE(deepInfra.uptime1d, std::optional<double>(99.52));
        QCOMPARE(deepInfra.latencyMs, std::optional<double>(420.5));
        QCOMPARE(deepInfra.throughput, std::optional<double>(38.2));
        // The endpoints at index 2, 3 and 4 hold null or missing optional keys; each becomes an
        // empty optional rather than zero or an empty string.
        QVERIFY(!offers[2].latencyMs && !offers[2].throughput); // null
        QVERIFY(!offers[3].quantization);                       // null
        QVERIFY(!offers[4].uptime30m && !offers[4].latencyMs);  // null and missing

        // The order differs from the document's, where DeepInfra comes first, so the sort really
        // moves entries.
        QStringList order;
        for (const ProviderOffer& offer : ::cheapestFirst(offers))
            order.append(offer.provider);
        QCOMPARE(order, QStringList({QStringLiteral("Lambda"), QStringLiteral("Novita"),
                                     QStringLiteral("DeepInfra"), QStringLiteral("Groq"),
                                     QStringLiteral("Together")}));
    }

    void providerDocuments_data() {
        QTest::addColumn<QByteArray>("json");
        // An empty error means the document decodes; otherwise the error must contain this
        // fragment.
        QTest::addColumn<QString>("error"); // empty: decodes
        QTest::newRow("complete") << providerDocument() << QString();
        QTest::newRow("unknown keys") << providerDocument(R"("future": {"x": [1]})") << QString();
        // This document has no "id" key, so the decoder does not require one, and an empty
        // endpoint list decodes to no offers.
        QTest::newRow("no providers") << QByteArray(R"({"data": {"endpoints": []}})") << QString();
        QTest::newRow("nulls where allowed")
            << providerDocument(R"("context_length": null, "quantization": null,
                "uptime_last_30m": null, "uptime_last_1d": null, "latency_last_30m": null,
                "throughput_last_30m": null)")
            << QString();
        // Failures at the document level are reported before any path is walked.
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringLiteral("not valid JSON");
        QTest::newRow("an array") << QByteArray("[]") << QStringLiteral("not a JSON object");
        QTest::newRow("no data") << QByteArray(R"({"error": {"code": 404}})")
                                 << QStringLiteral("data: expected an object");
        QTest::newRow("no endpoints")
            << QByteArray(R"({"data": {}})") << QStringLiteral("data.endpoints: expected an array");
        QTest::newRow("an endpoint that is no object")
            << QByteArray(R"({"data": {"endpoints": [1]}})")
            << QStringLiteral("data.endpoints[0]: expected an object");
        QTest::newRow("no provider name") << providerDocument(R"("provider_name": null)")
                                          << QStringLiteral("data.endpoints[0].provider_name");
        QTest::newRow("no pricing") << providerDocument(R"("pricing": null)")
                                    << QStringLiteral("data.endpoints[0].pricing");
        // Prices must be JSON strings; a bare number is refused rather than accepted as an amount.
        QTest::newRow("a price as a number")
            << providerDocument(R"("pricing": {"prompt": 0.000001, "completion": "0"})")
            << QStringLiteral("data.endpoints[0].pricing.prompt: expected a string");
        QTest::newRow("no output price") << providerDocument(R"("pricing": {"prompt": "0"})")
                                         << QStringLiteral("data.endpoints[0].pricing.completion");
        // Some rows give only the tail of the path, since the check is "contains" and the prefix
        // is the same data.endpoints[0]. as above.
        QTest::newRow("a fractional context")
            << providerDocument(R"("context_length": 1.5)")
            << QStringLiteral("context_length: expected an integer");
        QTest::newRow("a numeric quantization")
            << providerDocument(R"("quantization": 8)")
            << QStringLiteral("quantization: expected a string");
        QTest::newRow("uptime as text") << providerDocument(R"("uptime_last_1d": "99")")
                                        << QStringLiteral("uptime_last_1d: expected a number");
        QTest::newRow("latency as a number")
            << providerDocument(R"("latency_last_30m": 200)")
            << QStringLiteral("latency_last_30m: expected an object");
        // An object without p50 fails, because the median is the value read from it; the other
        // percentiles are not read.
        QTest::newRow("latency without a median")
            << providerDocument(R"("latency_last_30m": {"p90": 200})")
            << QStringLiteral("data.endpoints[0].latency_last_30m.p50: expected a number");
        // The first endpoint, with only a name and a pricing, is complete on its own; the second
        // lacks a pricing, so the whole list fails at index 1 rather than decoding the first
        // alone.
        QTest::newRow("one bad endpoint of two")
            << QByteArray(R"({"data": {"endpoints": [{"provider_name": "A", "pricing":
                {"prompt": "0", "completion": "0"}}, {"provider_name": "B"}]}})")
            << QStringLiteral("data.endpoints[1].pricing");
    }

    // Strict at the keys that are read, all or nothing, with the path of what is wrong.
    void providerDocuments() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto decoded = decodeProviderOffers(json);
        QCOMPARE(decoded.ok(), error.isEmpty());
        // For rows that should decode, the expected fragment is empty and contains("") always
        // holds, so this check only bites on failing rows.
        QVERIFY2(decoded.error().contains(error), qPrintable(decoded.error()));
        if (!decoded)
            QVERIFY(decoded.error().startsWith(QLatin1String("The provider list is")));
    }

    void cheapestFirst_data() {
        QTest::addColumn<QList<double>>("inputs");
        QTest::addColumn<QList<double>>("outputs");
        // Each offer is named after its index, so the expected string lists the indexes in sorted
        // order.
        QTest::addColumn<QString>("order"); // the offers' places in the document
        // Blended price = 0.75 × input + 0.25 × output. Offer 0 is 0.75 + 2.5 = 3.25 and offer 1
        // is 1.5 + 0.5 = 2, so offer 1 goes first even though its input price is higher.
        QTest::newRow("by blended price, not by input")
            << QList<double>{1, 2} << QList<double>{10, 2} << QStringLiteral("1 0");
        // 0.75×3 + 0.25×15 = 6 and 0.75×1 + 0.25×21 = 6, so all four tie and a stable sort must
        // leave them in document order.
        QTest::newRow("equal prices keep the document's order")
            << QList<double>{3, 1, 3, 3} << QList<double>{15, 21, 15, 15}
            << QStringLiteral("0 1 2 3");
        // A blended price of 0 sorts before 0.5; free is an ordinary price, not a special case.
        QTest::newRow("free first")
            << QList<double>{0.5, 0} << QList<double>{0.5, 0} << QStringLiteral("1 0");
    }

    // Three quarters input, one quarter output, as a model's blended price.
    void cheapestFirst() {
        QFETCH(QList<double>, inputs);
        QFETCH(QList<double>, outputs);
        QFETCH(QString, order);
        QList<ProviderOffer> offers;
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            // Only the name and both prices are set; every other field keeps its default, so only
            // price decides the order.
            ProviderOffer offer;
            offer.provider = QString::number(i);
            offer.inputPrice = inputs[i];
            offer.outputPrice = outputs[i];
            offers.append(offer);
        }
        QStringList sorted;
        for (const ProviderOffer& offer : ::cheapestFirst(offers))
            sorted.append(offer.provider);
        QCOMPARE(sorted.join(QLatin1Char(' ')), order);
    }

    void routerPricesVary_data() {
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QByteArray>("completion");
        QTest::addColumn<bool>("varies");
        // Whenever either half of the pricing is "-1", the offer is marked variable.
        QTest::newRow("both -1") << QByteArray("-1") << QByteArray("-1") << true;
        QTest::newRow("input -1") << QByteArray("-1") << QByteArray("0.000002") << true;
        QTest::newRow("output -1") << QByteArray("0") << QByteArray("-1") << true;
        QTest::newRow("free") << QByteArray("0") << QByteArray("0") << false;
    }

    // A router's "-1" is no price of its own: never a negative amount, never the cheapest;
    // its offer goes after every priced one, free ones included.
    void routerPricesVary() {
        QFETCH(QByteArray, prompt);
        QFETCH(QByteArray, completion);
        QFETCH(bool, varies);
        // The placeholders are swapped for the row's raw texts, so the router's pricing can hold
        // any string while the priced offer stays fixed.
        const QByteArray json = QByteArray(R"({"data": {"endpoints": [
                {"provider_name": "Priced", "pricing": {"prompt": "0.000003", "completion": "0.000015"}},
                {"provider_name": "Router", "pricing": {"prompt": "PROMPT", "completion": "COMPLETION"}}]}})")
                                    .replace("PROMPT", prompt)
                                    .replace("COMPLETION", completion);
        const auto decoded = decodeProviderOffers(json);
        QVERIFY2(decoded, qPrintable(decoded.error()));
        const ProviderOffer offer = decoded.value().at(1);
        QCOMPARE(offer.variablePrice, varies);
        // A "-1" price must not be stored as a negative amount, or it would sort before every real
        // price.
        QVERIFY(offer.inputPrice >= 0 && offer.outputPrice >= 0);
        const QList<ProviderOffer> sorted = ::cheapestFirst(decoded.value());
        // With a variable router, the priced offer leads even though the router's "-1" is
        // numerically lower; a free router (0 and 0) does lead.
        QCOMPARE(sorted.first().provider,
                 varies ? QStringLiteral("Priced") : QStringLiteral("Router"));
        const QVariantMap map = offerToVariantMap(offer);
        QCOMPARE(map.value(QStringLiteral("variablePrice")).toBool(), varies);
        // In the map for the views, a variable price shows as null for the input and blended
        // amounts, never as 0 or -1.
        QCOMPARE(map.value(QStringLiteral("inputPrice")).isNull(), varies);
        QCOMPARE(map.value(QStringLiteral("blendedPrice")).isNull(), varies);
    }

    // A price text that is no number ("", "N/A", letters) leaves the offer unpriced: no
    // amount, never free, and after every other offer, routers included.
    void unreadablePrices_data() {
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QByteArray>("completion");
        QTest::addColumn<bool>("unpriced");
        // An empty string, a single blank and "N/A" each count as unreadable; one unreadable half
        // is enough to leave the offer unpriced.
        QTest::newRow("empty prompt") << QByteArray("") << QByteArray("0.000002") << true;
        QTest::newRow("N/A completion") << QByteArray("0.000001") << QByteArray("N/A") << true;
        QTest::newRow("both N/A") << QByteArray("N/A") << QByteArray("N/A") << true;
        QTest::newRow("blank") << QByteArray(" ") << QByteArray("0") << true;
        QTest::newRow("free") << QByteArray("0") << QByteArray("0") << false;
        QTest::newRow("priced") << QByteArray("0.0000001") << QByteArray("0.0000002") << false;
    }

    void unreadablePrices() {
        QFETCH(QByteArray, prompt);
        QFETCH(QByteArray, completion);
        QFETCH(bool, unpriced);
        // The router comes first in the document, so the expected orders show that sorting, not
        // document order, puts it after the priced offer.
        const QByteArray json = QByteArray(R"({"data": {"endpoints": [
                {"provider_name": "Router", "pricing": {"prompt": "-1", "completion": "-1"}},
                {"provider_name": "Odd", "pricing": {"prompt": "PROMPT", "completion": "COMPLETION"}},
                {"provider_name": "Priced", "pricing": {"prompt": "0.000003", "completion": "0.000015"}}]}})")
                                    .replace("PROMPT", prompt)
                                    .replace("COMPLETION", completion);
        const auto decoded = decodeProviderOffers(json);
        QVERIFY2(decoded, qPrintable(decoded.error()));
        const ProviderOffer offer = decoded.value().at(1);
        QCOMPARE(offer.unpriced, unpriced);
        // An unreadable price makes the offer unpriced, not variable; the two flags stay separate.
        QVERIFY(!offer.variablePrice);
        QStringList order;
        for (const ProviderOffer& o : ::cheapestFirst(decoded.value()))
            order.append(o.provider);
        QCOMPARE(order.join(QLatin1Char(' ')),
                 QLatin1String(unpriced ? "Priced Router Odd" : "Odd Priced Router"));
        const QVariantMap map = offerToVariantMap(offer);
        QCOMPARE(map.value(QStringLiteral("unpriced")).toBool(), unpriced);
        QCOMPARE(map.value(QStringLiteral("inputPrice")).isNull(), unpriced);
        QCOMPARE(map.value(QStringLiteral("outputPrice")).isNull(), unpriced);
        QCOMPARE(map.value(QStringLiteral("blendedPrice")).isNull(), unpriced);
    }

    void keyFixture() {
        const auto decoded = decodeKeyInfo(testenv::fixture(QStringLiteral("key-info.json")));
        QVERIFY2(decoded, qPrintable(decoded.error()));
        // The values follow KeyInfo's member order in aggregate initialisation; the store test
        // reads the same fixture as 25.5 spent, a limit of 100, 74.5 left, and a monthly reset.
        const KeyInfo expected{25.5, 100, 74.5, QStringLiteral("monthly"), 1.25, 8.75, 25.5};
        QCOMPARE(decoded.value(), expected);
    }

    void keyDocuments_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: decodes
        // Keys the decoder does not read (label, is_free_tier, rate_limit) are passed over, and a
        // null limit is accepted as "no limit".
        QTest::newRow("no limit, older shape")
            << keyDocument(R"("label": "sk-or-v1-1...0", "limit": null, "usage": 0.1,
                "is_free_tier": false, "rate_limit": {"requests": 50, "interval": "10s"})")
            << QString();
        // Remaining, reset and the three period usages may each be null.
        QTest::newRow("nulls where allowed")
            << keyDocument(R"("limit": 5, "usage": 0, "limit_remaining": null,
                "limit_reset": null, "usage_daily": null, "usage_weekly": null,
                "usage_monthly": null)")
            << QString();
        QTest::newRow("not JSON") << QByteArray("Unauthorized") << QStringLiteral("not valid JSON");
        QTest::newRow("an error object") << QByteArray(R"({"error": {"code": 401}})")
                                         << QStringLiteral("data: expected an object");
        // usage is required and must be a number; a numeric string such as "1" is refused.
        QTest::newRow("no usage") << keyDocument(R"("limit": null)")
                                  << QStringLiteral("data.usage: expected a number");
        QTest::newRow("usage as text") << keyDocument(R"("limit": null, "usage": "1")")
                                       << QStringLiteral("data.usage: expected a number");
        // Leaving out the limit key is an error, unlike an explicit null, so an older or broken
        // answer is never read as unlimited.
        QTest::newRow("no limit key") << keyDocument(R"("usage": 1)")
                                      << QStringLiteral("data.limit: expected a number or null");
        QTest::newRow("limit as text") << keyDocument(R"("usage": 1, "limit": "100")")
                                       << QStringLiteral("data.limit: expected a number or null");
        QTest::newRow("a numeric reset")
            << keyDocument(R"("usage": 1, "limit": 1, "limit_reset": 30)")
            << QStringLiteral("data.limit_reset: expected a string");
        QTest::newRow("monthly usage as text")
            << keyDocument(R"("usage": 1, "limit": 1, "usage_monthly": "1")")
            << QStringLiteral("data.usage_monthly: expected a number");
    }

    // A missing limit must not read as "no limit": only null says that.
    void keyDocuments() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto decoded = decodeKeyInfo(json);
        QCOMPARE(decoded.ok(), error.isEmpty());
        QVERIFY2(decoded.error().contains(error), qPrintable(decoded.error()));
    }
};

PRICELARK_TEST_MAIN(TestKeyedWire)
#include "tst_keyedwire.moc"
