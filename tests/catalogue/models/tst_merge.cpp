/*
 * Tests how a decoded catalogue becomes the app's model lists. mergeCurated walks the curated list
 * in order, takes an exact id or else the first family match from fuzzyMatch, attaches the curated
 * facts, and lists each entry once. mergeListed adds the user's ids after the curated ones by
 * exact id only. catalogueModels keeps the first entry per id. findNewModels picks recent
 * non-variant entries, newest first, one per base, at most eight. topByScore orders by score,
 * keeping input order among equals. CatalogueBuilder supplies the JSON, naming each entry "P: "
 * plus its id unless given a name.
 */
#include "catalogue/models/CatalogueMerge.h"
#include "support/CatalogueBuilder.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace catalogue;

namespace {

// Seconds as a double, the type the builder takes for creation times; nowTime is the same moment.
const double now = 1'800'000'000;
const QDateTime nowTime = QDateTime::fromSecsSinceEpoch(qint64(now), Qt::UTC);

QList<ORModel> decode(const QByteArray& json) {
    auto decoded = decodeCatalogue(json);
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error()));
    // Moving out of the rvalue expected hands over the list without copying it.
    return std::move(decoded).value();
}

CuratedModel curated(const QString& id, qint64 score = 50) {
    // Every curated entry gets the tier "fast", so a test can see the curated facts carried onto
    // the matched model.
    return CuratedModel{id, QStringLiteral("fast"), score, 100, {}, std::nullopt, std::nullopt};
}

QStringList ids(const QList<AIModel>& models) {
    QStringList list;
    for (const AIModel& m : models)
        list.append(m.id);
    return list;
}

} // namespace

class TestMerge : public QObject {
    Q_OBJECT
private slots:
    void curatedOrderExactThenFamily() {
        const auto catalogue = decode(CatalogueBuilder()
                                          .add(QStringLiteral("openai/gpt-4o-mini"))
                                          .add(QStringLiteral("openai/gpt-5-chat"))
                                          .add(QStringLiteral("google/gemini-2.5-pro"))
                                          .add(QStringLiteral("x-ai/grok-4"))
                                          .json());
        const QList<CuratedModel> list = {
            curated(QStringLiteral("x-ai/grok-4")),
            curated(QStringLiteral("openai/gpt-5")), // family "gpt": first openai/ with gpt
            curated(QStringLiteral("google/gemini-2.5-pro")),
            curated(QStringLiteral("meta/llama-4")), // nothing: skipped
        };
        const QList<AIModel> models = mergeCurated(catalogue, list);
        // The family match takes the first same-provider entry carrying the family, here the
        // catalogue's first, not a closer later one.
        QCOMPARE(ids(models),
                 (QStringList{QStringLiteral("x-ai/grok-4"), QStringLiteral("openai/gpt-4o-mini"),
                              QStringLiteral("google/gemini-2.5-pro")}));
        // The curated data rides on the found entry.
        QCOMPARE(models[1].tier, QStringLiteral("fast"));
        // Curated merging does not mark a model new.
        QVERIFY(!models[1].isNew);
    }

    void fuzzyMatch_data() {
        QTest::addColumn<QString>("curatedId");
        QTest::addColumn<int>("index"); // -1: none
        // Index 1 wins over the exact entry at 2, so fuzzyMatch takes the first same-provider
        // entry with the family, with no exact-match check.
        QTest::newRow("family before hyphen") << "openai/gpt-5" << 1;
        QTest::newRow("no hyphen") << "anthropic/claude" << 3;
        QTest::newRow("case-sensitive") << "openai/GPT-5" << -1;
        QTest::newRow("no slash") << "gpt-5" << -1;
        QTest::newRow("three pieces") << "openai/gpt/5" << -1;
        // Splitting drops the empty pieces, leaving the same two pieces as the first row.
        QTest::newRow("empty pieces dropped") << "/openai//gpt-5" << 1;
        // "open" is not "openai", and "openaix" at index 0 shows a longer provider fails too.
        QTest::newRow("provider must be whole") << "open/gpt-5" << -1;
    }

