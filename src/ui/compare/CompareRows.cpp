#include "ui/compare/CompareRows.h"

#include "text/PriceText.h"
#include "text/ViewText.h"

#include <QSet>

#include <functional>

namespace compare {

namespace {

const QString missing = QStringLiteral("—");

QString optionalNumber(std::optional<qint64> value, const QString& suffix) {
    return value ? QString::number(*value) + suffix : missing;
}

Row row(const QString& label, const QList<AIModel>& models,
        const std::function<QString(const AIModel&)>& text) {
    Row r{label, {}};
    r.values.reserve(models.size());
    for (const AIModel& m : models)
        r.values.append(text(m));
    return r;
}

// A router's price depends on the model it picks: it has no number to show. A model whose
// tokens cost nothing but which charges per image, per call or for what the record does not
// itemise is not free: each price row says what it charges instead, as its row does.
QString priceOf(const AIModel& model, double price) {
    if (model.variablePrice)
        return QStringLiteral("varies");
    if (model.inputPrice == 0 && model.outputPrice == 0 && !model.isFree())
        return ui::priceWord(model).value_or(ui::priceText(price));
    return ui::priceText(price);
}

} // namespace

QList<AIModel> selectedModels(const QList<AIModel>& storeModels, const QStringList& selectedIds) {
    const QSet<QString> wanted(selectedIds.cbegin(), selectedIds.cend());
    QList<AIModel> out;
    for (const AIModel& m : storeModels) {
        if (wanted.contains(m.id))
            out.append(m);
    }
    return out;
}

QStringList headings(const QList<AIModel>& models) {
    QStringList names;
    names.reserve(models.size());
    for (const AIModel& m : models)
        names.append(shortName(m.name));
    return names;
}

QString contextText(std::optional<qint64> context) {
    QString text = ui::contextLabel(context);
    text.chop(QStringLiteral(" ctx").size());
    return text;
}

namespace {

// The effective price of one call of the workload, or what the model's price is instead.
QString workloadPriceOf(const AIModel& model, const ui::PriceBasis& basis) {
    const catalogue::EffectivePrice effective =
        catalogue::effectivePrice(model, *basis.workload, basis.now);
    if (!effective.perMillion)
        return priceOf(model, model.blendedPrice);
    QStringList parts{ui::priceText(*effective.perMillion)};
    parts.append(ui::workloadNotes(effective));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QList<Row> propertyRows(const QList<AIModel>& models, const ui::PriceBasis& basis) {
    QList<Row> rows{
        row(QStringLiteral("Provider"), models, [](const AIModel& m) { return m.provider; }),
        row(QStringLiteral("Tier"), models,
            [](const AIModel& m) { return m.tier ? m.tier->toUpper() : missing; }),
        row(QStringLiteral("Intelligence"), models,
            [](const AIModel& m) { return optionalNumber(m.score, QStringLiteral(" / 100")); }),
        row(QStringLiteral("Speed"), models,
            [](const AIModel& m) { return optionalNumber(m.speed, QStringLiteral(" t/s")); }),
        row(QStringLiteral("Context"), models,
            [](const AIModel& m) { return contextText(m.context); }),
        row(QStringLiteral("$/M input"), models,
            [](const AIModel& m) { return priceOf(m, m.inputPrice); }),
        row(QStringLiteral("$/M output"), models,
            [](const AIModel& m) { return priceOf(m, m.outputPrice); }),
        row(QStringLiteral("$/M blended"), models,
            [](const AIModel& m) { return priceOf(m, m.blendedPrice); }),
        row(QStringLiteral("Tags"), models,
            [](const AIModel& m) { return m.tags.join(QStringLiteral(", ")); }),
    };
    if (basis.workload)
        rows.insert(8, row(QStringLiteral("$/M your workload"), models,
                           [&](const AIModel& m) { return workloadPriceOf(m, basis); }));
    return rows;
}

} // namespace compare
