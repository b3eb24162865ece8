/*
 * Tests the compare module's row building (column selection, row labels, context and price texts,
 * headings) and the `CompareTable` object that QML draws from. The helpers make bare `AIModel`
 * values, pick a row's values by label and list ids, so each case can compare short string lists.
 * The data-driven cases run one input per row through `contextText` or through a one-column table.
 * The table tests first set the selected ids, then feed model maps from `modelToVariantMap`, and
 * read the price rows by position. Those positions are 5 to 7, the order `labelsInOrder` pins
 * down.
 */
#include "support/FixtureModels.h"
#include "support/TestEnv.h"
#include "ui/compare/CompareRows.h"
#include "ui/compare/CompareTable.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Only id, name and provider are set. The provider is the id's text before the first slash, so
// "x/free" gives "x", which the Provider row checks rely on.
AIModel model(const QString& id, const QString& name) {
    AIModel m;
    m.id = id;
    m.name = name;
    m.provider = id.section(QLatin1Char('/'), 0, 0);
    return m;
}

// A missing label yields a one-item list naming it, so a failed QCOMPARE shows which row was
// absent instead of an empty list.
QStringList values(const QList<compare::Row>& rows, const QString& label) {
    for (const compare::Row& r : rows) {
        if (r.label == label)
            return r.values;
    }
    return {u"<no row %1>"_s.arg(label)};
}

QStringList ids(const QList<AIModel>& models) {
    QStringList out;
    for (const AIModel& m : models)
        out.append(m.id);
    return out;
}

} // namespace

class TestCompareRows : public QObject {
    Q_OBJECT
private slots:
    // Columns follow the store's (curated) order, never the order of selection; ids the store
    // does not hold are left out.
    void columnsFollowTheStore() {
        const QList<AIModel> store{model(u"a/a"_s, u"A"_s), model(u"b/b"_s, u"B"_s),
                                   model(u"c/c"_s, u"C"_s)};
        // The selection is given as c, a, b, but the result follows the store's a, b, c.
        QCOMPARE(ids(compare::selectedModels(store, {u"c/c"_s, u"a/a"_s, u"b/b"_s})),
                 (QStringList{u"a/a"_s, u"b/b"_s, u"c/c"_s}));
        QCOMPARE(ids(compare::selectedModels(store, {u"gone/x"_s, u"b/b"_s})),
                 QStringList{u"b/b"_s});
        QVERIFY(compare::selectedModels(store, {u"gone/x"_s}).isEmpty());
        QVERIFY(compare::selectedModels(store, {}).isEmpty());
    }

    void labelsInOrder() {
        QStringList labels;
        for (const compare::Row& r : compare::propertyRows({model(u"a/a"_s, u"A"_s)}))
            labels.append(r.label);
        QCOMPARE(labels,
                 (QStringList{u"Provider"_s, u"Tier"_s, u"Intelligence"_s, u"Speed"_s, u"Context"_s,
                              u"$/M input"_s, u"$/M output"_s, u"$/M blended"_s, u"Tags"_s}));
    }

    void context_data() {
        QTest::addColumn<std::optional<qint64>>("context");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << std::optional<qint64>() << u"—"_s;
        QTest::newRow("small") << std::optional<qint64>(999) << u"999"_s;
        QTest::newRow("8k") << std::optional<qint64>(8192) << u"8k"_s;
        QTest::newRow("131k") << std::optional<qint64>(131072) << u"131k"_s;
        // 999999 reads 999k, so thousands are cut, not rounded. 1048576 reads 1.0M and 2097152
        // reads 2.1M, so the M form divides by 1000000 and shows one decimal.
        QTest::newRow("999k, not rounded up") << std::optional<qint64>(999999) << u"999k"_s;
        QTest::newRow("1.0M") << std::optional<qint64>(1000000) << u"1.0M"_s;
        QTest::newRow("1.0M from 2^20") << std::optional<qint64>(1048576) << u"1.0M"_s;
        QTest::newRow("2.1M") << std::optional<qint64>(2097152) << u"2.1M"_s;
    }

    void context() {
        QFETCH(std::optional<qint64>, context);
        QFETCH(QString, text);
        QCOMPARE(compare::contextText(context), text);
    }

    // Every row's texts for a fully described model and a bare one, side by side.
    void rowTexts() {
        // Tier "open" is shown as "OPEN" and score 92 as "92 / 100". The bare model sets only a
        // blended price of 0, yet all three price rows read "free" and its empty tags give an
        // empty cell.
        AIModel full = model(u"anthropic/claude"_s, u"Anthropic: Claude Opus 4.1"_s);
        full.tier = u"open"_s;
        full.score = 92;
        full.speed = 80;
        full.context = 200000;
        full.inputPrice = 15;
        full.outputPrice = 75;
        full.blendedPrice = 30;
        full.tags = QStringList{u"coding"_s, u"reasoning"_s, u"vision"_s};
        AIModel bare = model(u"x/free"_s, u"Free thing"_s);
        bare.blendedPrice = 0;
        const QList<compare::Row> rows = compare::propertyRows({full, bare});
        // Headings drop the name's "Provider: " prefix; a name without a colon stays whole.
        QCOMPARE(compare::headings({full, bare}),
                 (QStringList{u"Claude Opus 4.1"_s, u"Free thing"_s}));
        QCOMPARE(values(rows, u"Provider"_s), (QStringList{u"anthropic"_s, u"x"_s}));
        QCOMPARE(values(rows, u"Tier"_s), (QStringList{u"OPEN"_s, u"—"_s}));
        QCOMPARE(values(rows, u"Intelligence"_s), (QStringList{u"92 / 100"_s, u"—"_s}));
        QCOMPARE(values(rows, u"Speed"_s), (QStringList{u"80 t/s"_s, u"—"_s}));
        QCOMPARE(values(rows, u"Context"_s), (QStringList{u"200k"_s, u"—"_s}));
        QCOMPARE(values(rows, u"$/M input"_s), (QStringList{u"$15.00"_s, u"free"_s}));
        QCOMPARE(values(rows, u"$/M output"_s), (QStringList{u"$75.00"_s, u"free"_s}));
        QCOMPARE(values(rows, u"$/M blended"_s), (QStringList{u"$30.00"_s, u"free"_s}));
        QCOMPARE(values(rows, u"Tags"_s), (QStringList{u"coding, reasoning, vision"_s, u""_s}));
    }

