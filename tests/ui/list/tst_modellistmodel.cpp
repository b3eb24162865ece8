/*
 * Tests ModelListModel through QAbstractItemModelTester and a Mirror that rebuilds the id order
 * from the row signals alone. setModels, setCatalogue, setFilter, setSortKey, setSearchText and
 * setPinnedIds each recompute the visible ids. The model must express every change as inserts,
 * removals, single-row moves and dataChanged rather than a reset, so that Mirror::ids() matches
 * ids() after each call. A search also appends, after the listed rows, a section of matching
 * catalogue entries flagged by FromCatalogueRole.
 */
#include "support/TestEnv.h"
#include "ui/ModelMaps.h"
#include "ui/list/ModelListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The name gets a "Maker: " prefix and the provider is fixed to maker. score sets the order under
// the default sort, and price defaults to 1.0.
AIModel make(const QString& id, qint64 score, double price = 1.0) {
    AIModel m;
    m.id = id;
    m.name = QStringLiteral("Maker: ") + id;
    m.provider = QStringLiteral("maker");
    m.score = score;
    m.blendedPrice = price;
    return m;
}

// Follows the model's change signals and keeps a copy of the ids row by row, so a test can
// check that the signals alone describe the new order (a view relying on them sees the same).
class Mirror : public QObject {
public:
    explicit Mirror(ModelListModel& model)
        : m_model(model) {
        // Starts from the model's current ids, so a Mirror must be built after any setup whose
        // signals it should not see.
        m_ids = model.ids();
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // rowsInserted arrives after the rows exist, so the new ids can be read from
                    // the model at their final positions.
                    for (int i = first; i <= last; ++i)
                        m_ids.insert(i,
                                     m_model.index(i).data(ModelListModel::ModelIdRole).toString());
                    ++inserts;
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    m_ids.remove(first, last - first + 1);
                    ++removals;
                });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int dest) {
                    // Only single-row moves are expected. Qt gives the destination as a position
                    // before the move: moving row 1 down with dest 4 lands it at index 3, hence
                    // dest - 1 when dest lies past first.
                    QCOMPARE_EQ(first, last);
                    m_ids.move(first, dest > first ? dest - 1 : dest);
                    ++moves;
                });
        // A reset is only counted, not replayed, so every test that compares the mirror also
        // checks that resets stays 0.
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { ++resets; });
    }
    QStringList ids() const { return m_ids; }
    int inserts = 0;
    int removals = 0;
    int moves = 0;
    int resets = 0;

private:
    ModelListModel& m_model;
    QStringList m_ids;
};

// A catalogue entry as the store keeps it: no curated facts.
AIModel entry(const QString& id, const QString& name, double price) {
    AIModel m;
    m.id = id;
    m.name = name;
    // The provider is the id up to the first slash, for example deepinfra for deepinfra/m.
    m.provider = id.section(QLatin1Char('/'), 0, 0);
    m.blendedPrice = price;
    return m;
}

// Five entries around "deep": in the name's start, the short name's start, the middle of the
// name, the provider, and none.
ModelListModel::Catalogue deepCatalogue() {
    // Prices 3, 1, 0.5, 2, 1 and 4 fix the section order under the price sort. Because the curated
    // deep/one is listed, that entry stays out of the section.
    return std::make_shared<const QList<AIModel>>(QList<AIModel>{
        entry(u"deep/one"_s, u"Deep: One"_s, 3),
        entry(u"x/deepthink"_s, u"X: DeepThink"_s, 1),
        entry(u"y/other"_s, u"Y: Other Deep"_s, 0.5),
        entry(u"deepseek/chat"_s, u"DeepSeek: Chat"_s, 2),
        entry(u"z/none"_s, u"Z: None"_s, 1),
        entry(u"deepinfra/m"_s, u"Maker: M"_s, 4),
    });
}

// Collects, in row order, the ids of the rows flagged as catalogue entries; catalogueSection
// expects them to equal the section at the end of ids().
QStringList fromCatalogue(const ModelListModel& model) {
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        if (model.index(i).data(ModelListModel::FromCatalogueRole).toBool())
            ids.append(model.index(i).data(ModelListModel::ModelIdRole).toString());
    return ids;
}

} // namespace

