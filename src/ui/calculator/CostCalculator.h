#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Workload.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The cost calculator's rules: what a workload costs on each curated model, the dollar texts,
// and the input fields' stepping and number parsing.
namespace calc {

struct Workload {
    double inputTokens = 5000;
    double outputTokens = 1500;
    double callsPerMonth = 10000;
    // The share of the input tokens read from the prompt cache, 0 to 100.
    double cachedPercent = 0;
    // When the calls are made: a model's window for long prompts open then prices them.
    // Invalid for no time at all.
    QDateTime when = QDateTime();
    // The share of the input tokens written to the prompt cache, 0 to what the cached share
    // leaves, and the cache's lifetime: only a call with one writes.
    double writtenPercent = 0;
    catalogue::CacheLifetime cacheLifetime = catalogue::CacheLifetime::none;
};

// Whether a model can be priced for the workload.
enum class Fit {
    priced,         // monthlyCost and perCall hold its cost
    exceedsContext, // input plus output tokens per call do not fit its context
    varies,         // its price depends on the model a router picks
};

struct Row {
    QString id;
    QString name;           // short name
    QString tier;           // the curated tier, or "—"
    double monthlyCost = 0; // US dollars; 0 unless priced
    double perCall = 0;     // US dollars; 0 unless priced
    Fit fit = Fit::priced;
    bool noCachePrice = false; // cached input was priced as full input, for want of a cache price
    bool noCacheWritePrice = false; // likewise written input, for want of the lifetime's price
    std::optional<qint64> context;  // the model's context length
    friend bool operator==(const Row&, const Row&) = default;
};

// What the workload costs on one model, or none for a model that costs nothing (isFree()) and
// when there are no calls. The tier that the input tokens per call select (or a window for
// prompts of that size open at `when`) prices the input, the output and the cache reads and
// writes; cached input costs the cache read price, or the input price when there is none, and
// written input the write price of the cache's lifetime, or the input price; a price per call is
// added to each call. A model whose context is known and smaller than the input plus output tokens
// per call cannot take the workload; that comes before a variable price.
std::optional<Row> costRow(const AIModel& model, const Workload& workload);

// One row per model that costs something a month, cheapest first (equal costs keep the order
// of `models`), then the models the workload exceeds, then those whose price varies, each in
// the order of `models`. A priced row whose monthly cost is 0 (its charges lie outside the
// workload, or there are no calls) is left out.
QList<Row> costRows(const QList<AIModel>& models, const Workload& workload);

// "$0.0042", "$0.125", "$12.50", "$1235": more decimals for smaller amounts. The same in every
// locale.
QString money(double value);

// The input fields' range and the stepper's increment, which grows with the value.
inline constexpr double minimumValue = 0;
inline constexpr double maximumValue = 10'000'000;
inline constexpr double maximumPercent = 100;
double stepFor(double value);
// One stepper press up (+1) or down (-1), kept between minimumValue and `maximum`.
double stepped(double value, int direction, double maximum = maximumValue);

// A workload number as the user's locale writes it: grouped, up to three decimals.
QString formatNumber(double value, const QLocale& locale = QLocale());
// The number in `text`, or nothing when the text is not a number in `locale` (also for
// negative, infinite and NaN values: none of them is a workload).
std::optional<double> parseNumber(const QString& text, const QLocale& locale = QLocale());

} // namespace calc
