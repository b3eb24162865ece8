#pragma once

#include <QDate>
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

// The token prices that change together under a long-context tier or a time window, US
// dollars per million tokens. The cache prices are absent where the catalogue gives none
// (unknown, never 0); cacheWrite is the five-minute write, cacheWrite1h the one-hour write.
struct TokenPrices {
    double input = 0;
    double output = 0;
    std::optional<double> cacheRead;
    // Initialised, so that prices written {input, output, cacheRead} need not name them.
    std::optional<double> cacheWrite = std::nullopt;
    std::optional<double> cacheWrite1h = std::nullopt;

    friend bool operator==(const TokenPrices&, const TokenPrices&) = default;
};

// The prices of every request whose prompt has more than `minPromptTokens` tokens: the whole
// request is priced at the tier, not only the tokens above the threshold.
struct PriceTier {
    qint64 minPromptTokens = 0;
    TokenPrices prices;

    friend bool operator==(const PriceTier&, const PriceTier&) = default;
};

// The prices from `utcStart` (inclusive) to `utcEnd` (exclusive), times of day in UTC written
// HHMM (1000 is 10:00, 2400 the end of the day), wrapping past midnight; equal times cover the
// whole day. `days` are the ISO weekdays (Monday 1 … Sunday 7) on which the window opens, or
// absent for every day. With `minPromptTokens`, the window prices only the requests whose
// prompt has more tokens than that, and its prices are those of the long-context tier there
// with the window's own over them.
struct PriceWindow {
    int utcStart = 0;
    int utcEnd = 0;
    std::optional<QList<int>> days;
    TokenPrices prices;
    std::optional<qint64> minPromptTokens = std::nullopt;

    friend bool operator==(const PriceWindow&, const PriceWindow&) = default;
};

// Prices beyond input and output, each absent when the catalogue does not give it (unknown,
// never 0). Token prices are per million tokens; the last three are per unit.
struct ExtraPrices {
    std::optional<double> cacheRead;
    std::optional<double> cacheWrite;
    std::optional<double> cacheWrite1h;
    std::optional<double> reasoning; // absent: reasoning tokens are billed as output
    std::optional<double> request;   // per call
    std::optional<double> image;     // per input image
    std::optional<double> webSearch; // per search

    friend bool operator==(const ExtraPrices&, const ExtraPrices&) = default;
};

// The one model record every view and store reads. Prices are US dollars per million tokens.
// Identity is `id`; equality covers every field.
//
// A model with `variablePrice` has no price of its own (a router whose cost depends on the
// model it picks): its input, output and blended prices hold 0 and mean nothing, it has no
// tiers and no windows, and every reader checks the flag before it shows, sorts, compares,
// records or sums a price.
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

    bool variablePrice = false;
    ExtraPrices extraPrices;
    // The catalogue lists a price the record does not itemise (output images, audio, …).
    bool otherCharges = false;
    // Long-context tiers, by minPromptTokens ascending, each threshold once.
    QList<PriceTier> tiers;
    // Time-of-day prices in catalogue order; where windows overlap, the last one listed
    // applies. Windows with a prompt-size condition come among them, in their place.
    QList<PriceWindow> timeWindows;
    // The day the catalogue says the model leaves it; absent when it names none (or a day
    // that is not a date).
    std::optional<QDate> expirationDate;

    // Whether using the model costs nothing at all: no variable price, and no price anywhere
    // above zero (tokens, tiers, windows, per-unit prices, or prices not itemised).
    bool isFree() const;

    // The prices that stand for the model in its history and its price alerts. The top-level
    // prices of a model with time windows are those of the window open when the catalogue was
    // fetched; the basis is the highest of them and every window's, key by key, so it stays
    // put while the windows come and go. Without windows it is the top-level prices. Windows
    // for long prompts only are left out, as the long-context tiers are.
    double basisInputPrice() const;
    double basisOutputPrice() const;
    double basisBlendedPrice() const;

    friend bool operator==(const AIModel&, const AIModel&) = default;
};
Q_DECLARE_METATYPE(AIModel)

size_t qHash(const AIModel& model, size_t seed = 0);

// 0.75 × input + 0.25 × output: the one number that stands for a model's price.
double blendedPriceOf(double input, double output);

// Builds a record from a catalogue entry and, for curated models, its curated entry.
AIModel makeModel(const ORModel& raw, const CuratedModel* meta, bool isNew);
// What the curated entry adds to a catalogue record: tier, tags, score, speed and usage.
void addCuratedFacts(AIModel& model, const CuratedModel& meta);

// The part of `id` before the first slash, skipping empty pieces ("/x" gives "x").
QString providerOf(const QString& id);

// "Anthropic: Claude Opus 4.1" -> "Claude Opus 4.1": the text after the first colon with
// spaces and tabs trimmed; a name without a colon is returned whole, untrimmed.
QString shortName(const QString& name);

// Every field under its own name, absent values null: the sixteen plain fields (with null
// prices for a variable price), then "variablePrice", "otherCharges", "extraPrices" (an
// object), "tiers" and "timeWindows" (arrays of objects; window times as "HHMM" texts, days
// as "Mon" … "Sun", and a window's "minPromptTokens").
QJsonObject modelToJson(const AIModel& model);
// The same for QML (absent values are null variants).
QVariantMap modelToVariantMap(const AIModel& model);
// Reads back what modelToVariantMap wrote after the sixteen plain fields, into `model`. Numbers
// may arrive as any numeric type (JavaScript has only doubles); what is missing or malformed
// stays as the record's default.
void priceDetailsFromMap(const QVariantMap& map, AIModel& model);
