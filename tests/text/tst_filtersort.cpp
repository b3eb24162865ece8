#include "support/FixtureModels.h"
#include "support/TestEnv.h"
#include "text/FilterSort.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using ui::Filter;
using ui::SortKey;

namespace {

struct ModelFields {
    QString id;
    std::optional<qint64> score;
    QString tier = QStringLiteral("frontier");
    QStringList tags = {};
    std::optional<qint64> usageRank = std::nullopt;
    double price = 1;
    std::optional<qint64> speed = std::nullopt;
    std::optional<qint64> context = std::nullopt;
    bool noTier = false;
    bool variable = false;
};

AIModel make(const ModelFields& s) {
    AIModel m;
    m.id = s.id;
    m.name = QStringLiteral("Maker: ") + s.id.section(QLatin1Char('/'), 1);
    m.provider = s.id.section(QLatin1Char('/'), 0, 0);
    m.score = s.score;
    if (!s.noTier)
        m.tier = s.tier;
    m.tags = s.tags;
    m.usageRank = s.usageRank;
    m.blendedPrice = s.price;
    m.speed = s.speed;
    m.context = s.context;
    m.variablePrice = s.variable;
    return m;
}

QStringList ids(const QList<AIModel>& models) {
    QStringList list;
    for (const AIModel& m : models)
        list.append(m.id);
    return list;
}

// n models "p/m1".."p/mn" with scores 1..n in store order.
QList<AIModel> ascendingScores(int n) {
    QList<AIModel> models;
    for (int i = 1; i <= n; ++i)
        models.append(make({QStringLiteral("p/m%1").arg(i), i}));
    return models;
}

QStringList run(const QList<AIModel>& models, Filter filter, SortKey key = SortKey::score,
                const QString& search = {}, const QSet<QString>& pins = {}) {
    return ids(ui::filteredSorted(models, filter, key, search, pins));
}

} // namespace

