/*
 * Table-driven Qt tests for the status label text: each `_data` slot builds rows of inputs and the
 * expected title, and the matching slot fetches one row and compares it with `app::statusLabel` or
 * `app::freshnessDetail`. The label picks a model from the style, the pins and the scores, then
 * appends a price text. `labelForTheWorkload` also checks that `app::labelPrice` finds that price
 * at the label's end. `cheapEmbeddingModels` checks that `app::barState` reads back the same last
 * word. Fixture models come from a catalogue file through `testenv`, while `models()` gives a
 * fixed store order for the choice rules.
 */
#include "app/common/BarState.h"
#include "support/FixtureModels.h"
#include "support/TestEnv.h"
#include "text/StatusLabel.h"

#include <QtTest>

namespace {

// Sets only id, name, blended price and score; every other field keeps its default. The rows show
// that the label drops the part up to ": ", so "M: Top Model" reads "Top Model" while "Pricey"
// keeps its whole name.
AIModel model(const char* id, const char* name, double blended, std::optional<qint64> score) {
    AIModel m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromUtf8(name);
    m.blendedPrice = blended;
    m.score = score;
    return m;
}

// Store order: cheap, top scorer, expensive, free.
QList<AIModel> models() {
    // With no pins, "name+price" picks m/top because 75 beats m/pricey's 73. "cheapest" picks
    // m/cheap at 0.45, because m/free's 0 does not count as a price.
    return {model("m/cheap", "M: Cheap", 0.45, 50), model("m/top", "M: Top Model", 6, 75),
            model("m/pricey", "Pricey", 30, 73), model("m/free", "M: Free One", 0, 10)};
}

} // namespace

