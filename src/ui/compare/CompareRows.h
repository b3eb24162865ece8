#pragma once

#include "catalogue/models/AIModel.h"
#include "text/PriceBasis.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The comparison grid: one column per selected model, in the store's order, and one row per
// property. Values are laid out by position, so equal texts stay separate cells.
namespace compare {

struct Row {
    QString label;
    QStringList values; // one per model, in the order of the models
    friend bool operator==(const Row&, const Row&) = default;
};

// The store's models whose id is selected, in the store's order; selected ids the store no
// longer holds are left out.
QList<AIModel> selectedModels(const QList<AIModel>& storeModels, const QStringList& selectedIds);

// The heading of each column: the model's short name.
QStringList headings(const QList<AIModel>& models);

// The nine property rows, "Provider" to "Tags"; on a workload's basis a tenth after the blended
// price, "$/M your workload", with what that price assumed ("$0.72 · no cache price").
QList<Row> propertyRows(const QList<AIModel>& models, const ui::PriceBasis& basis = {});

// "131k", "1.0M", "999", or "—" when unknown: the model row's label without its " ctx".
QString contextText(std::optional<qint64> context);

} // namespace compare