class TestFilterSort : public QObject {
    Q_OBJECT
private slots:
    void rawValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("filter"); // -1: none
        QTest::newRow("Top 10") << u"Top 10"_s << int(Filter::top10);
        QTest::newRow("All") << u"All"_s << int(Filter::all);
        QTest::newRow("Frontier") << u"Frontier"_s << int(Filter::frontier);
        QTest::newRow("Fast") << u"Fast"_s << int(Filter::fast);
        QTest::newRow("Open") << u"Open"_s << int(Filter::open);
        QTest::newRow("Coding") << u"Coding"_s << int(Filter::coding);
        QTest::newRow("Reasoning") << u"Reasoning"_s << int(Filter::reasoning);
        QTest::newRow("Vision") << u"Vision"_s << int(Filter::vision);
        QTest::newRow("Long context") << u"Long context"_s << int(Filter::longCtx);
        QTest::newRow("case name") << u"top10"_s << -1;
        QTest::newRow("lower case") << u"all"_s << -1;
        QTest::newRow("tag word") << u"long-context"_s << -1;
        QTest::newRow("padded") << u" All"_s << -1;
        QTest::newRow("empty") << u""_s << -1;
    }
    void rawValues() {
        QFETCH(QString, text);
        QFETCH(int, filter);
        const auto parsed = ui::parseFilter(text);
        if (filter < 0) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        QCOMPARE(int(*parsed), filter);
        QCOMPARE(ui::rawValue(*parsed), text);
    }

    void filterOrder() {
        QStringList labels;
        for (Filter f : ui::allFilters())
            labels.append(ui::rawValue(f));
        QCOMPARE(labels,
                 QStringList({u"Top 10"_s, u"All"_s, u"Frontier"_s, u"Fast"_s, u"Open"_s,
                              u"Coding"_s, u"Reasoning"_s, u"Vision"_s, u"Long context"_s}));
    }

    void sortKeys() {
        QStringList labels;
        for (SortKey k : ui::allSortKeys())
            labels.append(ui::rawValue(k));
        QCOMPARE(labels, QStringList({u"intelligence"_s, u"popularity"_s, u"price"_s, u"speed"_s,
                                      u"context"_s}));
        for (const QString& label : labels)
            QCOMPARE(ui::rawValue(*ui::parseSortKey(label)), label);
        QVERIFY(!ui::parseSortKey(QStringLiteral("score")));
        QVERIFY(!ui::parseSortKey(QStringLiteral("Intelligence")));
        QVERIFY(!ui::parseSortKey(QStringLiteral("longCtx")));
    }

    void sortCycle() {
        QCOMPARE(ui::nextSortKey(SortKey::score), SortKey::popularity);
        QCOMPARE(ui::nextSortKey(SortKey::popularity), SortKey::price);
        QCOMPARE(ui::nextSortKey(SortKey::price), SortKey::speed);
        QCOMPARE(ui::nextSortKey(SortKey::speed), SortKey::context);
        QCOMPARE(ui::nextSortKey(SortKey::context), SortKey::score);
        for (SortKey start : ui::allSortKeys()) {
            SortKey k = start;
            for (int i = 0; i < 5; ++i)
                k = ui::nextSortKey(k);
            QCOMPARE(k, start);
        }
    }

    void top10_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("11") << 11 << 10;
        QTest::newRow("25") << 25 << 10;
    }
    void top10() {
        QFETCH(int, count);
        QFETCH(int, kept);
        const QStringList result = run(ascendingScores(count), Filter::top10);
        QCOMPARE(result.size(), kept);
        // Highest score first; with 11 the lowest-scoring one is the one left out.
        for (int i = 0; i < result.size(); ++i)
            QCOMPARE(result.at(i), QStringLiteral("p/m%1").arg(count - i));
    }

    void top10ThenPrice() {
        QList<AIModel> models;
        for (int i = 1; i <= 11; ++i)
            models.append(make({QStringLiteral("p/m%1").arg(i),
                                i * 10,
                                u"frontier"_s,
                                {},
                                {},
                                // cheaper as the score rises, but m1 (lowest score) cheapest
                                i == 1 ? 0.01 : 100.0 - i}));
        const QStringList result = run(models, Filter::top10, SortKey::price);
        QCOMPARE(result.size(), 10);
        QVERIFY(!result.contains(u"p/m1"_s));
        QCOMPARE(result.first(), u"p/m11"_s);
        QCOMPARE(result.last(), u"p/m2"_s);
    }

    void tiesKeepStoreOrder() {
        const QList<AIModel> models = {make({u"p/a"_s, 50}),           make({u"p/b"_s, 70}),
                                       make({u"p/c"_s, 50}),           make({u"p/d"_s, 70}),
                                       make({u"p/e"_s, std::nullopt}), make({u"p/f"_s, 0})};
        QCOMPARE(run(models, Filter::top10),
                 QStringList({u"p/b"_s, u"p/d"_s, u"p/a"_s, u"p/c"_s, u"p/e"_s, u"p/f"_s}));
        QCOMPARE(run(models, Filter::all),
                 QStringList({u"p/b"_s, u"p/d"_s, u"p/a"_s, u"p/c"_s, u"p/e"_s, u"p/f"_s}));
    }

    void missingValues_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("popularity: unranked last, in prior order")
            << int(SortKey::popularity) << QStringList({u"p/c"_s, u"p/a"_s, u"p/b"_s, u"p/d"_s});
        QTest::newRow("speed: missing counts as 0")
            << int(SortKey::speed) << QStringList({u"p/b"_s, u"p/c"_s, u"p/a"_s, u"p/d"_s});
        QTest::newRow("context: missing counts as 0")
            << int(SortKey::context) << QStringList({u"p/d"_s, u"p/c"_s, u"p/a"_s, u"p/b"_s});
        QTest::newRow("price: ascending, equal keep order")
            << int(SortKey::price) << QStringList({u"p/b"_s, u"p/d"_s, u"p/a"_s, u"p/c"_s});
    }
    void missingValues() {
        QFETCH(int, key);
        QFETCH(QStringList, expected);
        const QList<AIModel> models = {
            make({.id = u"p/a"_s, .score = 1, .usageRank = 3, .price = 2}),
            make({.id = u"p/b"_s, .score = 1, .price = 1, .speed = 90}),
            make({.id = u"p/c"_s,
                  .score = 1,
                  .usageRank = 1,
                  .price = 2,
                  .speed = 5,
                  .context = 1000}),
            make({.id = u"p/d"_s, .score = 1, .price = 1, .context = 200000}),
        };
        QCOMPARE(run(models, Filter::all, SortKey(key)), expected);
    }

    // A router's price (held as 0) sorts after every priced model, free ones included, and
    // its pin still lifts it; the other orders treat it like any model.
    void variablePrices_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("price") << int(SortKey::price) << QStringList()
                               << QStringList({u"p/free"_s, u"p/cheap"_s, u"p/dear"_s, u"r/auto"_s,
                                               u"r/fusion"_s});
        QTest::newRow("price, pinned router")
            << int(SortKey::price) << QStringList{u"r/fusion"_s}
            << QStringList({u"r/fusion"_s, u"p/free"_s, u"p/cheap"_s, u"p/dear"_s, u"r/auto"_s});
        QTest::newRow("intelligence")
            << int(SortKey::score) << QStringList()
            << QStringList({u"r/auto"_s, u"p/dear"_s, u"p/cheap"_s, u"r/fusion"_s, u"p/free"_s});
        QTest::newRow("speed") << int(SortKey::speed) << QStringList()
                               << QStringList({u"r/fusion"_s, u"p/cheap"_s, u"r/auto"_s,
                                               u"p/dear"_s, u"p/free"_s});
    }
    void variablePrices() {
        QFETCH(int, key);
        QFETCH(QStringList, pins);
        QFETCH(QStringList, expected);
        const QList<AIModel> models = {
            make({.id = u"r/auto"_s, .score = 90, .price = 0, .speed = 50, .variable = true}),
            make({.id = u"p/dear"_s, .score = 80, .price = 9}),
            make({.id = u"r/fusion"_s, .score = 20, .price = 0, .speed = 300, .variable = true}),
            make({.id = u"p/cheap"_s, .score = 50, .price = 0.2, .speed = 100}),
            make({.id = u"p/free"_s, .score = 10, .price = 0}),
        };
        QCOMPARE(
            run(models, Filter::all, SortKey(key), {}, QSet<QString>(pins.begin(), pins.end())),
            expected);
    }

    // Models whose tokens are free but which charge per image are not free: sorted by price
    // they follow every model priced per token, ordered by their price per image, and come
    // before those that charge only for what the record does not itemise and the routers.
    // Models of the 2026-08-19 catalogue, in a store order that sorts nothing by itself.
    void unitPrices_data() {
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("price") << QStringList()
                               << QStringList{u"nvidia/nemotron-3-embed-1b:free"_s,
                                              u"openai/text-embedding-3-large"_s,
                                              u"anthropic/claude-opus-4.1"_s,
                                              u"qwen/qwen-image-3"_s,
                                              u"x-ai/grok-imagine-image-2.0"_s,
                                              u"recraft/recraft-v4"_s,
                                              u"openrouter/auto"_s};
        QTest::newRow("pinned image model") << QStringList{u"x-ai/grok-imagine-image-2.0"_s}
                                            << QStringList{u"x-ai/grok-imagine-image-2.0"_s,
                                                           u"nvidia/nemotron-3-embed-1b:free"_s,
                                                           u"openai/text-embedding-3-large"_s,
                                                           u"anthropic/claude-opus-4.1"_s,
                                                           u"qwen/qwen-image-3"_s,
                                                           u"recraft/recraft-v4"_s,
                                                           u"openrouter/auto"_s};
    }
    void unitPrices() {
        QFETCH(QStringList, pins);
        QFETCH(QStringList, expected);
        const QList<AIModel> models = testenv::fixtureModels(
            u"2026-08-19.json"_s,
            {u"openrouter/auto"_s, u"recraft/recraft-v4"_s, u"x-ai/grok-imagine-image-2.0"_s,
             u"anthropic/claude-opus-4.1"_s, u"qwen/qwen-image-3"_s,
             u"openai/text-embedding-3-large"_s, u"nvidia/nemotron-3-embed-1b:free"_s});
        QCOMPARE(
            run(models, Filter::all, SortKey::price, {}, QSet<QString>(pins.begin(), pins.end())),
            expected);
    }

    // On a workload's basis the models priced per token for it go by their effective price;
    // the others keep their places: per image after them, routers last. GPT-5 Mini has a cache
    // price and MiniMax M2 none, so a mostly cached call turns their order.
    void priceOnAWorkload_data() {
        QTest::addColumn<bool>("onWorkload");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blended") << false
                                 << QStringList{u"minimax/minimax-m2"_s, u"openai/gpt-5-mini"_s,
                                                u"openai/gpt-5"_s, u"qwen/qwen-image-3"_s,
                                                u"openrouter/auto"_s};
        QTest::newRow("workload") << true
                                  << QStringList{u"openai/gpt-5-mini"_s, u"minimax/minimax-m2"_s,
                                                 u"openai/gpt-5"_s, u"qwen/qwen-image-3"_s,
                                                 u"openrouter/auto"_s};
    }
    void priceOnAWorkload() {
        QFETCH(bool, onWorkload);
        QFETCH(QStringList, expected);
        const QList<AIModel> models = testenv::fixtureModels(
            u"2026-08-19.json"_s, {u"openrouter/auto"_s, u"qwen/qwen-image-3"_s, u"openai/gpt-5"_s,
                                   u"openai/gpt-5-mini"_s, u"minimax/minimax-m2"_s});
        ui::PriceBasis basis;
        if (onWorkload)
            basis.workload = catalogue::Workload{50000, 2000, 80, 0, {}};
        QStringList ids;
        for (const AIModel& m :
             ui::filteredSorted(models, Filter::all, SortKey::price, {}, {}, basis))
            ids.append(m.id);
        QCOMPARE(ids, expected);
        // The catalogue section's order is the list's.
        QList<const AIModel*> pointers;
        for (const AIModel& m : models)
            pointers.append(&m);
        ui::sortByKey(pointers, SortKey::price, basis);
        QCOMPARE(pointers.first()->id, expected.first());
    }

    void tiersAndTags() {
        const QList<AIModel> models = {
            make({.id = u"p/front"_s, .score = 1, .tier = u"frontier"_s, .tags = {u"coding"_s}}),
            make({.id = u"p/fast"_s,
                  .score = 2,
                  .tier = u"fast"_s,
                  .tags = {u"Coding"_s, u"vision"_s}}),
            make({.id = u"p/open"_s, .score = 3, .tier = u"open"_s, .tags = {u"long-context"_s}}),
            make({.id = u"p/none"_s,
                  .score = 4,
                  .tags = {u"coding"_s, u"reasoning"_s},
                  .noTier = true}),
            make(
                {.id = u"p/cap"_s, .score = 5, .tier = u"Frontier"_s, .tags = {u"long context"_s}}),
        };
        QCOMPARE(run(models, Filter::frontier), QStringList({u"p/front"_s}));
        QCOMPARE(run(models, Filter::fast), QStringList({u"p/fast"_s}));
        QCOMPARE(run(models, Filter::open), QStringList({u"p/open"_s}));
        // Tag filters keep store order before the sort, and compare exactly.
        QCOMPARE(run(models, Filter::coding), QStringList({u"p/none"_s, u"p/front"_s}));
        QCOMPARE(run(models, Filter::reasoning), QStringList({u"p/none"_s}));
        QCOMPARE(run(models, Filter::vision), QStringList({u"p/fast"_s}));
        QCOMPARE(run(models, Filter::longCtx), QStringList({u"p/open"_s}));
        QCOMPARE(run(models, Filter::all).size(), 5);
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {u"anthropic/claude-opus"_s, u"openai/gpt-5"_s,
                                 u"google/gemini-pro"_s};
        QTest::newRow("empty") << u""_s << all;
        QTest::newRow("blanks only") << u"   \t "_s << all;
        QTest::newRow("word") << u"claude"_s << QStringList({u"anthropic/claude-opus"_s});
        QTest::newRow("upper case, padded")
            << u"  CLAUDE\n"_s << QStringList({u"anthropic/claude-opus"_s});
        QTest::newRow("provider") << u"google"_s << QStringList({u"google/gemini-pro"_s});
        QTest::newRow("name only") << u"ultra"_s << QStringList({u"openai/gpt-5"_s});
        QTest::newRow("tag only") << u"vision"_s << QStringList({u"google/gemini-pro"_s});
        QTest::newRow("tag case") << u"VISION "_s << QStringList({u"google/gemini-pro"_s});
        QTest::newRow("inner blank must match") << u"gpt 5"_s << QStringList();
        QTest::newRow("inner blank in name")
            << u"super ultra"_s << QStringList({u"openai/gpt-5"_s});
        QTest::newRow("no match") << u"zzz"_s << QStringList();
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QList<AIModel> models = {
            make({.id = u"anthropic/claude-opus"_s, .score = 3}),
            make({.id = u"openai/gpt-5"_s, .score = 2}),
            make({.id = u"google/gemini-pro"_s, .score = 1, .tags = {u"Vision"_s}})};
        models[1].name = QStringLiteral("OpenAI: Super Ultra");
        QCOMPARE(run(models, Filter::all, SortKey::score, text), expected);
    }

    void searchNarrowsTop10() {
        QList<AIModel> models = ascendingScores(11);
        models[0].name = QStringLiteral("Maker: Needle"); // the lowest score, outside the ten
        models[5].name = QStringLiteral("Maker: needle two");
        QCOMPARE(run(models, Filter::top10, SortKey::score, u"needle"_s), QStringList({u"p/m6"_s}));
        QCOMPARE(run(models, Filter::all, SortKey::score, u"needle"_s),
                 QStringList({u"p/m6"_s, u"p/m1"_s}));
    }

    void pinsComeFirst() {
        const QList<AIModel> models = ascendingScores(5);
        // p/m1 sorts last by score; pinned it leads. Pins keep their own sorted order.
        QCOMPARE(run(models, Filter::all, SortKey::score, {}, {u"p/m1"_s, u"p/m3"_s}),
                 QStringList({u"p/m3"_s, u"p/m1"_s, u"p/m5"_s, u"p/m4"_s, u"p/m2"_s}));
    }

    void pinsNeverAddModels() {
        const QList<AIModel> models = ascendingScores(12);
        // p/m1 and p/m2 fall outside the top ten; the search excludes p/m12.
        QCOMPARE(run(models, Filter::top10, SortKey::score, {}, {u"p/m1"_s}).size(), 10);
        QVERIFY(!run(models, Filter::top10, SortKey::score, {}, {u"p/m1"_s}).contains(u"p/m1"_s));
        QCOMPARE(run(models, Filter::all, SortKey::score, u"m11"_s, {u"p/m12"_s, u"p/m11"_s}),
                 QStringList({u"p/m11"_s}));
        QCOMPARE(run(models, Filter::all, SortKey::score, u"p/m"_s, {u"unknown/id"_s}).size(), 12);
    }
};

PRICELARK_TEST_MAIN(TestFilterSort)
#include "tst_filtersort.moc"
