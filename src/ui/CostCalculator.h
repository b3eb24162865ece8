#pragma once

#include "catalogue/AIModel.h"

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
};

struct Row {
    QString id;
    QString name;       // short name
    QString tier;       // the curated tier, or "—"
    double monthlyCost; // US dollars
    double perCall;     // US dollars
    friend bool operator==(const Row&, const Row&) = default;
};

// One row per model that costs something a month, cheapest first; equal costs keep the order
// of `models`.
QList<Row> costRows(const QList<AIModel>& models, const Workload& workload);

// "$0.0042", "$0.125", "$12.50", "$1235": more decimals for smaller amounts. The same in every
// locale.
QString money(double value);

// The input fields' range and the stepper's increment, which grows with the value.
inline constexpr double minimumValue = 0;
inline constexpr double maximumValue = 10'000'000;
double stepFor(double value);
// One stepper press up (+1) or down (-1), kept inside the range.
double stepped(double value, int direction);

// A workload number as the user's locale writes it: grouped, up to three decimals.
QString formatNumber(double value, const QLocale& locale = QLocale());
// The number in `text`, or nothing when the text is not a number in `locale` (also for
// negative, infinite and NaN values: none of them is a workload).
std::optional<double> parseNumber(const QString& text, const QLocale& locale = QLocale());

} // namespace calc
