#include "catalogue/models/AIModel.h"
#include "catalogue/wire/CatalogueWire.h"
#include "catalogue/wire/CatalogueWireFast.h"
#include "config/RemoteConfig.h"
#include "support/CatalogueEntries.h"
#include "support/TestEnv.h"

#include <QtTest>

class TestCatalogueWire : public QObject {
    Q_OBJECT
private slots:
    void realCatalogues_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("entries");
        QTest::newRow("2025-05-23") << "2025-05-23.json" << 321;
        QTest::newRow("2025-11-11") << "2025-11-11.json" << 341;
        QTest::newRow("2026-08-19") << "2026-08-19.json" << 549;
    }

    void realCatalogues() {
        QFETCH(QString, file);
        QFETCH(int, entries);
        const QByteArray body = testenv::fixture(file);
        const auto decoded = decodeCatalogue(body);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value().size(), entries);
        const auto fast = catalogue::detail::decodeCatalogueFast(body);
        const auto reference = decodeCatalogueWithQt(body);
        QVERIFY(fast && reference.ok());
        for (qsizetype i = 0; i < entries; ++i) {
            const ORModel& m = decoded.value().at(i);
            QVERIFY(!m.id.isEmpty());
            // Real catalogues are well formed: nothing of them is read as absent.
            QVERIFY(m.pricing && m.pricing->ignored.isEmpty());
            QCOMPARE(fast->at(i).pricing, reference.value().at(i).pricing);
            // What QML gets back from a model's map is the model.
            const AIModel model = makeModel(m, nullptr, false);
            AIModel back = model;
            back.variablePrice = back.otherCharges = false;
            back.extraPrices = {};
            back.tiers.clear();
            back.timeWindows.clear();
            priceDetailsFromMap(modelToVariantMap(model), back);
            QCOMPARE(back, model);
        }
    }

    void optionalFields() {
        const QByteArray body = R"({"data":[
            {"id":"a/b","name":"A: B"},
            {"id":"c/d","name":"C","context_length":null,"created":1700000000,
             "description":null,"pricing":{"prompt":"0.000003"}},
            {"id":"e/f","name":"E","context_length":131072,"created":1700000000.5,
             "description":"text","pricing":null,"extra":{"nested":[1,2]},
             "expiration_date":"2026-12-31"},
            {"id":"g/h","name":"G","expiration_date":20261231}
        ],"other":true})";
        const auto decoded = decodeCatalogue(body);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        const auto& m = decoded.value();
        QVERIFY(!m[0].contextLength && !m[0].created && !m[0].description && !m[0].pricing);
        QVERIFY(!m[1].contextLength);
        QCOMPARE(m[1].created, 1700000000.0);
        QVERIFY(m[1].pricing && m[1].pricing->prompt && !m[1].pricing->completion);
        QCOMPARE(m[2].contextLength, 131072);
        QCOMPARE(m[2].created, 1700000000.5);
        QCOMPARE(m[2].description, QStringLiteral("text"));
        // The leaving day is read leniently: a number there is no date, and no fault.
        QVERIFY(!m[0].expirationDate && !m[1].expirationDate && !m[3].expirationDate);
        QCOMPARE(m[2].expirationDate, QStringLiteral("2026-12-31"));
        QCOMPARE(makeModel(m[2], nullptr, false).expirationDate, QDate(2026, 12, 31));
        QVERIFY(!makeModel(m[0], nullptr, false).expirationDate);
        const auto viaQt = decodeCatalogueWithQt(body);
        QVERIFY(viaQt.ok());
        QCOMPARE(viaQt.value()[2].expirationDate, m[2].expirationDate);
        QVERIFY(!viaQt.value()[3].expirationDate);
    }

    void emptyData() {
        const auto decoded = decodeCatalogue(R"({"data":[]})");
        QVERIFY(decoded.ok());
        QVERIFY(decoded.value().isEmpty());
    }

    void duplicateIdsAreKept() {
        const auto decoded =
            decodeCatalogue(R"({"data":[{"id":"a/b","name":"one"},{"id":"a/b","name":"two"}]})");
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value().size(), 2);
    }

    void rejected_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no data") << QByteArray(R"({"error":{"message":"rate limited"}})");
        QTest::newRow("data not an array") << QByteArray(R"({"data":{}})");
        QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html></html>");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("truncated") << QByteArray(R"({"data":[{"id":"a/b","name":"x"})");
        QTest::newRow("array root") << QByteArray("[]");
        QTest::newRow("entry not an object") << QByteArray(R"({"data":[1]})");
        QTest::newRow("id missing") << QByteArray(R"({"data":[{"name":"x"}]})");
        QTest::newRow("id a number") << QByteArray(R"({"data":[{"id":5,"name":"x"}]})");
        QTest::newRow("name missing") << QByteArray(R"({"data":[{"id":"a/b"}]})");
        QTest::newRow("prompt a number")
            << QByteArray(R"({"data":[{"id":"a","name":"x","pricing":{"prompt":0.1}}]})");
        QTest::newRow("completion a bool")
            << QByteArray(R"({"data":[{"id":"a","name":"x","pricing":{"completion":true}}]})");
        QTest::newRow("fractional context")
            << QByteArray(R"({"data":[{"id":"a","name":"x","context_length":1.5}]})");
        QTest::newRow("context as text")
            << QByteArray(R"({"data":[{"id":"a","name":"x","context_length":"8k"}]})");
        QTest::newRow("created as text")
            << QByteArray(R"({"data":[{"id":"a","name":"x","created":"2025-01-01"}]})");
        QTest::newRow("description a number")
            << QByteArray(R"({"data":[{"id":"a","name":"x","description":3}]})");
        QTest::newRow("pricing an array")
            << QByteArray(R"({"data":[{"id":"a","name":"x","pricing":[]}]})");
        QTest::newRow("one bad entry among good ones")
            << QByteArray(R"({"data":[{"id":"a","name":"x"},{"id":"b","name":null}]})");
        QTest::newRow("prompt a number beside overrides")
            << entries::document(R"({"prompt":1e-6,"overrides":[{"min_prompt_tokens":1}]})");
        QTest::newRow("completion an object beside extras")
            << entries::document(R"({"completion":{},"input_cache_read":"0.0000001"})");
    }

    // One bad entry rejects the whole document; the reason names the place.
    void rejected() {
        QFETCH(QByteArray, json);
        const auto decoded = decodeCatalogue(json);
        QVERIFY(!decoded.ok());
        QVERIFY(decoded.error().startsWith(QLatin1String("The catalogue ")));
    }

    void reasonNamesThePlace() {
        const auto decoded = decodeCatalogue(
            R"({"data":[{"id":"a","name":"x"},{"id":"b","name":"y","pricing":{"prompt":1}}]})");
        QCOMPARE(decoded.error(), QStringLiteral("The catalogue is invalid: "
                                                 "data[1].pricing.prompt: expected a string or "
                                                 "null."));
    }

    void prices_data() {
        QTest::addColumn<QVariant>("text"); // null for absent
        QTest::addColumn<double>("perMillion");
        QTest::newRow("absent") << QVariant() << 0.0;
        QTest::newRow("0.000003") << QVariant(QStringLiteral("0.000003")) << 3.0;
        QTest::newRow("0.000015") << QVariant(QStringLiteral("0.000015")) << 15.0;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 0.0;
        QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << -1'000'000.0;
        QTest::newRow("exponent") << QVariant(QStringLiteral("3e-6")) << 3.0;
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << 0.0;
        QTest::newRow("trailing text") << QVariant(QStringLiteral("0.5x")) << 0.0;
        QTest::newRow("leading blank") << QVariant(QStringLiteral(" 0.5")) << 0.0;
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << 0.0;
        QTest::newRow("nan") << QVariant(QStringLiteral("nan")) << 0.0;
        QTest::newRow("inf") << QVariant(QStringLiteral("inf")) << 0.0;
        QTest::newRow("-infinity") << QVariant(QStringLiteral("-infinity")) << 0.0;
        QTest::newRow("overflow") << QVariant(QStringLiteral("1e400")) << 0.0;
        QTest::newRow("overflow once scaled") << QVariant(QStringLiteral("1e303")) << 0.0;
        QTest::newRow("underflow") << QVariant(QStringLiteral("1e-400")) << 0.0;
        // The decimal point moves; no binary fraction is multiplied.
        QTest::newRow("0.00000045") << QVariant(QStringLiteral("0.00000045")) << 0.45;
        QTest::newRow("0.0000024375") << QVariant(QStringLiteral("0.0000024375")) << 2.4375;
        QTest::newRow("0.00000838323353293413")
            << QVariant(QStringLiteral("0.00000838323353293413")) << 8.38323353293413;
        QTest::newRow("exponent and point") << QVariant(QStringLiteral("4.5E-7")) << 0.45;
        QTest::newRow("positive exponent") << QVariant(QStringLiteral("0.00045e-3")) << 0.45;
        QTest::newRow("no digits after the point") << QVariant(QStringLiteral("3.")) << 3e6;
        QTest::newRow("minus zero") << QVariant(QStringLiteral("-0")) << 0.0;
        QTest::newRow("plus sign") << QVariant(QStringLiteral("+0.000001")) << 0.0;
        QTest::newRow("only a point") << QVariant(QStringLiteral(".")) << 0.0;
        QTest::newRow("exponent without digits") << QVariant(QStringLiteral("1e")) << 0.0;
        QTest::newRow("huge exponent") << QVariant(QStringLiteral("1e99999999999999999999")) << 0.0;
        QTest::newRow("zero, huge exponent") << QVariant(QStringLiteral("0e999999999")) << 0.0;
        QTest::newRow("other digits") << QVariant(QStringLiteral("٣")) << 0.0;
    }

    // Exact: the double nearest the decimal value, bit for bit (QCOMPARE would allow a
    // rounding error).
    void prices() {
        QFETCH(QVariant, text);
        QFETCH(double, perMillion);
        const std::optional<QString> input =
            text.isNull() ? std::nullopt : std::optional<QString>(text.toString());
        const double actual = pricePerMillion(input);
        QVERIFY2(actual == perMillion && std::signbit(actual) == std::signbit(perMillion),
                 qPrintable(QString::number(actual, 'g', 17)));
    }

    // Real entries, from decoding to what --print --json writes.
    void realEntries_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("expected"); // keys of modelToJson
        QTest::addColumn<bool>("free");
        QTest::addColumn<double>("basisBlended");

        const QString recent = QStringLiteral("2026-08-19.json");
        const QString older = QStringLiteral("2025-05-23.json");
        QTest::newRow("cache prices, 1 h write, per search")
            << recent << "anthropic/claude-opus-4.1"
            << QByteArray(R"({"inputPrice":15,"outputPrice":75,"variablePrice":false,
                "otherCharges":false,"extraPrices":{"cacheRead":1.5,"cacheWrite":18.75,
                "cacheWrite1h":30,"reasoning":null,"request":null,"image":null,"webSearch":0.01},
                "tiers":[],"timeWindows":[]})")
            << false << 30.0;
        QTest::newRow("a long-context tier")
            << recent << "anthropic/claude-sonnet-4.5"
            << QByteArray(R"({"inputPrice":3,"outputPrice":15,"tiers":[{"minPromptTokens":200000,
                "inputPrice":6,"outputPrice":22.5,"cacheRead":0.6,"cacheWrite":7.5,"cacheWrite1h":12}],"timeWindows":[]})")
            << false << 6.0;
        QTest::newRow("tier beside audio prices, reasoning, image")
            << recent << "google/gemini-2.5-pro"
            << QByteArray(R"({"inputPrice":1.25,"outputPrice":10,"otherCharges":true,
                "extraPrices":{"cacheRead":0.125,"cacheWrite":0.375,"cacheWrite1h":null,
                "reasoning":10,"request":null,"image":0.00000125,"webSearch":0.014},
                "tiers":[{"minPromptTokens":200000,"inputPrice":2.5,"outputPrice":15,
                "cacheRead":0.25,"cacheWrite":0.375,"cacheWrite1h":null}]})")
            << false << 3.4375;
        QTest::newRow("two tiers") << recent << "qwen/qwen3-max"
                                   << QByteArray(R"({"inputPrice":0.78,"outputPrice":3.9,"tiers":[
                {"minPromptTokens":32000,"inputPrice":1.56,"outputPrice":7.8,"cacheRead":0.312,"cacheWrite":1.95,"cacheWrite1h":null},
                {"minPromptTokens":128000,"inputPrice":1.95,"outputPrice":9.75,"cacheRead":0.39,"cacheWrite":2.4375,"cacheWrite1h":null}]})")
                                   << false << 1.56;
        QTest::newRow("time windows")
            << recent << "deepseek/deepseek-v4-pro"
            << QByteArray(R"({"inputPrice":0.66,"outputPrice":1.98,"tiers":[],"timeWindows":[
                {"utcStart":"1000","utcEnd":"0100","days":null,"minPromptTokens":null,"inputPrice":0.66,
                 "outputPrice":1.98,"cacheRead":0.022,"cacheWrite":null,"cacheWrite1h":null},
                {"utcStart":"0100","utcEnd":"0400","days":null,"minPromptTokens":null,"inputPrice":1.32,
                 "outputPrice":3.96,"cacheRead":0.044,"cacheWrite":null,"cacheWrite1h":null},
                {"utcStart":"0400","utcEnd":"0600","days":null,"minPromptTokens":null,"inputPrice":0.66,
                 "outputPrice":1.98,"cacheRead":0.022,"cacheWrite":null,"cacheWrite1h":null},
                {"utcStart":"0600","utcEnd":"1000","days":null,"minPromptTokens":null,"inputPrice":1.32,
                 "outputPrice":3.96,"cacheRead":0.044,"cacheWrite":null,"cacheWrite1h":null}]})")
            << false << 1.98;
        QTest::newRow("router: variable price")
            << recent << "openrouter/auto"
            << QByteArray(R"({"inputPrice":null,"outputPrice":null,"blendedPrice":null,
                "variablePrice":true,"tiers":[],"timeWindows":[]})")
            << false << 0.0;
        QTest::newRow("exact decimal")
            << recent << "qwen/qwen3.8-27b" << QByteArray(R"({"inputPrice":0.45,"outputPrice":3.2,
                "extraPrices":{"cacheRead":0.05,"cacheWrite":null,"cacheWrite1h":null,
                "reasoning":null,"request":null,"image":null,"webSearch":null}})")
            << false << 1.1375;
        QTest::newRow("image generator, output images only")
            << recent << "black-forest-labs/flux.2-pro"
            << QByteArray(R"({"inputPrice":0,"outputPrice":0,"otherCharges":true})") << false
            << 0.0;
        QTest::newRow("image generator, per image")
            << recent << "x-ai/grok-imagine-image-2.0"
            << QByteArray(R"({"inputPrice":0,"outputPrice":0,"extraPrices":{"cacheRead":null,
                "cacheWrite":null,"cacheWrite1h":null,"reasoning":null,"request":null,
                "image":0.01,"webSearch":null}})")
            << false << 0.0;
        QTest::newRow("free") << recent << "liquid/lfm-2.5-2.6b:free"
                              << QByteArray(R"({"inputPrice":0,"outputPrice":0,
                "variablePrice":false,"otherCharges":false,"extraPrices":{"cacheRead":null,
                "cacheWrite":null,"cacheWrite1h":null,"reasoning":null,"request":null,
                "image":null,"webSearch":null}})")
                              << true << 0.0;
        QTest::newRow("older catalogue: zero extras are known zeros")
            << older << "openai/gpt-4o-mini"
            << QByteArray(R"({"inputPrice":0.15,"outputPrice":0.6,"extraPrices":{
                "cacheRead":0.075,"cacheWrite":null,"cacheWrite1h":null,"reasoning":0,
                "request":0,"image":0.000217,"webSearch":0}})")
            << false << 0.2625;
        QTest::newRow("older catalogue: free with zero extras")
            << older << "mistralai/devstral-small:free"
            << QByteArray(R"({"blendedPrice":0,"extraPrices":{"cacheRead":null,
                "cacheWrite":null,"cacheWrite1h":null,"reasoning":0,"request":0,"image":0,
                "webSearch":0}})")
            << true << 0.0;
        QTest::newRow("older catalogue: router")
            << older << "openrouter/auto"
            << QByteArray(R"({"variablePrice":true,"blendedPrice":null})") << false << 0.0;
    }

    void realEntries() {
        QFETCH(QString, file);
        QFETCH(QString, id);
        QFETCH(QByteArray, expected);
        QFETCH(bool, free);
        QFETCH(double, basisBlended);
        const AIModel m = entries::model(entries::fromFixture(file, id));
        const QJsonObject json = modelToJson(m);
        const QJsonObject want = entries::json(expected).toObject();
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(json.value(it.key()) == *it,
                     qPrintable(it.key() + QStringLiteral(": ") +
                                QString::fromUtf8(QJsonDocument(json).toJson())));
        QCOMPARE(m.isFree(), free);
        QCOMPARE(m.basisBlendedPrice(), basisBlended);
    }

    // The pricing keys beyond prompt and completion are read leniently: a wrong shape is
    // absent and noted for the log, an override entry that cannot be applied is left out, and
    // the document is accepted. Both decoders give the same answer.
    void lenientPricing_data() {
        QTest::addColumn<QByteArray>("pricing");
        QTest::addColumn<QByteArray>("expected"); // keys of modelToJson
        QTest::addColumn<QStringList>("ignored");

        const auto at = [](const char* rest) {
            return QStringLiteral("data[0].pricing.") + QLatin1String(rest);
        };
        const QString leftOut = QStringLiteral("; entry left out");
        const QString noExtras = QStringLiteral(
            R"({"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null,"reasoning":null,)"
            R"("request":null,"image":null,"webSearch":null})");
        QTest::newRow("extras of the wrong type")
            << QByteArray(R"({"prompt":"0.000001","input_cache_read":1e-7,"web_search":true,
                "image":{"usd":1},"request":null})")
            << R"({"inputPrice":1,"extraPrices":)" + noExtras.toUtf8() + "}"
            << QStringList{at("image: expected a string or null"),
                           at("input_cache_read: expected a string or null"),
                           at("web_search: expected a string or null")};
        QTest::newRow("extra texts that are no price")
            << QByteArray(
                   R"({"input_cache_read":"abc","web_search":"nan","image":"-0.01","request":""})")
            << R"({"inputPrice":0,"extraPrices":)" + noExtras.toUtf8() + "}" << QStringList();
        QTest::newRow("overrides not a list")
            << QByteArray(R"({"overrides":{"min_prompt_tokens":1}})")
            << QByteArray(R"({"tiers":[],"timeWindows":[]})")
            << QStringList{at("overrides: expected an array")};
        QTest::newRow("override not an object")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000002",
                "overrides":[3,{"min_prompt_tokens":1000,"prompt":"0.000002"}]})")
            << QByteArray(R"({"tiers":[{"minPromptTokens":1000,"inputPrice":2,"outputPrice":2,
                "cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}]})")
            << QStringList{at("overrides[0]: expected an object")};
        QTest::newRow("unknown conditions")
            << QByteArray(R"({"overrides":[{"min_prompt_tokens":1000,"region":"eu"},
                {"min_prompt_tokens":2000,"batch":true},{"min_prompt_tokens":3000,"tier":{}}]})")
            << QByteArray(R"({"tiers":[]})")
            << QStringList{at("overrides[0].region: a condition this app does not know") + leftOut,
                           at("overrides[1].batch: a condition this app does not know") + leftOut,
                           at("overrides[2].tier: a condition this app does not know") + leftOut};
        QTest::newRow("prices not itemised are no conditions")
            << QByteArray(R"({"prompt":"0.000001","overrides":[{"min_prompt_tokens":200000,
                "prompt":"0.000004","audio":"0.000004","input_audio_cache":null}]})")
            << QByteArray(R"({"tiers":[{"minPromptTokens":200000,"inputPrice":4,"outputPrice":0,
                "cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}]})")
            << QStringList();
        QTest::newRow("conditions of the wrong shape")
            << QByteArray(R"({"overrides":[{"min_prompt_tokens":"200000"},
                {"min_prompt_tokens":-1},{"min_prompt_tokens":1.5},{"utc_start":2400,"utc_end":0},
                {"utc_start":1060,"utc_end":0},{"utc_start":"1000","utc_end":0},
                {"utc_start":0,"utc_end":2401},{"utc_start":0,"utc_end":100,"utc_days":[0]},
                {"utc_start":0,"utc_end":100,"utc_days":[]},
                {"utc_start":0,"utc_end":100,"utc_days":"mon"}]})")
            << QByteArray(R"({"tiers":[],"timeWindows":[]})")
            << QStringList{at("overrides[0].min_prompt_tokens: expected a whole number of tokens") +
                               leftOut,
                           at("overrides[1].min_prompt_tokens: expected a whole number of tokens") +
                               leftOut,
                           at("overrides[2].min_prompt_tokens: expected a whole number of tokens") +
                               leftOut,
                           at("overrides[3].utc_start: expected a time of day as HHMM") + leftOut,
                           at("overrides[4].utc_start: expected a time of day as HHMM") + leftOut,
                           at("overrides[5].utc_start: expected a time of day as HHMM") + leftOut,
                           at("overrides[6].utc_end: expected a time of day as HHMM") + leftOut,
                           at("overrides[7].utc_days: expected a list of weekdays") + leftOut,
                           at("overrides[8].utc_days: expected a list of weekdays") + leftOut,
                           at("overrides[9].utc_days: expected a list of weekdays") + leftOut};
        QTest::newRow("entries without a usable condition")
            << QByteArray(R"({"overrides":[{"prompt":"0.000002"},{"utc_start":1000},
                {"min_prompt_tokens":null}]})")
            << QByteArray(R"({"tiers":[],"timeWindows":[]})")
            << QStringList{at("overrides[0]: no condition") + leftOut,
                           at("overrides[1]: utc_start and utc_end come together") + leftOut,
                           at("overrides[2]: no condition") + leftOut};
        // Both conditions: a window for long prompts, over the tier prices at its threshold.
        QTest::newRow("a prompt size and a time together")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000004","overrides":[
                {"min_prompt_tokens":1000,"prompt":"0.000002","completion":"0.000008"},
                {"min_prompt_tokens":1000,"utc_start":2200,"utc_end":600,"prompt":"0.0000015"},
                {"min_prompt_tokens":500,"utc_days":["sun"],"completion":"0.000001"}]})")
            << QByteArray(R"({"tiers":[{"minPromptTokens":1000,"inputPrice":2,"outputPrice":8,
                "cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}],"timeWindows":[{"utcStart":"2200","utcEnd":"0600","days":null,
                "minPromptTokens":1000,"inputPrice":1.5,"outputPrice":8,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null},
                {"utcStart":"0000","utcEnd":"0000","days":["Sun"],"minPromptTokens":500,
                "inputPrice":1,"outputPrice":1,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}]})")
            << QStringList();
        QTest::newRow("days by name and number, end of day")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000002","overrides":[
                {"utc_start":2200,"utc_end":2400,"utc_days":["sat","Sunday",6],
                 "prompt":"0.0000005"}]})")
            << QByteArray(R"({"timeWindows":[{"utcStart":"2200","utcEnd":"2400",
                "days":["Sat","Sun"],"minPromptTokens":null,"inputPrice":0.5,"outputPrice":2,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}]})")
            << QStringList();
        QTest::newRow("days alone: all day")
            << QByteArray(R"({"prompt":"0.000001","overrides":[{"utc_days":[7,1],"prompt":"0"}]})")
            << QByteArray(R"({"timeWindows":[{"utcStart":"0000","utcEnd":"0000",
                "days":["Mon","Sun"],"minPromptTokens":null,"inputPrice":0,"outputPrice":0,"cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}]})")
            << QStringList();
        QTest::newRow("override prices that cannot be read inherit")
            << QByteArray(R"({"prompt":"0.000001","completion":"0.000002","overrides":[
                {"min_prompt_tokens":1000,"prompt":2e-6,"completion":"-1","input_cache_read":"x"}]})")
            << QByteArray(R"({"tiers":[{"minPromptTokens":1000,"inputPrice":1,"outputPrice":2,
                "cacheRead":null,"cacheWrite":null,"cacheWrite1h":null}]})")
            << QStringList{at("overrides[0].prompt: expected a string or null")};
        QTest::newRow("a variable price has no tiers")
            << QByteArray(R"({"prompt":"-1","completion":"0.000002","overrides":[
                {"min_prompt_tokens":1000,"prompt":"0.000002"},{"utc_start":0,"utc_end":100}]})")
            << QByteArray(R"({"variablePrice":true,"inputPrice":null,"tiers":[],
                "timeWindows":[]})")
            << QStringList();
    }

    void lenientPricing() {
        QFETCH(QByteArray, pricing);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, ignored);
        const QByteArray body = entries::document(pricing);
        const auto reference = decodeCatalogueWithQt(body);
        QVERIFY2(reference.ok(), qPrintable(reference.error()));
        const ORModel& raw = reference.value().first();
        QCOMPARE(raw.pricing->ignored, ignored);
        const auto fast = catalogue::detail::decodeCatalogueFast(body);
        QVERIFY(fast);
        QCOMPARE(fast->first().pricing, raw.pricing);

        const QJsonObject json = modelToJson(entries::model(raw));
        const QJsonObject want = entries::json(expected).toObject();
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(json.value(it.key()) == *it,
                     qPrintable(it.key() + QStringLiteral(": ") +
                                QString::fromUtf8(QJsonDocument(json).toJson())));
    }

    // Each value read as absent is one debug line of the catalogue category, whichever
    // decoder answered.
    void ignoredValuesAreLoggedOnce_data() {
        QTest::addColumn<QByteArray>("body");
        const QByteArray pricing =
            R"({"prompt":"0.000001","image":7,"overrides":[{"utc_start":1}]})";
        QTest::newRow("fast decoder") << entries::document(pricing);
        // A zero written as a fraction sends the whole document to QJsonDocument.
        QTest::newRow("QJsonDocument") << QByteArray(
            R"({"data":[{"id":"a/b","name":"A: B","created":0.0,"pricing":)" + pricing + "}]}");
    }

    void ignoredValuesAreLoggedOnce() {
        QFETCH(QByteArray, body);
        static QStringList logged;
        logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("pricelark.catalogue.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (type == QtDebugMsg && QByteArray(context.category) == "pricelark.catalogue")
                    logged.append(message);
            });
        const bool decoded = decodeCatalogue(body).ok();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(decoded);
        QCOMPARE(logged,
                 (QStringList{QStringLiteral("Ignored data[0].pricing.image: expected a string or "
                                             "null (a/b)"),
                              QStringLiteral("Ignored data[0].pricing.overrides[0]: utc_start and "
                                             "utc_end come together; entry left out (a/b)")}));
    }

    void makeModelFromCatalogueAndCuratedEntries() {
        ORModel raw;
        raw.id = QStringLiteral("anthropic/claude-opus-4.1");
        raw.name = QStringLiteral("Anthropic: Claude Opus 4.1");
        raw.contextLength = 200000;
        raw.created = 1754411591;
        raw.pricing.emplace();
        raw.pricing->prompt = QStringLiteral("0.000003");
        raw.pricing->completion = QStringLiteral("0.000015");
        CuratedModel meta{QStringLiteral("anthropic/claude-opus-4.1"),
                          QStringLiteral("frontier"),
                          73,
                          78,
                          {QStringLiteral("coding")},
                          std::nullopt,
                          -2};
        const AIModel m = makeModel(raw, &meta, false);
        QCOMPARE(m.provider, QStringLiteral("anthropic"));
        QCOMPARE(m.inputPrice, 3.0);
        QCOMPARE(m.outputPrice, 15.0);
        QCOMPARE(m.blendedPrice, 6.0);
        QCOMPARE(m.description, QString());
        QCOMPARE(m.tier, QStringLiteral("frontier"));
        QCOMPARE(m.score, 73);
        QVERIFY(!m.usageRank);
        QCOMPARE(m.usageTrend7d, -2);
        QVERIFY(!m.isNew);

        const AIModel fresh = makeModel(raw, nullptr, true);
        QVERIFY(fresh.isNew);
        QVERIFY(!fresh.tier && !fresh.score && !fresh.speed && fresh.tags.isEmpty());
        QVERIFY(fresh != m);
        QVERIFY(qHash(fresh) != qHash(m));
        QCOMPARE(makeModel(raw, nullptr, true), fresh);

        raw.pricing.reset();
        const AIModel unpriced = makeModel(raw, nullptr, false);
        QCOMPARE(unpriced.inputPrice + unpriced.outputPrice + unpriced.blendedPrice, 0.0);
    }

    void providerAndShortName_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("plain") << "anthropic/claude-opus-4.1"
                               << "anthropic"
                               << "anthropic/claude-opus-4.1";
        QTest::newRow("no slash") << "gpt"
                                  << "gpt"
                                  << "gpt";
        QTest::newRow("leading slash") << "/x/y"
                                       << "x"
                                       << "/x/y";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("provider name") << "Anthropic: Claude Opus 4.1"
                                       << "Anthropic: Claude Opus 4.1"
                                       << "Claude Opus 4.1";
        QTest::newRow("two colons") << "Meta: Llama 3.3 70B: Instruct"
                                    << "Meta: Llama 3.3 70B: Instruct"
                                    << "Llama 3.3 70B: Instruct";
        QTest::newRow("tabs and blanks") << "A:\t  B \t"
                                         << "A:\t  B \t"
                                         << "B";
        QTest::newRow("no colon keeps blanks") << "  Solo "
                                               << "  Solo "
                                               << "  Solo ";
        QTest::newRow("colon at end") << "A:"
                                      << "A:"
                                      << "";
    }

    void providerAndShortName() {
        QFETCH(QString, input);
        QFETCH(QString, provider);
        QFETCH(QString, shortName);
        QCOMPARE(providerOf(input), provider);
        QCOMPARE(::shortName(input), shortName);
    }

    void jsonCarriesEveryField() {
        ORModel raw;
        raw.id = QStringLiteral("a/b");
        raw.name = QStringLiteral("A: B");
        const QJsonObject json = modelToJson(makeModel(raw, nullptr, true));
        QCOMPARE(json.keys(),
                 QStringLiteral("blendedPrice context created description expirationDate "
                                "extraPrices id "
                                "inputPrice isNew name otherCharges outputPrice provider "
                                "score speed tags tier tiers timeWindows usageRank "
                                "usageTrend7d variablePrice")
                     .split(QLatin1Char(' ')));
        QVERIFY(json.value(QStringLiteral("context")).isNull());
        QVERIFY(json.value(QStringLiteral("tier")).isNull());
        QCOMPARE(json.value(QStringLiteral("isNew")).toBool(), true);
        QCOMPARE(json.value(QStringLiteral("tags")).toArray().size(), 0);
        // No pricing at all: zero prices, every extra price unknown.
        QCOMPARE(json.value(QStringLiteral("inputPrice")), QJsonValue(0));
        QCOMPARE(json.value(QStringLiteral("extraPrices")).toObject().size(), 7);
        for (const QJsonValue& extra : json.value(QStringLiteral("extraPrices")).toObject())
            QVERIFY(extra.isNull());
    }

    // Equality and the hash see every price field: each row's two pricings differ in one.
    void equalityCoversThePrices_data() {
        QTest::addColumn<QByteArray>("one");
        QTest::addColumn<QByteArray>("other");
        const QByteArray base = R"({"prompt":"0.000001","completion":"0.000002")";
        const auto with = [&](const char* more) { return base + "," + more + "}"; };
        QTest::newRow("variable price") << QByteArray(R"({"prompt":"-1","completion":"0"})")
                                        << QByteArray(R"({"prompt":"0","completion":"0"})");
        QTest::newRow("extra price") << base + "}" << with(R"("input_cache_write_1h":"0.000002")");
        QTest::newRow("per-unit price")
            << with(R"("request":"0.005")") << with(R"("request":"0.004")");
        QTest::newRow("other charges") << base + "}" << with(R"("audio_output":"0.00001")");
        QTest::newRow("tier threshold") << with(R"("overrides":[{"min_prompt_tokens":5}])")
                                        << with(R"("overrides":[{"min_prompt_tokens":6}])");
        QTest::newRow("tier cache price")
            << with(R"("overrides":[{"min_prompt_tokens":5}])")
            << with(R"("overrides":[{"min_prompt_tokens":5,"input_cache_read":"0"}])");
        QTest::newRow("window days")
            << with(R"("overrides":[{"utc_start":0,"utc_end":0,"utc_days":[2]}])")
            << with(R"("overrides":[{"utc_start":0,"utc_end":0,"utc_days":[3]}])");
        QTest::newRow("window end") << with(R"("overrides":[{"utc_start":0,"utc_end":0}])")
                                    << with(R"("overrides":[{"utc_start":0,"utc_end":100}])");
    }

    void equalityCoversThePrices() {
        QFETCH(QByteArray, one);
        QFETCH(QByteArray, other);
        const AIModel a = entries::model(entries::withPricing(one));
        const AIModel b = entries::model(entries::withPricing(other));
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
        const AIModel again = entries::model(entries::withPricing(one));
        QCOMPARE(again, a);
        QCOMPARE(qHash(again), qHash(a));
    }
};

PRICELARK_TEST_MAIN(TestCatalogueWire)
#include "tst_cataloguewire.moc"
