/*
 * Turns the QML-bound workload properties and the store's model list into display maps for QML,
 * recomputing whenever either changes. rebuild converts the model maps to AIModel values,
 * assembles a calc::Workload, gets the ordered rows from calc::costRows and renders each row as
 * raw numbers plus ready-made texts. rowsChanged fires only when the new list differs from the
 * last one. The other invokables pass straight through to the calc functions, so QML fields follow
 * the same stepping and parsing rules.
 */
#include "ui/calculator/CostCalculatorTable.h"

#include "text/PriceBasis.h"
#include "text/ViewText.h"
#include "tracking/WorkloadSettings.h"
#include "ui/ModelMaps.h"
#include "ui/calculator/CostCalculator.h"

#include <QVariantMap>

CostCalculatorTable::CostCalculatorTable(QObject* parent)
    : QObject(parent) {
    // Every write to a workload property or to models triggers rebuild; the constructor itself
    // does not, so rows stays empty until the first such write.
    connect(this, &CostCalculatorTable::workloadChanged, this, &CostCalculatorTable::rebuild);
    connect(this, &CostCalculatorTable::modelsChanged, this, &CostCalculatorTable::rebuild);
}

namespace {

// Only a priced row shows an amount; a row that exceeds the context or varies has a monthlyCost of
// 0, so it shows a word instead.
QString monthlyText(const calc::Row& row) {
    switch (row.fit) {
    case calc::Fit::exceedsContext:
        return QStringLiteral("exceeds context");
    case calc::Fit::varies:
        return QStringLiteral("varies");
    case calc::Fit::priced:
        break;
    }
    return calc::money(row.monthlyCost) + QStringLiteral(" / mo");
}

QString perCallText(const calc::Row& row) {
    switch (row.fit) {
    case calc::Fit::exceedsContext:
        // For a model the workload does not fit, the per-call column shows its context length,
        // which is the reason it cannot be priced.
        return ui::contextLabel(row.context);
    case calc::Fit::varies:
        return {};
    case calc::Fit::priced:
        break;
    }
    return calc::money(row.perCall) + QStringLiteral(" / call");
}

// What the row's price assumed for want of a cache price, in the words of the rows.
QString noteOf(const calc::Row& row) {
    // Only the row's two cache flags are carried over; the rest of the price keeps its default
    // values, and the notes come back as one comma-joined text.
    catalogue::EffectivePrice assumed;
    assumed.noCachePrice = row.noCachePrice;
    assumed.noCacheWritePrice = row.noCacheWritePrice;
    return ui::workloadNotes(assumed).join(QStringLiteral(", "));
}

} // namespace

void CostCalculatorTable::rebuild() {
    const QList<AIModel> models = ui::modelsFromList(m_models);
    // An unset moment is priced at the current UTC time of this rebuild. A lifetime name that
    // lifetimeNamed does not know falls back to none, so no input counts as written to the cache.
    const calc::Workload workload{
        m_inputTokens,
        m_outputTokens,
        m_callsPerMonth,
        m_cachedPercent,
        m_moment.isValid() ? m_moment : QDateTime::currentDateTimeUtc(),
        m_writtenPercent,
        WorkloadSettings::lifetimeNamed(m_cacheLifetime).value_or(catalogue::CacheLifetime::none)};
    QVariantList rows;
    for (const calc::Row& row : calc::costRows(models, workload)) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), row.id},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("badge"), row.tier.toUpper()},
            {QStringLiteral("monthlyCost"), row.monthlyCost},
            {QStringLiteral("perCall"), row.perCall},
            {QStringLiteral("monthlyText"), monthlyText(row)},
            {QStringLiteral("perCallText"), perCallText(row)},
            {QStringLiteral("note"), noteOf(row)},
        });
    }
    // An unchanged list emits nothing, so QML keeps its delegates when an edit leaves every row
    // the same.
    if (rows == m_rows)
        return;
    m_rows = rows;
    emit rowsChanged();
}

QString CostCalculatorTable::money(double value) const {
    return calc::money(value);
}

QString CostCalculatorTable::formatNumber(double value) const {
    return calc::formatNumber(value);
}

QVariant CostCalculatorTable::parseNumber(const QString& text) const {
    const std::optional<double> value = calc::parseNumber(text);
    // A refused text becomes a QVariant holding nullptr, which QML reads as null, so it stays
    // distinct from a parsed 0.
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

double CostCalculatorTable::stepFor(double value) const {
    return calc::stepFor(value);
}

double CostCalculatorTable::stepped(double value, int direction, double maximum) const {
    return calc::stepped(value, direction, maximum);
}

double CostCalculatorTable::minimumValue() const {
    return calc::minimumValue;
}

double CostCalculatorTable::maximumValue() const {
    return calc::maximumValue;
}

double CostCalculatorTable::maximumPercent() const {
    return calc::maximumPercent;
}