class TestModelListModel : public QObject {
    Q_OBJECT

private slots:
    void resortsByMovingRows() {
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With the All filter and the default sort, the rows follow score: b (30), c (20), a (10).
        model.setFilter(QStringLiteral("All"));
        model.setModels({make(u"a"_s, 10, 3), make(u"b"_s, 30, 1), make(u"c"_s, 20, 2)});
        QCOMPARE(model.ids(), QStringList({u"b"_s, u"c"_s, u"a"_s}));

        Mirror mirror(model);
        // Prices a 3, b 1, c 2 put the rows in the order they already have, so this switch leaves
        // the order unchanged.
        model.setSortKey(QStringLiteral("price"));
        QCOMPARE(model.ids(), QStringList({u"b"_s, u"c"_s, u"a"_s}));
        model.setSortKey(QStringLiteral("popularity")); // no ranks: store order
        QCOMPARE(model.ids(), QStringList({u"a"_s, u"b"_s, u"c"_s}));
        // The mirror, built before the two switches, reaches a, b, c through moves only.
        QCOMPARE(mirror.ids(), model.ids());
        QVERIFY(mirror.moves > 0);
        QCOMPARE(mirror.inserts, 0);
        QCOMPARE(mirror.removals, 0);
        QCOMPARE(mirror.resets, 0);
    }