    void fuzzyMatch() {
        QFETCH(QString, curatedId);
        QFETCH(int, index);
        // The expected index counts into this list: 0 has the wrong provider, 1 carries the family
        // inside its model part, and 2 is an exact id.
        const auto catalogue = decode(CatalogueBuilder()
                                          .add(QStringLiteral("openaix/gpt-1"))
                                          .add(QStringLiteral("openai/o1-gpt"))
                                          .add(QStringLiteral("openai/gpt-5"))
                                          .add(QStringLiteral("anthropic/claude-3"))
                                          .json());
        const auto found = catalogue::fuzzyMatch(curatedId, catalogue);
        QCOMPARE(found ? int(*found) : -1, index);
    }

    // Several curated ids can family-match one entry; it is listed once, for the first.
    void duplicateMatchesAreListedOnce() {
        const auto catalogue =
            decode(CatalogueBuilder()
                       .add(QStringLiteral("openai/gpt-4o"))
                       .add(QStringLiteral("openai/gpt-4o"), QStringLiteral("dup"))
                       .json());
        // All three curated ids resolve to the first entry: two by family, one by exact id.
        const QList<AIModel> models =
            mergeCurated(catalogue, {curated(QStringLiteral("openai/gpt-5"), 75),
                                     curated(QStringLiteral("openai/gpt-5-mini"), 64),
                                     curated(QStringLiteral("openai/gpt-4o"), 50)});
        QCOMPARE(ids(models), QStringList{QStringLiteral("openai/gpt-4o")});
        // The score comes from the first curated id to reach the entry (75), not the exact one.
        QCOMPARE(models[0].score, 75);
        QCOMPARE(models[0].name, QStringLiteral("P: openai/gpt-4o")); // first duplicate wins
    }

    // The user's ids follow the curated ones in the order added, found by exact id only and
    // without curated facts; an id curated too, repeated or gone from the catalogue is listed
    // no more than once.
    void userListAfterCurated_data() {
        QTest::addColumn<QStringList>("userIds");
        QTest::addColumn<QStringList>("expected");
        const QString grok = QStringLiteral("x-ai/grok-4");
        const QString mini = QStringLiteral("openai/gpt-4o-mini");
        const QString gemini = QStringLiteral("google/gemini-2.5-pro");
        const QString qwen = QStringLiteral("qwen/qwen3");
        QTest::newRow("none") << QStringList() << QStringList{grok};
        QTest::newRow("in the order added")
            << QStringList{qwen, gemini} << QStringList{grok, qwen, gemini};
        QTest::newRow("curated later: listed once, as curated")
            << QStringList{grok, qwen} << QStringList{grok, qwen};
        QTest::newRow("gone from the catalogue")
            << QStringList{QStringLiteral("gone/model"), mini} << QStringList{grok, mini};
        // In the curated merge this id would family-match an entry, but user ids use exact ids
        // only.
        QTest::newRow("no family match for a user id")
            << QStringList{QStringLiteral("google/gemini-3")} << QStringList{grok};
        QTest::newRow("repeated") << QStringList{mini, mini} << QStringList{grok, mini};
    }

    void userListAfterCurated() {
        QFETCH(QStringList, userIds);
        QFETCH(QStringList, expected);
        const auto all = catalogueModels(decode(CatalogueBuilder()
                                                    .add(QStringLiteral("openai/gpt-4o-mini"))
                                                    .add(QStringLiteral("google/gemini-2.5-pro"))
                                                    .add(QStringLiteral("x-ai/grok-4"))
                                                    .add(QStringLiteral("qwen/qwen3"))
                                                    .json()));
        // Only one curated model, scored 70, so the first result carries the curated facts.
        const QList<AIModel> models =
            mergeListed(all, {curated(QStringLiteral("x-ai/grok-4"), 70)}, userIds);
        QCOMPARE(ids(models), expected);
        QCOMPARE(models.first().score, 70);
        QCOMPARE(models.first().tier, QStringLiteral("fast"));
        // Models added for the user carry none of the curated fields.
        for (const AIModel& m : models.mid(1)) {
            QVERIFY(!m.tier && !m.score && !m.speed && !m.usageRank && !m.usageTrend7d);
            QVERIFY(m.tags.isEmpty());
        }
    }

