#include "catalogue/AIModel.h"
#include "catalogue/CatalogueWire.h"
#include "config/RemoteConfig.h"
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
        const auto decoded = decodeCatalogue(testenv::fixture(file));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value().size(), entries);
        for (const ORModel& m : decoded.value())
            QVERIFY(!m.id.isEmpty());
    }

    void optionalFields() {
        const auto decoded = decodeCatalogue(R"({"data":[
            {"id":"a/b","name":"A: B"},
            {"id":"c/d","name":"C","context_length":null,"created":1700000000,
             "description":null,"pricing":{"prompt":"0.000003"}},
            {"id":"e/f","name":"E","context_length":131072,"created":1700000000.5,
             "description":"text","pricing":null,"extra":{"nested":[1,2]}}
        ],"other":true})");
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        const auto& m = decoded.value();
        QVERIFY(!m[0].contextLength && !m[0].created && !m[0].description && !m[0].pricing);
        QVERIFY(!m[1].contextLength);
        QCOMPARE(m[1].created, 1700000000.0);
        QVERIFY(m[1].pricing && m[1].pricing->prompt && !m[1].pricing->completion);
        QCOMPARE(m[2].contextLength, 131072);
        QCOMPARE(m[2].created, 1700000000.5);
        QCOMPARE(m[2].description, QStringLiteral("text"));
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
    }

    void prices() {
        QFETCH(QVariant, text);
        QFETCH(double, perMillion);
        const std::optional<QString> input =
            text.isNull() ? std::nullopt : std::optional<QString>(text.toString());
        QCOMPARE(pricePerMillion(input), perMillion);
    }

    void makeModelFromCatalogueAndCuratedEntries() {
        ORModel raw;
        raw.id = QStringLiteral("anthropic/claude-opus-4.1");
        raw.name = QStringLiteral("Anthropic: Claude Opus 4.1");
        raw.contextLength = 200000;
        raw.created = 1754411591;
        raw.pricing = ORPricing{QStringLiteral("0.000003"), QStringLiteral("0.000015")};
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

    void jsonCarriesTheSixteenFields() {
        ORModel raw;
        raw.id = QStringLiteral("a/b");
        raw.name = QStringLiteral("A: B");
        const QJsonObject json = modelToJson(makeModel(raw, nullptr, true));
        QCOMPARE(json.size(), 16);
        QVERIFY(json.value(QStringLiteral("context")).isNull());
        QVERIFY(json.value(QStringLiteral("tier")).isNull());
        QCOMPARE(json.value(QStringLiteral("isNew")).toBool(), true);
        QCOMPARE(json.value(QStringLiteral("tags")).toArray().size(), 0);
    }
};

PRICELARK_TEST_MAIN(TestCatalogueWire)
#include "tst_cataloguewire.moc"