    void pinningMovesTheRowUp() {
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setModels({make(u"a"_s, 3), make(u"b"_s, 2), make(u"c"_s, 1)});
        Mirror mirror(model);
        QSignalSpy listChanged(&model, &ModelListModel::listChanged);
        // Pinning c moves its row from the bottom to the top in one move and emits listChanged
        // once; unpinning restores score order.
        model.setPinnedIds({u"c"_s});
        QCOMPARE(model.ids(), QStringList({u"c"_s, u"a"_s, u"b"_s}));
        QCOMPARE(mirror.ids(), model.ids());
        QCOMPARE(mirror.moves, 1);
        QCOMPARE(listChanged.count(), 1);
        model.setPinnedIds({});
        QCOMPARE(model.ids(), QStringList({u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(mirror.ids(), model.ids());
    }

    void filterAndSearchInsertAndRemove() {
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<AIModel> models;
        // Scores run from 0 to 13. The default filter keeps ten rows, so count is 10 until All
        // lifts the limit to 14.
        for (int i = 0; i < 14; ++i)
            models.append(make(QStringLiteral("m%1").arg(i), i));
        model.setModels(models);
        QCOMPARE(model.count(), 10);
        Mirror mirror(model);
        QSignalSpy countChanged(&model, &ModelListModel::countChanged);
        model.setFilter(QStringLiteral("All"));
        QCOMPARE(model.count(), 14);
        // The search is trimmed and case-insensitive: " M1" matches m1 and m10 to m13, shown in
        // descending score.
        model.setSearchText(QStringLiteral(" M1"));
        QCOMPARE(model.ids(), QStringList({u"m13"_s, u"m12"_s, u"m11"_s, u"m10"_s, u"m1"_s}));
        model.setSearchText(QString());
        model.setFilter(QStringLiteral("Top 10"));
        QCOMPARE(model.ids(), mirror.ids());
        QCOMPARE(model.count(), 10);
        // Counts 10 → 14 → 5 → 14 → 10 make four changes. Clearing the search under All restores
        // 14 before Top 10 cuts it to 10.
        QCOMPARE(countChanged.count(), 4);
        QCOMPARE(mirror.resets, 0);
    }

    void refreshKeepsRowsAndUpdatesChangedOnes() {
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFilter(QStringLiteral("All"));
        model.setModels({make(u"a"_s, 3, 1.0), make(u"b"_s, 2, 2.0), make(u"c"_s, 1, 3.0)});
        Mirror mirror(model);
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);

        // A refresh: b's price changes, c leaves, d arrives at the top, a drops below b.
        model.setModels({make(u"a"_s, 1, 1.0), make(u"b"_s, 2, 2.5), make(u"d"_s, 9, 4.0)});
        // The order follows the new scores: d 9, b 2, a 1. c's row is removed and d's inserted,
        // while a and b keep their rows.
        QCOMPARE(model.ids(), QStringList({u"d"_s, u"b"_s, u"a"_s}));
        QCOMPARE(mirror.ids(), model.ids());
        QCOMPARE(mirror.inserts, 1);
        QCOMPARE(mirror.removals, 1);
        QCOMPARE(mirror.resets, 0);
        QCOMPARE(model.index(1).data(ModelListModel::BlendedPriceRole).toDouble(), 2.5);
        QCOMPARE(model.index(2).data(ModelListModel::ScoreRole).toLongLong(), 1);
        QCOMPARE(dataChanged.count(), 2); // a (score) and b (price); d is new

        // The same data again changes nothing.
        dataChanged.clear();
        const int movesBefore = mirror.moves;
        // Identical data must emit neither dataChanged nor moves.
        model.setModels({make(u"a"_s, 1, 1.0), make(u"b"_s, 2, 2.5), make(u"d"_s, 9, 4.0)});
        QCOMPARE(dataChanged.count(), 0);
        QCOMPARE(mirror.moves, movesBefore);
    }

    void randomChurnStaysConsistent() {
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFilter(QStringLiteral("All"));
        Mirror mirror(model);
        // A fixed seed makes the 200 rounds repeat exactly from run to run.
        QRandomGenerator random(42);
        const QStringList keys = {u"intelligence"_s, u"popularity"_s, u"price"_s, u"speed"_s,
                                  u"context"_s};
        for (int round = 0; round < 200; ++round) {
            QList<AIModel> models;
            for (int i = 0; i < 30; ++i) {
                // About a third of the ids are dropped each round, so rows keep appearing and
                // disappearing between rounds.
                if (random.bounded(3) == 0)
                    continue;
                AIModel m =
                    make(QStringLiteral("m%1").arg(i), random.bounded(5), random.bounded(4));
                if (random.bounded(2))
                    m.usageRank = random.bounded(10);
                m.speed = random.bounded(3);
                models.append(m);
            }
            model.setModels(models);
            model.setSortKey(keys.at(random.bounded(5)));
            QStringList pins;
            for (int i = 0; i < 3; ++i)
                pins.append(QStringLiteral("m%1").arg(random.bounded(30)));
            model.setPinnedIds(pins);
            const QString search = random.bounded(4) == 0 ? QStringLiteral("m1") : QString();
            model.setSearchText(search);
            // After every round the signals alone must have rebuilt the same order, and ids() must
            // agree with rowCount().
            QCOMPARE(mirror.ids(), model.ids());
            QCOMPARE(model.ids().size(), model.rowCount());
        }
        QCOMPARE(mirror.resets, 0);
    }

    void rolesAndMaxScore() {
        ModelListModel model;
        model.setFilter(QStringLiteral("All"));
        AIModel m = make(u"p/x"_s, 80, 0);
        m.name = QStringLiteral("Meta: Llama 3.3 70B: Instruct");
        m.usageTrend7d = -3;
        model.setModels({m});
        const QModelIndex i = model.index(0);
        // The short name drops the text up to the first ": " and keeps later colons.
        QCOMPARE(i.data(ModelListModel::ShortNameRole).toString(), u"Llama 3.3 70B: Instruct"_s);
        // make sets no context or tier, so these roles hold null rather than zero.
        QVERIFY(i.data(ModelListModel::ContextRole).isNull());
        QVERIFY(i.data(ModelListModel::TierRole).isNull());
        QCOMPARE(i.data(ModelListModel::UsageTrendRole).toLongLong(), -3);
        QCOMPARE(model.maxScore(), 80);
        // The whole record, price details included, for the row's prices.
        AIModel router = m;
        router.variablePrice = true;
        router.extraPrices.cacheRead = 0.3;
        router.expirationDate = QDate(2026, 12, 31);
        // The id is the same, so row 0 is kept and i still points to it after the update.
        // ModelMapRole carries the whole record, which modelFromMap turns back into an equal
        // AIModel.
        model.setModels({router});
        QCOMPARE(ui::modelFromMap(i.data(ModelListModel::ModelMapRole).toMap()), router);
        QCOMPARE(model.get(0).value(u"id"_s).toString(), u"p/x"_s);
        // get on a row past the end gives an empty map, and indexOf gives -1 for an unknown id.
        QVERIFY(model.get(1).isEmpty());
        QCOMPARE(model.indexOf(u"p/x"_s), 0);
        QCOMPARE(model.indexOf(u"nope"_s), -1);
    }

    void modelMapsFromQml() {
        // What QML hands over: JavaScript numbers are doubles; null and missing are absent.
        ModelListModel model;
        model.setFilter(QStringLiteral("All"));
        // a's context comes as a double and its tier as null; b has only an id, a name and an
        // integer score.
        QVariantMap a{{u"id"_s, u"p/a"_s},
                      {u"name"_s, u"A"_s},
                      {u"score"_s, 12.0},
                      {u"context"_s, 131072.0},
                      {u"tier"_s, QVariant::fromValue(nullptr)},
                      {u"blendedPrice"_s, 2.5},
                      {u"tags"_s, QVariantList{u"coding"_s}}};
        QVariantMap b{{u"id"_s, u"p/b"_s}, {u"name"_s, u"B"_s}, {u"score"_s, 40}};
        model.setModelMaps({a, b});
        // b's score of 40 beats a's 12, so b comes first.
        QCOMPARE(model.ids(), QStringList({u"p/b"_s, u"p/a"_s}));
        const QModelIndex ia = model.index(1);
        QCOMPARE(ia.data(ModelListModel::ContextRole).toLongLong(), 131072);
        QVERIFY(ia.data(ModelListModel::TierRole).isNull());
        // b has no speed, so SpeedRole is null.
        QVERIFY(model.index(0).data(ModelListModel::SpeedRole).isNull());
        QCOMPARE(ia.data(ModelListModel::TagsRole).toStringList(), QStringList({u"coding"_s}));
        // The Coding filter keeps only a, the one model with the coding tag.
        model.setFilter(QStringLiteral("Coding"));
        QCOMPARE(model.ids(), QStringList({u"p/a"_s}));
    }

    // The list's matches come first as always; then every other catalogue entry matching the
    // search in name, id or provider, those whose name or short name starts with it first,
    // each part in the sort's order (ties in catalogue order), each id once.
    void catalogueSection_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sortKey");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("section");
        // Under price ascending, the first part holds X: DeepThink (short name) at 1 and DeepSeek:
        // Chat at 2. Then come Y: Other Deep at 0.5 and deepinfra/m at 4, which matches only by id
        // and provider. z/none matches nothing.
        QTest::newRow("by price") << u" DEEP "_s << u"All"_s << u"price"_s
                                  << QStringList{u"deep/one"_s}
                                  << QStringList{u"x/deepthink"_s, u"deepseek/chat"_s, u"y/other"_s,
                                                 u"deepinfra/m"_s};
        // Catalogue entries carry no scores, so under intelligence every entry ties, each part
        // keeps catalogue order, and the result is the same.
        QTest::newRow("ties in catalogue order")
            << u"deep"_s << u"All"_s << u"intelligence"_s << QStringList{u"deep/one"_s}
            << QStringList{u"x/deepthink"_s, u"deepseek/chat"_s, u"y/other"_s, u"deepinfra/m"_s};
        QTest::newRow("by the provider only") << u"deepinfra"_s << u"All"_s << u"price"_s
                                              << QStringList() << QStringList{u"deepinfra/m"_s};
        QTest::newRow("no search, no section")
            << u"  "_s << u"All"_s << u"price"_s << QStringList{u"deep/one"_s} << QStringList();
        // The curated deep/one has no coding tag, so Coding hides it from the list. It joins the
        // section's first part at its price of 3, after 1 and 2.
        QTest::newRow("a listed model the filter hides is in the section")
            << u"deep"_s << u"Coding"_s << u"price"_s << QStringList()
            << QStringList{u"x/deepthink"_s, u"deepseek/chat"_s, u"deep/one"_s, u"y/other"_s,
                           u"deepinfra/m"_s};
        QTest::newRow("nothing") << u"zzq"_s << u"All"_s << u"price"_s << QStringList()
                                 << QStringList();
    }

    void catalogueSection() {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(QString, sortKey);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, section);
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The curated deep/one has score 50 and price 3, while the catalogue holds a deep/one
        // entry without those facts.
        AIModel curated = make(u"deep/one"_s, 50, 3);
        curated.name = u"Deep: One"_s;
        model.setModels({curated});
        model.setCatalogue(deepCatalogue());
        model.setFilter(filter);
        model.setSortKey(sortKey);
        model.setSearchText(search);
        // Listed rows come first, then the section; an empty section adds nothing.
        QCOMPARE(model.ids(), listed + section);
        QCOMPARE(fromCatalogue(model), section);
        // catalogueCount counts only the section rows.
        QCOMPARE(model.catalogueCount(), section.size());
        // The curated record stands in for its catalogue entry wherever it shows.
        const int at = model.indexOf(u"deep/one"_s);
        if (at >= 0) {
            QCOMPARE(model.index(at).data(ModelListModel::ScoreRole).toLongLong(), 50);
            QVERIFY(model.index(at).data(ModelListModel::HasCuratedFactsRole).toBool());
        }
        if (const int other = model.indexOf(u"x/deepthink"_s); other >= 0)
            QVERIFY(!model.index(other).data(ModelListModel::HasCuratedFactsRole).toBool());
    }

