/*
 * Checks RemoteConfig's encoding and decoding. It pins the built-in document's contents and the
 * key order of its encoding. It checks that the built-in config, and one whose id starts with
 * U+FEFF, survive encodeRemoteConfig followed by decodeRemoteConfig unchanged. Table rows start
 * from the config-valid.json fixture and change one key each, either by editing the QJsonObject or
 * by replacing text in its compact encoding. Rejected rows only require the error to start with a
 * fixed prefix, while reasonNamesThePlace pins one full message with its path.
 */
#include "config/RemoteConfig.h"
#include "support/TestEnv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A small valid document; rows below break one thing at a time.
QJsonObject validDocument() {
    // Parsed afresh on each call, so every row edits its own copy of the fixture.
    return QJsonDocument::fromJson(testenv::fixture(QStringLiteral("config-valid.json"))).object();
}

// Plain literals: moc trips over braces inside raw strings.
const QByteArray expectedStart = "{\"version\":1,\"curated_models\":[{\"id\":\"anthropic/";
// The tail of the built-in encoding, in order and compact: feature flags, default filter and sort,
// then the refresh interval.
const QByteArray expectedEnd = "\"feature_flags\":{\"showRecentlyAdded\":true,\"showBanner\":false,"
                               "\"enablePriceHistory\":false},\"default_filter\":\"top10\","
                               "\"default_sort\":\"score\",\"refresh_interval_minutes\":30}";

