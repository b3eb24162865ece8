#pragma once

#include "platform/core/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The subset of the OpenRouter model catalogue that the app reads. Private to the catalogue
// code: the rest of the app sees AIModel only.

// The price texts of one level of a model's pricing, as the catalogue writes them: dollars
// per token for the token prices, dollars per unit for `request` (per call), `image` (per
// input image) and `web_search` (per search).
struct ORPrices {
    std::optional<QString> prompt;
    std::optional<QString> completion;
    std::optional<QString> inputCacheRead;
    std::optional<QString> inputCacheWrite;
    std::optional<QString> inputCacheWrite1h;
    std::optional<QString> internalReasoning;
    std::optional<QString> request;
    std::optional<QString> image;
    std::optional<QString> webSearch;

    friend bool operator==(const ORPrices&, const ORPrices&) = default;
};

// One entry of `pricing.overrides` whose conditions this app can read. Its prices replace the
// base prices key by key while every condition holds. The decoder keeps only entries with at
// least one condition; an entry with both a prompt size and a time of day is a window for
// long prompts.
struct OROverride {
    // Applies when a request's prompt has strictly more tokens than this.
    std::optional<qint64> minPromptTokens;
    // A time of day in UTC, HHMM (1000 is 10:00): start inclusive, end exclusive, wrapping
    // past midnight; equal times cover the whole day. Both or neither are set.
    std::optional<int> utcStart;
    std::optional<int> utcEnd;
    // ISO weekdays (Monday 1 … Sunday 7) on which the window opens; absent for every day.
    std::optional<QList<int>> utcDays;
    ORPrices prices;

    bool isTimeWindow() const { return utcStart.has_value(); }
    friend bool operator==(const OROverride&, const OROverride&) = default;
};

struct ORPricing : ORPrices {
    QList<OROverride> overrides;
    // A price above zero under a key the app does not itemise (output images, audio, …): a
    // model with zero token prices is not free when this is set.
    bool otherCharges = false;
    // What was read as absent or left out because it had the wrong shape, one line each for
    // the log ("data[3].pricing.image: expected a string or null").
    QStringList ignored;

    friend bool operator==(const ORPricing&, const ORPricing&) = default;
};

struct ORModel {
    QString id;
    QString name;
    std::optional<qint64> contextLength;
    std::optional<double> created;
    std::optional<QString> description;
    std::optional<ORPricing> pricing;
    // The day the model leaves the catalogue, as the catalogue writes it ("2026-12-31"). Read
    // leniently, like the later pricing keys: a value that is not a string is absent.
    std::optional<QString> expirationDate;
};

// Strict, all-or-nothing: one entry with a missing `id`/`name` or a value of the wrong JSON
// type rejects the whole document. Missing keys and nulls both give absent optionals; unknown
// keys are ignored; entries keep their order; duplicate ids are kept.
//
// The pricing keys beyond `prompt` and `completion` came later and are read leniently: a
// value of the wrong shape there is absent (and listed in ORPricing::ignored, which this
// function logs) and never rejects the document.
platform::Decoded<QList<ORModel>> decodeCatalogue(const QByteArray& json);

// The same decoder on QJsonDocument alone. decodeCatalogue reads most documents with a faster
// parser and gives exactly this function's answer for every input (a fuzz target compares the
// two); it calls this one for the rest, and for the wording of every error. It does not log.
platform::Decoded<QList<ORModel>> decodeCatalogueWithQt(const QByteArray& json);

// A price text in dollars per token to dollars per million tokens. Absent text counts as "0";
// text that is not wholly a finite decimal number gives 0. Negative values pass through.
double pricePerMillion(const std::optional<QString>& text);

// A decimal price text times 10^decimalShift, found by moving the decimal point of the text
// (so "0.00000045" shifted by 6 is the double nearest 0.45, not 0.45 times a rounding error).
// Nothing for text that is not wholly a finite decimal number (an optional "-", digits with
// an optional point, an optional exponent; no blanks, no leading "+", no "nan" or "inf"), and
// for values beyond the double range once shifted. Zero is always +0.
std::optional<double> shiftedDecimal(const QString& text, int decimalShift);
