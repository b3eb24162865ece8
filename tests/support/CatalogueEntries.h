#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/wire/CatalogueWire.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Catalogue entries for the pricing tests: real ones by id from a fixture, and one-entry
// documents around a pricing object written in the test.
namespace entries {

// deepseek/deepseek-v4-pro of the 2026-08-19 catalogue, priced by the time of day: the
// windows, and the pricing as fetched at 12:00 UTC (off-peak, as in the fixture) and at
// 02:00 UTC (peak).
inline const QByteArray deepseekWindows =
    R"("input_cache_read":"0.000000022","overrides":[{"utc_start":1000,"utc_end":100,
    "prompt":"0.00000066","completion":"0.00000198","input_cache_read":"0.000000022"},
    {"utc_start":100,"utc_end":400,"prompt":"0.00000132","completion":"0.00000396",
    "input_cache_read":"0.000000044"},{"utc_start":400,"utc_end":600,"prompt":"0.00000066",
    "completion":"0.00000198","input_cache_read":"0.000000022"},{"utc_start":600,
    "utc_end":1000,"prompt":"0.00000132","completion":"0.00000396",
    "input_cache_read":"0.000000044"}]})";
inline const QByteArray deepseekOffPeak =
    R"({"prompt":"0.00000066","completion":"0.00000198",)" + deepseekWindows;
inline const QByteArray deepseekPeak =
    R"({"prompt":"0.00000132","completion":"0.00000396",)" + deepseekWindows;

// The entry `id` of the fixture `file`, decoded once per file.
inline ORModel fromFixture(const QString& file, const QString& id) {
    static QHash<QString, QList<ORModel>> decoded;
    if (!decoded.contains(file)) {
        auto catalogue = decodeCatalogue(testenv::fixture(file));
        if (!catalogue)
            qFatal("%s: %s", qPrintable(file), qPrintable(catalogue.error()));
        decoded.insert(file, std::move(catalogue).value());
    }
    for (const ORModel& m : decoded.value(file))
        if (m.id == id)
            return m;
    qFatal("%s has no %s", qPrintable(file), qPrintable(id));
}

// A catalogue document of one entry "a/b" with `pricing` (JSON text) as its pricing.
inline QByteArray document(const QByteArray& pricing) {
    return R"({"data":[{"id":"a/b","name":"A: B","pricing":)" + pricing + "}]}";
}

// The one entry of document(pricing); the test fails when it does not decode.
inline ORModel withPricing(const QByteArray& pricing) {
    const auto decoded = decodeCatalogue(document(pricing));
    if (!decoded || decoded.value().size() != 1)
        qFatal("pricing does not decode: %s", decoded.error().toUtf8().constData());
    return decoded.value().first();
}

inline AIModel model(const ORModel& raw) {
    return makeModel(raw, nullptr, false);
}

// JSON text to a value, for tables that write expected JSON.
inline QJsonValue json(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test: %s", text.constData());
    return doc.array().first();
}

} // namespace entries