// Compact output has no spaces, which the text replacements below rely on: a pattern such as
// "usage_rank":3 must match byte for byte.
QByteArray bytes(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

class TestRemoteConfig : public QObject {
    Q_OBJECT
private slots:
    void builtInDocument() {
        const RemoteConfig& c = RemoteConfig::builtIn();
        QCOMPARE(c.version, 1);
        // The optional fields of the built-in document are all empty.
        QVERIFY(!c.updatedAt && !c.minAppVersion && !c.banner);
        QCOMPARE(c.featureFlags, (FeatureFlags{true, false, false}));
        QCOMPARE(c.defaultFilter, QStringLiteral("top10"));
        QCOMPARE(c.defaultSort, QStringLiteral("score"));
        QCOMPARE(c.refreshIntervalMinutes, 30);
        // The built-in list has 15 entries; only the first is compared in full and only the last
        // one's id and trend.
        QCOMPARE(c.curatedModels.size(), 15);
        QCOMPARE(c.curatedModels.first(),
                 (CuratedModel{QStringLiteral("anthropic/claude-opus-4.1"),
                               QStringLiteral("frontier"),
                               73,
                               78,
                               {QStringLiteral("reasoning"), QStringLiteral("coding"),
                                QStringLiteral("agentic"), QStringLiteral("vision")},
                               6,
                               -2}));
        QCOMPARE(c.curatedModels.last().id, QStringLiteral("qwen/qwen-2.5-72b-instruct"));
        QCOMPARE(c.curatedModels.last().usageTrend7d, 3);
        // Every built-in entry has both usage values set, unlike the fixture's second entry.
        for (const CuratedModel& m : c.curatedModels)
            QVERIFY2(m.usageRank && m.usageTrend7d, qPrintable(m.id));
    }

    void builtInSurvivesItsOwnEncoding() {
        const auto decoded = decodeRemoteConfig(encodeRemoteConfig(RemoteConfig::builtIn()));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value(), RemoteConfig::builtIn());
    }

    // Qt's reader would drop a U+FEFF at the start of a string written without an escape.
    void byteOrderMarkAtTheStartOfAStringSurvivesEncoding() {
        RemoteConfig config = RemoteConfig::builtIn();
        config.curatedModels.first().id.prepend(QChar(0xFEFF));
        const auto decoded = decodeRemoteConfig(encodeRemoteConfig(config));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value(), config);
    }

    // Only the start and end are pinned, so the curated list between them can change without
    // breaking this test.
    void encodingKeepsTheDocumentKeyOrder() {
        const QByteArray json = encodeRemoteConfig(RemoteConfig::builtIn());
        QVERIFY(json.startsWith(expectedStart));
        QVERIFY(json.endsWith(expectedEnd));
    }

    // The expected values are those of the config-valid.json fixture.
    void decodesEveryField() {
        const auto decoded = decodeRemoteConfig(bytes(validDocument()));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        const RemoteConfig& c = decoded.value();
        QCOMPARE(c.version, 2);
        QCOMPARE(c.updatedAt, QStringLiteral("2026-12-01"));
        QCOMPARE(c.minAppVersion, QStringLiteral("1.0"));
        QCOMPARE(c.featureFlags, (FeatureFlags{true, false, true}));
        QVERIFY(c.banner);
        QCOMPARE(c.banner->title, QStringLiteral("Hi"));
        QVERIFY(c.banner->dismissable);
        // Banner call-to-action fields not given in the fixture decode to empty optionals.
        QVERIFY(!c.banner->ctaUrl && !c.banner->ctaLabel);
        QCOMPARE(c.refreshIntervalMinutes, 15);
        QCOMPARE(c.curatedModels.size(), 2);
        QCOMPARE(c.curatedModels[0].usageTrend7d, -4);
        // The fixture's second curated entry decodes with neither usage value and no tags.
        QVERIFY(!c.curatedModels[1].usageRank && !c.curatedModels[1].usageTrend7d);
        QVERIFY(c.curatedModels[1].tags.isEmpty());
    }

    void accepted_data() {
        QTest::addColumn<QByteArray>("json");
        auto doc = validDocument();
        doc.remove(QStringLiteral("banner"));
        QTest::newRow("no banner") << bytes(doc);
        // doc keeps each change, so this row has a null banner where the one before had none.
        doc[QStringLiteral("banner")] = QJsonValue::Null;
        QTest::newRow("banner null") << bytes(doc);
        // doc still holds the null banner, so this row checks an empty list together with it.
        doc[QStringLiteral("curated_models")] = QJsonArray();
        QTest::newRow("empty curated list") << bytes(doc);
        // Reset so the next row differs from the fixture only in its optional texts: updated_at
        // null and min_app_version absent.
        doc = validDocument();
        doc[QStringLiteral("updated_at")] = QJsonValue::Null;
        doc.remove(QStringLiteral("min_app_version"));
        QTest::newRow("optional texts absent") << bytes(doc);
        // 15.0 has no fraction, so it is taken as the integer 15; 7.5 in rejected_data is refused.
        QTest::newRow("integral float")
            << bytes(validDocument())
                   .replace("\"refresh_interval_minutes\":15", "\"refresh_interval_minutes\":15.0");
    }

    void accepted() {
        QFETCH(QByteArray, json);
        const auto decoded = decodeRemoteConfig(json);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
    }

    void rejected_data() {
        QTest::addColumn<QByteArray>("json");
        // Both helpers start from a fresh fixture, so each row breaks exactly one top-level key.
        const auto without = [](const QString& key) {
            auto doc = validDocument();
            doc.remove(key);
            return bytes(doc);
        };
        const auto with = [](const QString& key, const QJsonValue& value) {
            auto doc = validDocument();
            doc[key] = value;
            return bytes(doc);
        };
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1,");
        QTest::newRow("array root") << QByteArray("[]");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("no feature_flags") << without(QStringLiteral("feature_flags"));
        // All three flags are required; this object leaves out enablePriceHistory.
        QTest::newRow("flag missing")
            << with(QStringLiteral("feature_flags"),
                    QJsonObject{{QStringLiteral("showBanner"), true},
                                {QStringLiteral("showRecentlyAdded"), true}});
        // The number 1 does not count as true: every flag must be a JSON boolean.
        QTest::newRow("flag not bool")
            << with(QStringLiteral("feature_flags"),
                    QJsonObject{{QStringLiteral("showBanner"), 1},
                                {QStringLiteral("showRecentlyAdded"), true},
                                {QStringLiteral("enablePriceHistory"), true}});
        QTest::newRow("banner without dismissable") << with(
            QStringLiteral("banner"), QJsonObject{{QStringLiteral("title"), QStringLiteral("t")},
                                                  {QStringLiteral("body"), QStringLiteral("b")}});
        QTest::newRow("banner not an object")
            << with(QStringLiteral("banner"), QStringLiteral("hi"));
        QTest::newRow("version as text") << with(QStringLiteral("version"), QStringLiteral("1"));
        QTest::newRow("fractional interval")
            << with(QStringLiteral("refresh_interval_minutes"), 7.5);
        // 1e300 has no fraction, so this row is refused only because it does not fit a 64-bit
        // integer.
        QTest::newRow("interval beyond 64 bits")
            << with(QStringLiteral("refresh_interval_minutes"), 1e300);
        QTest::newRow("no curated_models") << without(QStringLiteral("curated_models"));
        QTest::newRow("no default_sort") << without(QStringLiteral("default_sort"));
        QTest::newRow("updated_at not text") << with(QStringLiteral("updated_at"), 5);

        // Replaces every match in the compact text; each pattern is written exactly enough to hit
        // the intended pair in the curated entries.
        const auto curated = [](const char* replace, const char* by) {
            return bytes(validDocument()).replace(replace, by);
        };
        QTest::newRow("curated entry without id") << curated("\"id\":\"a/b\",", "");
        QTest::newRow("tag not text")
            << curated("\"tags\":[\"coding\"]", "\"tags\":[\"coding\",1]");
        // Removes the empty tags list, so an entry without tags fails rather than decoding to an
        // empty list.
        QTest::newRow("tags missing") << curated(",\"tags\":[]", "");
        QTest::newRow("rank as text") << curated("\"usage_rank\":3", "\"usage_rank\":\"3\"");
        QTest::newRow("score fractional") << curated("\"score\":50", "\"score\":50.5");
        // Inserting 1 before the first entry puts a non-object element into the list.
        QTest::newRow("curated entry not object")
            << bytes(validDocument()).replace("\"curated_models\":[", "\"curated_models\":[1,");
    }

    // Decoding is all or nothing, and the reason names the offending place.
    void rejected() {
        QFETCH(QByteArray, json);
        const auto decoded = decodeRemoteConfig(json);
        QVERIFY(!decoded.ok());
        // The prefix is shared by every failure reason, whichever check failed.
        QVERIFY(decoded.error().startsWith(QLatin1String("The configuration ")));
    }

    // The path counts curated entries from zero and names the key, as in
    // curated_models[0].usage_rank.
    void reasonNamesThePlace() {
        const auto decoded = decodeRemoteConfig(
            bytes(validDocument()).replace("\"usage_rank\":3", "\"usage_rank\":\"3\""));
        QCOMPARE(decoded.error(), QStringLiteral("The configuration is invalid: "
                                                 "curated_models[0].usage_rank: expected an "
                                                 "integer or null."));
    }
};

PRICELARK_TEST_MAIN(TestRemoteConfig)
#include "tst_remoteconfig.moc"