class TestStatusLabel : public QObject {
    Q_OBJECT
private slots:
    void label_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QList<AIModel>>("list");
        QTest::addColumn<QString>("title");
        const QList<AIModel> none;
        QTest::newRow("name+price top model")
            << "name+price" << QStringList() << models() << QStringLiteral("✦ Top Model $6");
        QTest::newRow("unknown style reads as name+price")
            << "fromTheFuture" << QStringList() << models() << QStringLiteral("✦ Top Model $6");
        QTest::newRow("name") << "name" << QStringList() << models()
                              << QStringLiteral("✦ Top Model");
        QTest::newRow("icon only")
            << "iconOnly" << QStringList() << models() << QStringLiteral("✦");
        QTest::newRow("icon only without models")
            << "iconOnly" << QStringList() << none << QStringLiteral("✦");
        QTest::newRow("no models")
            << "name+price" << QStringList() << none << QStringLiteral("✦ Lumenrow");
        // A pin outranks the higher score: m/pricey (73) is shown instead of m/top (75).
        QTest::newRow("pinned wins") << "name+price" << QStringList{QStringLiteral("m/pricey")}
                                     << models() << QStringLiteral("✦ Pricey $30");
        // `label()` turns the pins into a QSet, which has no order, so the pinned model that wins
        // is the one earlier in the store list: m/pricey sits before m/free.
        QTest::newRow("earlier pinned in list order wins")
            << "name" << QStringList{QStringLiteral("m/free"), QStringLiteral("m/pricey")}
            << models() << QStringLiteral("✦ Pricey");
        QTest::newRow("unknown pin ignored") << "name" << QStringList{QStringLiteral("gone/x")}
                                             << models() << QStringLiteral("✦ Top Model");
        QTest::newRow("free pinned model") << "name+price" << QStringList{QStringLiteral("m/free")}
                                           << models() << QStringLiteral("✦ Free One free");
        // "cheapest" takes the lowest price above zero and ignores the pin on m/pricey.
        QTest::newRow("cheapest ignores pins")
            << "cheapest" << QStringList{QStringLiteral("m/pricey")} << models()
            << QStringLiteral("✦ Cheap $0.45");
        QList<AIModel> allFree = models();
        for (AIModel& m : allFree)
            m.blendedPrice = 0;
        // With no price above zero, "cheapest" falls back to the pinned model and shows its name
        // with no price text.
        QTest::newRow("cheapest with nothing priced")
            << "cheapest" << QStringList{QStringLiteral("m/pricey")} << allFree
            << QStringLiteral("✦ Pricey");
        QList<AIModel> negative = models();
        // Index 1 is m/top; a price below zero prints "free", as in the priceText rows.
        negative[1].blendedPrice = -1;
        QTest::newRow("negative price reads free")
            << "name+price" << QStringList() << negative << QStringLiteral("✦ Top Model free");
        // A and B tie on score 70, so the first in the list wins; 3.4 shows as whole dollars,
        // "$3".
        QList<AIModel> ties = {model("a", "A", 3.4, 70), model("b", "B", 12.7, 70)};
        QTest::newRow("score tie keeps list order")
            << "name+price" << QStringList() << ties << QStringLiteral("✦ A $3");
        // 12.7 rounds up to "$13".
        QTest::newRow("rounding up") << "name+price" << QStringList{QStringLiteral("b")} << ties
                                     << QStringLiteral("✦ B $13");
        // A router's price varies: it says so, and the cheapest style passes it by (its
        // blended price is held as 0, never a price).
        AIModel router = model("openrouter/auto", "Auto Router", 0, 99);
        router.variablePrice = true;
        // The router's score of 99 makes it the pick; its variable price prints "varies" instead
        // of a number.
        QTest::newRow("variable price") << "name+price" << QStringList() << (models() << router)
                                        << QStringLiteral("✦ Auto Router varies");
        AIModel pricedRouter = router;
        pricedRouter.blendedPrice = 0.01; // whatever it holds, it is no price
        // A variable-price model is no candidate for "cheapest" even at 0.01, below m/cheap's
        // 0.45.
        QTest::newRow("cheapest skips a variable price")
            << "cheapest" << QStringList() << (models() << pricedRouter)
            << QStringLiteral("✦ Cheap $0.45");
        // When the only model has a variable price, "cheapest" finds no priced model and shows the
        // name alone.
        QTest::newRow("cheapest with only a variable price")
            << "cheapest" << QStringList() << QList<AIModel>{router}
            << QStringLiteral("✦ Auto Router");
        // Free tokens, but a price per image: that price, never "free".
        AIModel images = model("p/images", "P: Images", 0, 99);
        // Token prices are zero, but the image price is not, so the label shows the per-image
        // price with its unit.
        images.extraPrices.image = 0.04;
        QTest::newRow("price per image") << "name+price" << QStringList() << (models() << images)
                                         << QStringLiteral("✦ Images $0.04 / image");
        // A's missing score counts as 0 and ties with B's 0, so list order picks A; 0.2 is below a
        // dollar and prints as cents, "$0.20".
        QList<AIModel> unscored = {model("a", "A", 0.2, std::nullopt), model("b", "B", 1, 0)};
        QTest::newRow("absent score counts as 0")
            << "name+price" << QStringList() << unscored << QStringLiteral("✦ A $0.20");
    }

    void label() {
        QFETCH(QString, style);
        QFETCH(QStringList, pins);
        QFETCH(QList<AIModel>, list);
        QFETCH(QString, title);
        // The QSet built here drops any order the pins list had.
        QCOMPARE(app::statusLabel(style, QSet<QString>(pins.begin(), pins.end()), list), title);
    }

    // While the workload is in use the label prices for it, and "cheapest" ranks by it; the
    // "cheapestWorkload" style always does. Real entries: GPT-5 Mini has a cache price and
    // MiniMax M2 none, so a mostly cached call turns their order.
    void labelForTheWorkload_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<QString>("title");
        QTest::newRow("cheapest, blended") << "cheapest" << false << "✦ MiniMax M2 $0.45";
        QTest::newRow("cheapest, workload in use") << "cheapest" << true << "✦ GPT-5 Mini $0.14";
        QTest::newRow("cheapest for my workload, not in use")
            << app::cheapestForWorkloadStyle << false << "✦ GPT-5 Mini $0.14";
        QTest::newRow("cheapest for my workload, in use")
            << app::cheapestForWorkloadStyle << true << "✦ GPT-5 Mini $0.14";
        // GPT-5 is pinned: blended it shows whole dollars ($3), and priced for the workload it
        // shows cents ($0.72), being below a dollar.
        QTest::newRow("pinned, blended") << "name+price" << false << "✦ GPT-5 $3";
        QTest::newRow("pinned, workload in use") << "name+price" << true << "✦ GPT-5 $0.72";
        QTest::newRow("name alone") << "name" << true << "✦ GPT-5";
    }

    void labelForTheWorkload() {
        QFETCH(QString, style);
        QFETCH(bool, inUse);
        QFETCH(QString, title);
        const QList<AIModel> list = testenv::fixtureModels(QStringLiteral("2026-08-19.json"),
                                                           {QStringLiteral("openai/gpt-5"),
                                                            QStringLiteral("openai/gpt-5-mini"),
                                                            QStringLiteral("minimax/minimax-m2")});
        // The braces hold the workload numbers; `inUse` decides whether the label prices for that
        // workload, and the QDateTime is left null.
        const app::LabelPricing pricing{{50000, 2000, 80, 0, {}}, inUse, QDateTime()};
        const QSet<QString> pins{QStringLiteral("openai/gpt-5")};
        QCOMPARE(app::statusLabel(style, pins, list, pricing), title);
        // The bars find the price at the end of the label.
        const QString price = app::labelPrice(title, list, pricing.basisFor(style));
        // The "name" style carries no price, so `labelPrice` returns empty. `endsWith` on an empty
        // string then passes trivially.
        QCOMPARE(price.isEmpty(), style == QLatin1String("name"));
        QVERIFY(title.endsWith(price));
    }

    // Whole dollars from $1 up; below, cents, so that a cheap model never reads "$0" (free).
    void priceText_data() {
        QTest::addColumn<double>("blended");
        QTest::addColumn<QString>("text");
        QTest::newRow("free") << 0.0 << QStringLiteral("free");
        QTest::newRow("below zero") << -0.5 << QStringLiteral("free");
        // Cents that would read "$0.00", which is free.
        QTest::newRow("a tenth of a cent") << 0.001 << QStringLiteral("<$0.01");
        // 0.00499 rounds to $0.00 in cents, so it prints "<$0.01" instead of reading as free.
        QTest::newRow("just under half a cent") << 0.00499 << QStringLiteral("<$0.01");
        QTest::newRow("half a cent rounds to a cent") << 0.00501 << QStringLiteral("$0.01");
        QTest::newRow("a cent") << 0.01 << QStringLiteral("$0.01");
        QTest::newRow("fifteen cents") << 0.15 << QStringLiteral("$0.15");
        QTest::newRow("twenty cents") << 0.2 << QStringLiteral("$0.20");
        QTest::newRow("half a dollar") << 0.5 << QStringLiteral("$0.50");
        QTest::newRow("just under a dollar") << 0.994 << QStringLiteral("$0.99");
        // 0.996 rounds to 100 cents, which crosses into whole dollars and prints "$1", not
        // "$1.00".
        QTest::newRow("rounds to a dollar") << 0.996 << QStringLiteral("$1");
        QTest::newRow("a hair under a dollar") << 0.9999 << QStringLiteral("$1");
        QTest::newRow("a dollar") << 1.0 << QStringLiteral("$1");
        QTest::newRow("a dollar and a half") << 1.5 << QStringLiteral("$2");
        // 2.5 gives $2 while 1.5 gives $2: halves round to the even dollar.
        QTest::newRow("halves go to even") << 2.5 << QStringLiteral("$2");
        QTest::newRow("rounding down") << 3.4 << QStringLiteral("$3");
        QTest::newRow("rounding up") << 12.7 << QStringLiteral("$13");
    }

    void priceText() {
        QFETCH(double, blended);
        QFETCH(QString, text);
        // The pinned model's label, as the panel and the print mode show it.
        QCOMPARE(app::statusLabel(QStringLiteral("name+price"), {QStringLiteral("m/x")},
                                  {model("m/x", "M: X", blended, 1)}),
                 QStringLiteral("✦ X ") + text);
    }

    // The embedding models of the 2026-08-19 catalogue, added from the catalogue (My List) and
    // pinned: the cheapest costs under half a cent and must not read "$0.00". The bar formats
    // take the same text.
    void cheapEmbeddingModels_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("under half a cent") << QStringLiteral("perplexity/pplx-embed-v1-0.6b")
                                           << QStringLiteral("✦ Embed V1 0.6B <$0.01");
        QTest::newRow("under a cent") << QStringLiteral("qwen/qwen3-embedding-8b")
                                      << QStringLiteral("✦ Qwen3 Embedding 8B $0.01");
        QTest::newRow("two cents") << QStringLiteral("perplexity/pplx-embed-v1-4b")
                                   << QStringLiteral("✦ Embed V1 4B $0.02");
        // The "(free)" in the catalogue name stays in the label, followed by the price text
        // "free".
        QTest::newRow("free") << QStringLiteral("nvidia/nemotron-3-embed-1b:free")
                              << QStringLiteral("✦ Nemotron 3 Embed 1B (free) free");
    }

    void cheapEmbeddingModels() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QList<AIModel> list = models();
        // The fixture model joins the local list, so only the pin on `id` makes it the label's
        // pick.
        list.append(testenv::fixtureModels(QStringLiteral("2026-08-19.json"), {id}));
        const QString label = app::statusLabel(QStringLiteral("name+price"), {id}, list);
        QCOMPARE(label, title);
        // The bar's price field must equal the last space-separated word of the title, for example
        // "<$0.01" or "free".
        QCOMPARE(app::barState(label, list, Freshness::Live, {}, {}).price,
                 title.section(QLatin1Char(' '), -1));
    }

    void freshnessDetail_data() {
        QTest::addColumn<Freshness>("freshness");
        QTest::addColumn<int>("ageMinutes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("detail");
        // A live catalogue has no detail text, whatever the age.
        QTest::newRow("live") << Freshness::Live << 5 << QString() << QString();
        // 185 minutes prints as "3h": whole hours, with the 5 left-over minutes dropped.
        QTest::newRow("stale by age")
            << Freshness::Stale << 185 << QString() << QStringLiteral("Last updated 3h ago");
        // 12 minutes prints as "12m", and the fetch error follows after " · ".
        QTest::newRow("stale, fetch failed")
            << Freshness::Stale << 12 << QStringLiteral("Connection refused")
            << QStringLiteral("Last updated 12m ago · Connection refused");
        QTest::newRow("offline") << Freshness::Offline << 0 << QStringLiteral("HTTP 503: busy")
                                 << QStringLiteral(
                                        "The model catalogue cannot be reached · HTTP 503: busy");
    }

    void freshnessDetail() {
        QFETCH(Freshness, freshness);
        QFETCH(int, ageMinutes);
        QFETCH(QString, error);
        QFETCH(QString, detail);
        // A fixed UTC instant makes the age exactly `ageMinutes`, independent of the real clock.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        // An offline catalogue has no fetch time, so a null QDateTime stands for it and the detail
        // shows only the unreachable message and the error.
        const QDateTime fetched =
            freshness == Freshness::Offline ? QDateTime() : now.addSecs(-60 * ageMinutes);
        QCOMPARE(app::freshnessDetail(freshness, fetched, now, error), detail);
    }
};

PRICELARK_TEST_MAIN(TestStatusLabel)
#include "tst_statuslabel.moc"
