#pragma once

#include "catalogue/models/AIModel.h"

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

// One optional value from QML: null, undefined and non-numbers are absent.
std::optional<qint64> optionalInt(const QVariant& value);
std::optional<double> optionalDouble(const QVariant& value);
std::optional<QString> optionalText(const QVariant& value);

} // namespace ui
