#include "catalogue/CatalogueWire.h"

#include "catalogue/CatalogueWireFast.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>

using platform::jsonPath;
using platform::JsonReader;

namespace {

bool decodePricing(JsonReader& r, const QJsonObject& o, const QString& path, ORPricing& p) {
    return r.optionalString(o, QStringLiteral("prompt"), path, p.prompt) &&
           r.optionalString(o, QStringLiteral("completion"), path, p.completion);
}

bool decodeEntry(JsonReader& r, const QJsonValue& v, const QString& path, ORModel& m) {
    if (!v.isObject())
        return r.fail(path, QStringLiteral("an object"));
    const QJsonObject o = v.toObject();
    std::optional<QJsonObject> pricing;
    if (!(r.string(o, QStringLiteral("id"), path, m.id) &&
          r.string(o, QStringLiteral("name"), path, m.name) &&
          r.optionalInteger(o, QStringLiteral("context_length"), path, m.contextLength) &&
          r.optionalNumber(o, QStringLiteral("created"), path, m.created) &&
          r.optionalString(o, QStringLiteral("description"), path, m.description) &&
          r.optionalObject(o, QStringLiteral("pricing"), path, pricing)))
        return false;
    if (pricing) {
        ORPricing p;
        if (!decodePricing(r, *pricing, jsonPath(path, QStringLiteral("pricing")), p))
            return false;
        m.pricing = std::move(p);
    }
    return true;
}

} // namespace

platform::Decoded<QList<ORModel>> decodeCatalogue(const QByteArray& json) {
    if (auto models = catalogue::detail::decodeCatalogueFast(json))
        return std::move(*models);
    return decodeCatalogueWithQt(json);
}

platform::Decoded<QList<ORModel>> decodeCatalogueWithQt(const QByteArray& json) {
    using Result = platform::Decoded<QList<ORModel>>;
    QString why;
    const auto parsed = platform::parseJson(json, why);
    if (!parsed)
        return Result::failure(QStringLiteral("The catalogue is %1.").arg(why));
    if (!parsed->isObject())
        return Result::failure(QStringLiteral("The catalogue is not a JSON object."));

    JsonReader reader;
    QJsonArray data;
    if (!reader.array(parsed->toObject(), QStringLiteral("data"), QString(), data))
        return Result::failure(QStringLiteral("The catalogue is invalid: %1.").arg(reader.error));

    QList<ORModel> models;
    models.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        ORModel m;
        if (!decodeEntry(reader, data.at(i), jsonPath(QStringLiteral("data"), i), m))
            return Result::failure(
                QStringLiteral("The catalogue is invalid: %1.").arg(reader.error));
        models.append(std::move(m));
    }
    return models;
}

double pricePerMillion(const std::optional<QString>& text) {
    if (!text)
        return 0;
    const QByteArray utf8 = text->toUtf8();
    double value = 0;
    const char* begin = utf8.constData();
    const char* end = begin + utf8.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole text must be the number; "nan" and "inf" parse but mean nothing as a price,
    // and neither does a text such as "1e308" that only overflows once scaled.
    const double perMillion = value * 1'000'000.0;
    if (ec != std::errc() || ptr != end || !std::isfinite(perMillion))
        return 0;
    return perMillion;
}
