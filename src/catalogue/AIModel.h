#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct ORModel;
struct CuratedModel;

// The one model record every view and store reads. Prices are US dollars per million tokens.
// Identity is `id`; equality covers every field.
struct AIModel {
    QString id;
    QString name;
    QString provider;
    std::optional<qint64> context;
    double inputPrice = 0;
    double outputPrice = 0;
    double blendedPrice = 0;
    QString description;
    std::optional<QString> tier;
    QStringList tags;
    std::optional<qint64> score;
    std::optional<qint64> speed;
    std::optional<double> created;
    bool isNew = false;
    std::optional<qint64> usageRank;
    std::optional<qint64> usageTrend7d;

    friend bool operator==(const AIModel&, const AIModel&) = default;
};
Q_DECLARE_METATYPE(AIModel)

size_t qHash(const AIModel& model, size_t seed = 0);

// Builds a record from a catalogue entry and, for curated models, its curated entry.
AIModel makeModel(const ORModel& raw, const CuratedModel* meta, bool isNew);

// The part of `id` before the first slash, skipping empty pieces ("/x" gives "x").
QString providerOf(const QString& id);

// "Anthropic: Claude Opus 4.1" -> "Claude Opus 4.1": the text after the first colon with
// spaces and tabs trimmed; a name without a colon is returned whole, untrimmed.
QString shortName(const QString& name);

// The sixteen fields under their own names; absent values are null.
QJsonObject modelToJson(const AIModel& model);
// The same for QML (absent values are null variants).
QVariantMap modelToVariantMap(const AIModel& model);
