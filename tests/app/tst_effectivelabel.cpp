// The workload's price reads as the app's prices read: a call of three input tokens per output
// token, nothing cached, costs the blended price and shows the same text wherever a price is
// shown; and the calculator, given the same call, costs it the same.

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/models/EffectivePrice.h"
#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Settings.h"
#include "support/TestEnv.h"
#include "text/PriceText.h"
#include "text/StatusLabel.h"
#include "text/ViewText.h"
#include "ui/calculator/CalculatorSettings.h"
#include "ui/calculator/CostCalculator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;
using catalogue::EffectivePrice;
using catalogue::Workload;

Q_DECLARE_METATYPE(Workload)

namespace {

const QDateTime noon = QDateTime(QDate(2026, 8, 19), QTime(12, 0), QTimeZone::utc());

// Every model of a fixture, as the app lists the whole catalogue.
QList<AIModel> catalogueOf(const QString& file) {
    auto decoded = decodeCatalogue(testenv::fixture(file));
    if (!decoded)
        qFatal("%s: %s", qPrintable(file), qPrintable(decoded.error()));
    return catalogue::catalogueModels(decoded.value());
}

} // namespace

class TestEffectiveLabel : public QObject {
    Q_OBJECT
private slots:
    void sameText_data() {
        QTest::addColumn<QString>("file");
        for (const char* file : {"2025-05-23.json", "2025-11-11.json", "2026-08-19.json"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    // The price is the blended price to the last bit, since a price on a rounding edge
    // ($0.125, $2.5) must round the same way; where it has no number the model's own word
    // ("varies", "$0.04 / image") stands in the label.
    void sameText() {
        QFETCH(QString, file);
        const QList<AIModel> models = catalogueOf(file);
        const QList<EffectivePrice> prices =
            catalogue::effectivePrices(models, Workload{3000, 1000, 0, 0, {}}, noon);
        for (qsizetype i = 0; i < models.size(); ++i) {
            const AIModel& m = models[i];
            const EffectivePrice& p = prices[i];
            if (!p.perMillion) {
                QVERIFY2(ui::priceWord(m), qPrintable(m.id));
                QCOMPARE(app::labelPriceText(m), *ui::priceWord(m));
                continue;
            }
            QCOMPARE(*p.perMillion, m.blendedPrice);
            AIModel shown = m;
            shown.blendedPrice = *p.perMillion;
            QCOMPARE(app::labelPriceText(shown), app::labelPriceText(m));
            QCOMPARE(ui::rowPrice(shown).large, ui::rowPrice(m).large);
            QCOMPARE(ui::priceText(*p.perMillion), ui::priceText(m.blendedPrice));
        }
    }

    void calculatorAgrees_data() {
        QTest::addColumn<Workload>("workload");
        QTest::newRow("agent call") << Workload{50000, 2000, 80, 0, {}};
        QTest::newRow("long prompt over the tiers") << Workload{250000, 2000, 80, 0, {}};
        QTest::newRow("half cached") << Workload{10000, 1000, 50, 0, {}};
        QTest::newRow("blended call") << Workload{3000, 1000, 0, 0, {}};
    }

    // One call of the calculator, without its price per call, is the effective price times
    // the call's tokens; both say when a cache price was wanting, a router varies or the call
    // does not fit.
    void calculatorAgrees() {
        QFETCH(Workload, workload);
        const calc::Workload calculator{workload.inputTokens, workload.outputTokens, 1,
                                        workload.cachedPercent, noon};
        const double tokens = workload.inputTokens + workload.outputTokens;
        qsizetype compared = 0;
        for (const AIModel& m : catalogueOf(u"2026-08-19.json"_s)) {
            const EffectivePrice p = catalogue::effectivePrice(m, workload, noon);
            const std::optional<calc::Row> row = calc::costRow(m, calculator);
            if (!row) {
                QVERIFY2(m.isFree() && p.perMillion == 0.0, qPrintable(m.id));
                continue;
            }
            QCOMPARE(p.exceedsContext, row->fit == calc::Fit::exceedsContext);
            if (row->fit == calc::Fit::varies)
                QVERIFY2(p.varies, qPrintable(m.id));
            if (row->fit != calc::Fit::priced || p.unpriced)
                continue;
            const double perCall = row->perCall - m.extraPrices.request.value_or(0);
            const double expected = *p.perMillion * tokens / 1'000'000;
            QVERIFY2(std::abs(perCall - expected) <= 1e-12 * std::abs(expected),
                     qPrintable(m.id + u": "_s + QString::number(perCall, 'g', 17) +
                                u" against "_s + QString::number(expected, 'g', 17)));
            QCOMPARE(p.noCachePrice, row->noCachePrice);
            ++compared;
        }
        // Most of the catalogue: 234 models take the 250k prompt, over 360 the others.
        QVERIFY(compared > 200);
    }

    // The calculator's fields and the workload are one set of inputs: same ranges, same
    // defaults.
    void sameInputsAsTheCalculator() {
        QCOMPARE(catalogue::maximumTokens, calc::maximumValue);
        QCOMPARE(catalogue::maximumPercent, calc::maximumPercent);
        QTemporaryDir dir;
        auto settings = platform::settingsAt(dir.filePath(u"Pricelark.conf"_s));
        WorkloadSettings workload(*settings);
        const CalculatorSettings fresh(*settings, workload);
        const Workload defaults;
        QCOMPARE(fresh.inputTokens(), defaults.inputTokens);
        QCOMPARE(fresh.outputTokens(), defaults.outputTokens);
        QCOMPARE(fresh.cachedPercent(), defaults.cachedPercent);
    }
};

PRICELARK_TEST_MAIN(TestEffectiveLabel)
#include "tst_effectivelabel.moc"
