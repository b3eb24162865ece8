#include "catalogue/changes/CatalogueBaseline.h"

#include "catalogue/wire/CatalogueWirePricing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace changes {

namespace {

// The price keys as the catalogue writes them, each read back by the catalogue's own decoder.
const std::array<QLatin1String, priceKeyCount> wirePriceKeys{
    QLatin1String("prompt"),
    QLatin1String("completion"),
    QLatin1String("input_cache_read"),
    QLatin1String("input_cache_write"),
    QLatin1String("input_cache_write_1h"),
    QLatin1String("internal_reasoning"),
    QLatin1String("request"),
    QLatin1String("image"),
    QLatin1String("web_search"),
};

void insertPrices(QJsonObject& o, const ORPrices& prices) {
    for (const QLatin1String key : wirePriceKeys)
        if (const std::optional<QString>& price = prices.*catalogue::detail::priceMember(key))
            o.insert(key, *price);
}

QJsonObject overrideJson(const OROverride& entry) {
    QJsonObject o;
    if (entry.minPromptTokens)
        o.insert(QStringLiteral("min_prompt_tokens"), *entry.minPromptTokens);
    if (entry.utcStart)
        o.insert(QStringLiteral("utc_start"), *entry.utcStart);
    if (entry.utcEnd)
        o.insert(QStringLiteral("utc_end"), *entry.utcEnd);
    if (entry.utcDays) {
        QJsonArray days;
        for (const int day : *entry.utcDays)
            days.append(day);
        o.insert(QStringLiteral("utc_days"), days);
    }
    insertPrices(o, entry.prices);
    return o;
}

QJsonObject entryJson(const ORModel& entry) {
    QJsonObject o{{QStringLiteral("id"), entry.id}, {QStringLiteral("name"), entry.name}};
    if (entry.contextLength)
        o.insert(QStringLiteral("context_length"), *entry.contextLength);
    if (entry.expirationDate)
        o.insert(QStringLiteral("expiration_date"), *entry.expirationDate);
    if (entry.pricing) {
        QJsonObject pricing;
        insertPrices(pricing, *entry.pricing);
        if (!entry.pricing->overrides.isEmpty()) {
            QJsonArray overrides;
            for (const OROverride& schedule : entry.pricing->overrides)
                overrides.append(overrideJson(schedule));
            pricing.insert(QStringLiteral("overrides"), overrides);
        }
        o.insert(QStringLiteral("pricing"), pricing);
    }
    return o;
}

} // namespace

QByteArray encodeBaseline(const CatalogueSnapshot& snapshot) {
    QJsonArray data;
    for (const ORModel& entry : snapshot.entries)
        data.append(entryJson(entry));
    const QJsonValue fetchedAt = snapshot.fetchedAt.isValid()
                                     ? QJsonValue(snapshot.fetchedAt.toUTC().toString(Qt::ISODate))
                                     : QJsonValue();
    return platform::toStoredJson(QJsonDocument(QJsonObject{
        {QStringLiteral("version"), baselineVersion},
        {QStringLiteral("fetchedAt"), fetchedAt},
        {QStringLiteral("data"), data},
    }));
}

platform::Decoded<CatalogueSnapshot> decodeBaseline(const QByteArray& json) {
    using Result = platform::Decoded<CatalogueSnapshot>;
    QString why;
    const std::optional<QJsonObject> root =
        platform::parseJsonObject(json, QStringLiteral("The baseline"), why);
    if (!root)
        return Result::failure(why);
    platform::JsonReader reader;
    qint64 version = 0;
    std::optional<QString> fetchedAt;
    if (!reader.integer(*root, QStringLiteral("version"), QString(), version) ||
        !reader.optionalString(*root, QStringLiteral("fetchedAt"), QString(), fetchedAt))
        return Result::failure(reader.error);
    if (version != baselineVersion)
        return Result::failure(
            QStringLiteral("it is of format version %1, not %2").arg(version).arg(baselineVersion));
    CatalogueSnapshot snapshot;
    if (fetchedAt) {
        snapshot.fetchedAt = QDateTime::fromString(*fetchedAt, Qt::ISODate).toUTC();
        if (!snapshot.fetchedAt.isValid())
            return Result::failure(QStringLiteral("fetchedAt: expected a time"));
    }
    auto entries = decodeCatalogue(json);
    if (!entries)
        return Result::failure(entries.error());
    snapshot.entries = std::move(entries).value();
    return snapshot;
}

} // namespace changes
