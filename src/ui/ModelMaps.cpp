#include "ui/ModelMaps.h"

#include "text/ViewText.h"

#include <cmath>

namespace ui {

namespace {

bool present(const QVariant& value) {
    return value.isValid() && !value.isNull();
}

} // namespace

std::optional<qint64> optionalInt(const QVariant& value) {
    const auto number = optionalDouble(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return value.toLongLong();
}

std::optional<double> optionalDouble(const QVariant& value) {
    if (!present(value))
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QString> optionalText(const QVariant& value) {
    return present(value) ? std::optional<QString>(value.toString()) : std::nullopt;
}

AIModel modelFromMap(const QVariantMap& map) {
    AIModel m;
    m.id = map.value(QStringLiteral("id")).toString();
    m.name = map.value(QStringLiteral("name")).toString();
    m.provider = map.value(QStringLiteral("provider")).toString();
    m.context = optionalInt(map.value(QStringLiteral("context")));
    m.inputPrice = map.value(QStringLiteral("inputPrice")).toDouble();
    m.outputPrice = map.value(QStringLiteral("outputPrice")).toDouble();
    m.blendedPrice = map.value(QStringLiteral("blendedPrice")).toDouble();
    m.description = map.value(QStringLiteral("description")).toString();
    m.tier = optionalText(map.value(QStringLiteral("tier")));
    m.tags = map.value(QStringLiteral("tags")).toStringList();
    m.score = optionalInt(map.value(QStringLiteral("score")));
    m.speed = optionalInt(map.value(QStringLiteral("speed")));
    m.created = optionalDouble(map.value(QStringLiteral("created")));
    m.isNew = map.value(QStringLiteral("isNew")).toBool();
    m.usageRank = optionalInt(map.value(QStringLiteral("usageRank")));
    m.usageTrend7d = optionalInt(map.value(QStringLiteral("usageTrend7d")));
    if (const auto day = optionalText(map.value(QStringLiteral("expirationDate")))) {
        const QDate date = QDate::fromString(*day, Qt::ISODate);
        if (date.isValid())
            m.expirationDate = date;
    }
    priceDetailsFromMap(map, m);
    return m;
}

QList<AIModel> modelsFromList(const QVariantList& list) {
    QList<AIModel> models;
    models.reserve(list.size());
    for (const QVariant& entry : list)
        models.append(modelFromMap(entry.toMap()));
    return models;
}

QVariantMap rowPriceToMap(const RowPrice& price, const AIModel& model) {
    const auto tone = [&] {
        switch (price.tone) {
        case RowPrice::Tone::free:
            return QStringLiteral("good");
        case RowPrice::Tone::muted:
            return QStringLiteral("dim");
        case RowPrice::Tone::priced:
            break;
        }
        return QStringLiteral("text");
    };
    QVariantMap map{{QStringLiteral("large"), price.large},
                    {QStringLiteral("line"), price.line},
                    {QStringLiteral("tone"), tone()}};
    if (!price.forWorkload)
        return map;
    const QString notes = price.notes.join(QStringLiteral(", "));
    QString workload = preciseMoney(price.perMillion) + QStringLiteral(" / M");
    if (!notes.isEmpty())
        workload += QStringLiteral(" · ") + notes;
    const auto fact = [](const QString& label, const QString& value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    map.insert(QStringLiteral("forWorkload"), true);
    map.insert(QStringLiteral("notes"), notes);
    map.insert(QStringLiteral("facts"),
               QVariantList{fact(QStringLiteral("Your workload"), workload),
                            fact(QStringLiteral("Blended (3:1)"),
                                 preciseMoney(model.blendedPrice) + QStringLiteral(" / M"))});
    return map;
}

} // namespace ui