    // The kept catalogue holds each id once, the first of duplicates, in catalogue order.
    void catalogueModelsOncePerId() {
        const auto all =
            catalogueModels(decode(CatalogueBuilder()
                                       .add(QStringLiteral("b/two"))
                                       .add(QStringLiteral("a/one"))
                                       .add(QStringLiteral("b/two"), QStringLiteral("dup"))
                                       .json()));
        QCOMPARE(ids(all), (QStringList{QStringLiteral("b/two"), QStringLiteral("a/one")}));
        // The name shows the first duplicate was kept, not the one named "dup".
        QCOMPARE(all.first().name, QStringLiteral("P: b/two"));
    }

    void realCatalogueWithMissingCuratedIds() {
        const auto catalogue = decode(testenv::fixture(QStringLiteral("2025-05-23.json")));
        const QList<AIModel> models =
            mergeCurated(catalogue, RemoteConfig::builtIn().curatedModels);
        QSet<QString> unique;
        for (const AIModel& m : models)
            unique.insert(m.id);
        // No id appears twice, even though several curated ids resolve to one entry.
        QCOMPARE(unique.size(), models.size());
        // Opus, Sonnet and Haiku 4.x all family-match claude-opus-4 in this snapshot; the
        // GPT-5 pair matches gpt-4.1 and both Gemini 2.5 ids the flash preview.
        QCOMPARE(models.size(), 11);
        QCOMPARE(models[0].id, QStringLiteral("anthropic/claude-opus-4"));
        // Scores come from the first curated id matching each entry.
        QCOMPARE(models[0].score, 73);
        QCOMPARE(models[1].id, QStringLiteral("openai/gpt-4.1"));
        QCOMPARE(models[1].score, 75);
    }

    void realCatalogueAllCuratedFound() {
        const auto catalogue = decode(testenv::fixture(QStringLiteral("2026-08-19.json")));
        const QList<AIModel> models =
            mergeCurated(catalogue, RemoteConfig::builtIn().curatedModels);
        QCOMPARE(models.size(), 15);
        QCOMPARE(models.first().id, QStringLiteral("anthropic/claude-opus-4.1"));
        // topByScore reorders by score; list order alone follows the curated list.
        QCOMPARE(topByScore(models).first().id, QStringLiteral("openai/gpt-5"));
    }

    void emptyCuratedList() {
        const auto catalogue = decode(testenv::fixture(QStringLiteral("2026-08-19.json")));
        // An empty curated list gives an empty result, whatever the catalogue holds.
        QVERIFY(mergeCurated(catalogue, {}).isEmpty());
    }