    // Each price row of a model whose tokens are free but which charges per image or per call
    // reads that unit price, as its row does; "free" is only for a model that costs nothing.
    // Through the table QML draws, from the store's maps.
    void priceRows_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("prices"); // input, output, blended
        const auto same = [](const QString& text) { return QStringList{text, text, text}; };
        // Models of the 2026-08-19 catalogue.
        QTest::newRow("per image") << u"qwen/qwen-image-3"_s << same(u"$0.003 / image"_s);
        QTest::newRow("per image, a cent")
            << u"x-ai/grok-imagine-image-2.0"_s << same(u"$0.01 / image"_s);
        QTest::newRow("image tokens the record does not itemise")
            << u"recraft/recraft-v4"_s << same(u"other charges"_s);
        QTest::newRow("free") << u"nvidia/nemotron-3-embed-1b:free"_s << same(u"free"_s);
        QTest::newRow("input only")
            << u"openai/text-embedding-3-large"_s << QStringList{u"$0.13"_s, u"free"_s, u"$0.10"_s};
        QTest::newRow("per call") << u"p/per-call"_s << same(u"$0.005 / call"_s);
        QTest::newRow("router") << u"openrouter/auto"_s << same(u"varies"_s);
    }

    void priceRows() {
        QFETCH(QString, id);
        QFETCH(QStringList, prices);
        AIModel m;
        // This id is not in the fixture file, so it is built by hand with only a per-request
        // price. The other ids are loaded from the fixture, and `first()` needs the file to hold
        // them.
        if (id == u"p/per-call"_s) {
            m = model(id, u"P: Per call"_s);
            m.extraPrices.request = 0.005;
        } else {
            m = testenv::fixtureModels(u"2026-08-19.json"_s, {id}).first();
        }
        CompareTable table;
        table.setSelectedIds({id});
        table.setModels({modelToVariantMap(m)});
        QStringList shown;
        // Rows 5 to 7 are $/M input, output and blended; `value(0)` takes the only column, since
        // one id is selected.
        for (const QVariant& row : table.rows().mid(5, 3))
            shown.append(row.toMap().value(u"values"_s).toStringList().value(0));
        QCOMPARE(shown, prices);
    }

    // Two models with the same figures still give two cells each.
    void equalValuesStaySeparate() {
        const QList<compare::Row> rows =
            compare::propertyRows({model(u"p/one"_s, u"One"_s), model(u"p/two"_s, u"Two"_s)});
        QCOMPARE(values(rows, u"Provider"_s), (QStringList{u"p"_s, u"p"_s}));
    }

    // The table QML draws, from the store's model maps: a new list updates the figures and
    // drops the columns of models that left it.
    void tableFromModelMaps() {
        AIModel beta = model(u"b/beta"_s, u"B: Beta"_s);
        beta.inputPrice = 3;
        const QVariantList store{modelToVariantMap(model(u"a/alpha"_s, u"A: Alpha"_s)),
                                 modelToVariantMap(beta),
                                 modelToVariantMap(model(u"c/gamma"_s, u"C: Gamma"_s))};
        CompareTable table;
        table.setSelectedIds({u"c/gamma"_s, u"a/alpha"_s, u"b/beta"_s});
        table.setModels(store);
        // The selection order c, a, b still gives headings in the store's order, with the name
        // prefixes dropped.
        QCOMPARE(table.headings(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.rows().size(), 9);
        const QVariantMap input = table.rows().at(5).toMap();
        QCOMPARE(input.value(u"label"_s).toString(), u"$/M input"_s);
        // Alpha and gamma have no input price set and read "free"; beta's 3 reads "$3.00".
        QCOMPARE(input.value(u"values"_s).toStringList(),
                 (QStringList{u"free"_s, u"$3.00"_s, u"free"_s}));

        QSignalSpy changed(&table, &CompareTable::tableChanged);
        beta.inputPrice = 2;
        // The new list drops gamma and lowers beta's price; the single call emits `tableChanged`
        // once.
        table.setModels({store[0], modelToVariantMap(beta)});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(table.headings(), (QStringList{u"Alpha"_s, u"Beta"_s}));
        QCOMPARE(table.rows().at(5).toMap().value(u"values"_s).toStringList(),
                 (QStringList{u"free"_s, u"$2.00"_s}));
        // With an empty model list no column is left, even though the selected ids are still set.
        table.setModels({});
        QCOMPARE(table.columnCount(), 0);
    }
};

PRICELARK_GUI_TEST_MAIN(TestCompareRows)
#include "tst_compare_rows.moc"