    // Typing and deleting letters, switching sorts and filters, and a new catalogue keep the
    // rows keyed by id: the change signals alone describe every list, never a reset.
    void typingThroughTheSectionKeepsRows() {
        ModelListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<AIModel> all;
        // 300 entries spread over providers p0 to p6, with prices from (i * 37) % 101, so one
        // search matches many rows in a shuffled price order.
        for (int i = 0; i < 300; ++i)
            all.append(entry(QStringLiteral("p%1/model-%2").arg(i % 7).arg(i),
                             QStringLiteral("Maker: Model %1").arg(i), (i * 37) % 101));
        auto catalogue = std::make_shared<const QList<AIModel>>(all);
        model.setModels({make(u"p1/model-1"_s, 9), make(u"p2/model-2"_s, 8)});
        model.setCatalogue(catalogue);
        Mirror mirror(model);
        // The searches grow, shrink, jump between id and name matches and clear, so rows enter and
        // leave the section at each step.
        const QStringList steps = {u"m"_s,  u"mo"_s, u"model 1"_s, u"model 12"_s, u"model 1"_s,
                                   u"p3"_s, u"p"_s,  u"1"_s,       u""_s,         u"2"_s};
        const QStringList keys = {u"price"_s, u"intelligence"_s, u"context"_s};
        for (int round = 0; round < 3; ++round) {
            model.setSortKey(keys.at(round));
            model.setFilter(round == 1 ? u"Coding"_s : u"All"_s);
            for (const QString& text : steps) {
                model.setSearchText(text);
                const QStringList ids = model.ids();
                QCOMPARE(mirror.ids(), ids);
                // The set built from the ids checks that no id shows twice, whether listed or in
                // the section.
                QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
                QCOMPARE(fromCatalogue(model).size(), model.catalogueCount());
            }
            // Removing one entry per round and installing a new catalogue must also be expressed
            // through row signals.
            all.removeAt(5 + round);
            model.setCatalogue(std::make_shared<const QList<AIModel>>(all));
            QCOMPARE(mirror.ids(), model.ids());
        }
        QCOMPARE(mirror.resets, 0);
        // A new sort under a search reshuffles more rows than are moved one by one.
        QVERIFY(model.catalogueCount() > 32);
    }

    void unknownRawValuesAreRefused() {
        ModelListModel model;
        // ignoreMessage is registered before each call, and the test fails if the expected warning
        // is not printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Unknown filter"_s));
        // The raw value "top10" is refused and the filter keeps its display name "Top 10";
        // likewise "score" leaves the sort key at intelligence.
        model.setFilter(QStringLiteral("top10"));
        QCOMPARE(model.filter(), u"Top 10"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Unknown sort key"_s));
        model.setSortKey(QStringLiteral("score"));
        QCOMPARE(model.sortKey(), u"intelligence"_s);
    }
};

PRICELARK_TEST_MAIN(TestModelListModel)
#include "tst_modellistmodel.moc"
