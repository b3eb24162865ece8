#include "catalogue/AIModel.h"

#include "catalogue/CatalogueWire.h"
#include "config/RemoteConfig.h"

#include <QJsonArray>

size_t qHash(const AIModel& m, size_t seed) {
    QtPrivate::QHashCombine combine;
    const auto opt = [](const auto& o) { return o ? qHash(*o) : size_t(0x9e3779b9); };
    seed = combine(seed, m.id);
    seed = combine(seed, m.name);
    seed = combine(seed, m.provider);
    seed = combine(seed, opt(m.context));
    seed = combine(seed, m.inputPrice);
    seed = combine(seed, m.outputPrice);
    seed = combine(seed, m.blendedPrice);
    seed = combine(seed, m.description);
    seed = combine(seed, opt(m.tier));
    seed = combine(seed, m.tags);
    seed = combine(seed, opt(m.score));
    seed = combine(seed, opt(m.speed));
    seed = combine(seed, opt(m.created));
    seed = combine(seed, m.isNew);
    seed = combine(seed, opt(m.usageRank));
    seed = combine(seed, opt(m.usageTrend7d));
    return seed;
}

QString providerOf(const QString& id) {
    const QStringList pieces = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString shortName(const QString& name) {
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return name;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = colon + 1;
    qsizetype end = name.size();
    while (begin < end && blank(name.at(begin)))
        ++begin;
    while (end > begin && blank(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

AIModel makeModel(const ORModel& raw, const CuratedModel* meta, bool isNew) {
    AIModel m;
    m.id = raw.id;
    m.name = raw.name;
    m.provider = providerOf(raw.id);
    m.context = raw.contextLength;
    m.created = raw.created;
    m.inputPrice = pricePerMillion(raw.pricing ? raw.pricing->prompt : std::nullopt);
    m.outputPrice = pricePerMillion(raw.pricing ? raw.pricing->completion : std::nullopt);
    m.blendedPrice = 0.75 * m.inputPrice + 0.25 * m.outputPrice;
    m.description = raw.description.value_or(QString());
    if (meta) {
        m.tier = meta->tier;
        m.tags = meta->tags;
        m.score = meta->score;
        m.speed = meta->speed;
        m.usageRank = meta->usageRank;
        m.usageTrend7d = meta->usageTrend7d;
    }
    m.isNew = isNew;
    return m;
}

namespace {
template <typename T> QJsonValue orNull(const std::optional<T>& o) {
    return o ? QJsonValue(*o) : QJsonValue(QJsonValue::Null);
}
} // namespace

QJsonObject modelToJson(const AIModel& m) {
    return QJsonObject{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("name"), m.name},
        {QStringLiteral("provider"), m.provider},
        {QStringLiteral("context"), orNull(m.context)},
        {QStringLiteral("inputPrice"), m.inputPrice},
        {QStringLiteral("outputPrice"), m.outputPrice},
        {QStringLiteral("blendedPrice"), m.blendedPrice},
        {QStringLiteral("description"), m.description},
        {QStringLiteral("tier"), orNull(m.tier)},
        {QStringLiteral("tags"), QJsonArray::fromStringList(m.tags)},
        {QStringLiteral("score"), orNull(m.score)},
        {QStringLiteral("speed"), orNull(m.speed)},
        {QStringLiteral("created"), orNull(m.created)},
        {QStringLiteral("isNew"), m.isNew},
        {QStringLiteral("usageRank"), orNull(m.usageRank)},
        {QStringLiteral("usageTrend7d"), orNull(m.usageTrend7d)},
    };
}

QVariantMap modelToVariantMap(const AIModel& model) {
    return modelToJson(model).toVariantMap();
}
