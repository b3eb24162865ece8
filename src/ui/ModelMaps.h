#pragma once

#include "catalogue/models/AIModel.h"
#include "text/PriceText.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace ui {

// The inverse of modelToVariantMap: a model from a map of its fields by name, as the
// catalogue store hands them to QML. Missing or null values are absent; numbers may arrive as
// any numeric type (JavaScript has only doubles).
AIModel modelFromMap(const QVariantMap& map);
QList<AIModel> modelsFromList(const QVariantList& list);

// The row's price column for QML: {large, line, tone}, tone being the palette token of the
// large price. For a workload's price also {forWorkload: true, notes ("no cache price, plus per
// call", or ""), facts: [{label, value}] for the details: the effective and the blended price}.
QVariantMap rowPriceToMap(const RowPrice& price, const AIModel& model);

// One optional value from QML: null, undefined and non-numbers are absent.
std::optional<qint64> optionalInt(const QVariant& value);
std::optional<double> optionalDouble(const QVariant& value);
std::optional<QString> optionalText(const QVariant& value);

} // namespace ui
