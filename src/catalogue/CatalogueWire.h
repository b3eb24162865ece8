#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The subset of the OpenRouter model catalogue that the app reads. Private to the catalogue
// code: the rest of the app sees AIModel only.

struct ORPricing {
    std::optional<QString> prompt;
    std::optional<QString> completion;
};

struct ORModel {
    QString id;
    QString name;
    std::optional<qint64> contextLength;
    std::optional<double> created;
    std::optional<QString> description;
    std::optional<ORPricing> pricing;
};

// Strict, all-or-nothing: one entry with a missing `id`/`name` or a value of the wrong JSON
// type rejects the whole document. Missing keys and nulls both give absent optionals; unknown
// keys are ignored; entries keep their order; duplicate ids are kept.
platform::Decoded<QList<ORModel>> decodeCatalogue(const QByteArray& json);

// The same decoder on QJsonDocument alone. decodeCatalogue reads most documents with a faster
// parser and gives exactly this function's answer for every input (a fuzz target compares the
// two); it calls this one for the rest, and for the wording of every error.
platform::Decoded<QList<ORModel>> decodeCatalogueWithQt(const QByteArray& json);

// A price text in dollars per token to dollars per million tokens. Absent text counts as "0";
// text that is not wholly a finite decimal number gives 0. Negative values pass through.
double pricePerMillion(const std::optional<QString>& text);