    void newModelWindow_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("isNew");
        // Exactly the window's length is no longer new; the bound is exclusive.
        QTest::newRow("exactly 30 days") << double(newModelWindowSeconds) << false;
        QTest::newRow("a second less") << double(newModelWindowSeconds - 1) << true;
        // Half a second inside the window still counts as new.
        QTest::newRow("a fraction less") << double(newModelWindowSeconds) - 0.5 << true;
        QTest::newRow("today") << 10.0 << true;
        // A creation time in the future counts as new.
        QTest::newRow("in the future") << -100.0 << true;
        QTest::newRow("a year ago") << 365.0 * 86400 << false;
    }

    void newModelWindow() {
        QFETCH(double, age);
        QFETCH(bool, isNew);
        const auto catalogue =
            decode(CatalogueBuilder().add(QStringLiteral("a/b"), {}, now - age).json());
        QCOMPARE(findNewModels(catalogue, nowTime).size(), isNew ? 1 : 0);
    }

    void variants_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("excluded");
        // The listed suffixes are matched without regard to case, but only as the whole tag after
        // the colon.
        QTest::newRow(":free") << "a/b:free" << true;
        QTest::newRow(":FREE") << "a/b:FREE" << true;
        QTest::newRow(":Nitro") << "a/b:Nitro" << true;
        QTest::newRow(":extended") << "a/b:extended" << true;
        QTest::newRow(":beta") << "a/b:beta" << true;
        QTest::newRow(":online") << "a/b:online" << true;
        // The openrouter/ prefix excludes an id only at its start, in any case.
        QTest::newRow("openrouter/") << "openrouter/auto" << true;
        QTest::newRow("OpenRouter/") << "OpenRouter/auto" << true;
        QTest::newRow("suffix in the middle") << "a/b:free-tier" << false;
        QTest::newRow("no colon") << "a/b-free" << false;
        // A tag outside the list is not a variant, so ":thinking" entries stay eligible.
        QTest::newRow("other tag") << "a/b:thinking" << false;
        QTest::newRow("openrouter later") << "x/openrouter/y" << false;
    }

    void variants() {
        QFETCH(QString, id);
        QFETCH(bool, excluded);
        QCOMPARE(isVariantId(id), excluded);
    }

    void newModelsNewestFirstOnePerBase() {
        const auto catalogue = decode(CatalogueBuilder()
                                          .add(QStringLiteral("a/old"), {}, now - 1000)
                                          .add(QStringLiteral("a/x:thinking"), {}, now - 50)
                                          .add(QStringLiteral("a/x"), {}, now - 100)
                                          .add(QStringLiteral("b/tie-1"), {}, now - 500)
                                          .add(QStringLiteral("b/tie-2"), {}, now - 500)
                                          .add(QStringLiteral("c/same"), {}, now - 700)
                                          .add(QStringLiteral("c/same:v2"), {}, now - 700)
                                          .add(QStringLiteral("d/none"))
                                          .json());
        // Entries without a creation time are not listed, which drops d/none.
        const QList<AIModel> models = findNewModels(catalogue, nowTime);
        // Within base a/x the newer tagged id (now - 50) wins, ties across bases keep catalogue
        // order, and within c/same the first listed of two equal times wins.
        QCOMPARE(ids(models), (QStringList{QStringLiteral("a/x:thinking"),
                                           QStringLiteral("b/tie-1"), QStringLiteral("b/tie-2"),
                                           QStringLiteral("c/same"), QStringLiteral("a/old")}));
        for (const AIModel& m : models)
            QVERIFY(m.isNew && !m.tier && !m.score);
    }

    void capOfEight() {
        CatalogueBuilder builder;
        for (int i = 0; i < 12; ++i)
            builder.add(QStringLiteral("p/m%1").arg(i), {}, now - 1000 + i);
        const QList<AIModel> models = findNewModels(decode(builder.json()), nowTime);
        QCOMPARE(models.size(), 8);
        // The cap keeps the eight newest: m11 down to m4.
        QCOMPARE(models.first().id, QStringLiteral("p/m11"));
        QCOMPARE(models.last().id, QStringLiteral("p/m4"));
    }

    void realCatalogueShortlyAfterSnapshot() {
        const auto catalogue = decode(testenv::fixture(QStringLiteral("2026-08-19.json")));
        const QList<AIModel> models =
            findNewModels(catalogue, QDateTime(QDate(2026, 8, 19), QTime(12, 0), Qt::UTC));
        QCOMPARE(models.size(), 8);
        // Newest first across the real catalogue as well.
        for (qsizetype i = 1; i < models.size(); ++i)
            QVERIFY(*models[i - 1].created >= *models[i].created);
        for (const AIModel& m : models)
            QVERIFY2(!isVariantId(m.id), qPrintable(m.id));
    }

    void topByScoreIsStable() {
        QList<AIModel> models(4);
        models[0].id = QStringLiteral("a");
        models[0].score = 50;
        models[1].id = QStringLiteral("b");
        models[2].id = QStringLiteral("c");
        models[2].score = 70;
        models[3].id = QStringLiteral("d");
        models[3].score = 50;
        // Highest score first, then a and d at 50 in input order, and b without a score last.
        QCOMPARE(ids(topByScore(models)), (QStringList{QStringLiteral("c"), QStringLiteral("a"),
                                                       QStringLiteral("d"), QStringLiteral("b")}));
    }
};

PRICELARK_TEST_MAIN(TestMerge)
#include "tst_merge.moc"
