#pragma once

#include "catalogue/models/AIModel.h"
#include "text/PriceBasis.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// How a model's price reads wherever one is shown: a price that depends on the routed model,
// a model that costs nothing, a model whose tokens are free but which charges per image, per
// call or per search, and the prices beyond input and output in the row's details.
namespace ui {

// "$" and the amount with at least two decimals and as many more as three significant digits
// need, trailing zeros beyond the second dropped: 4 gives "$4.00", 0.13 "$0.13", 0.075
// "$0.075", 0.0125 "$0.0125", 0.005 "$0.005". Per-unit and cache prices are often fractions
// of a cent, which two decimals would show as "$0.00".
QString preciseMoney(double amount);

// What a model whose token prices are 0 charges instead, per image, per call or per search
// (the first of these it has above 0). None for a free or variable model, or when it has a
// token price above 0.
struct UnitPrice {
    double amount = 0;
    QString unit; // "image", "call", "search"

    friend bool operator==(const UnitPrice&, const UnitPrice&) = default;
};
std::optional<UnitPrice> unitPriceOf(const AIModel& model);

// The text that stands for the model's price when its blended price cannot: "varies" for a
// variable price, "free" when nothing is charged, "$0.04 / image" for a unit price, "other
// charges" when the model charges for what the record does not itemise. None when the blended
// price above 0 stands for it (each view formats that in its own way).
std::optional<QString> priceWord(const AIModel& model);

// The row's price column: the large price and the line under it.
struct RowPrice {
    enum class Tone { priced, free, muted };
    QString large;  // "$5.25", "free", "varies", "$0.04", "—"
    QString input;  // "$3.00", "free", "varies"; empty when the line says something else
    QString output; // likewise
    QString line;   // "$3.00 / $15.00", "varies / varies", "per image", "other charges"
    Tone tone = Tone::priced;
    // The large price is the effective price of the user's workload: this one.
    bool forWorkload = false;
    double perMillion = 0;
    // What that price left out or assumed ("no cache price", see workloadNotes).
    QStringList notes;
};
// On a workload's basis the large price is the effective price, written as the blended one,
// wherever it is a number; the line under it stays the model's input and output prices.
RowPrice rowPrice(const AIModel& model, const PriceBasis& basis = {});

// One line of the details' price facts.
struct Fact {
    QString label;
    QString value;

    friend bool operator==(const Fact&, const Fact&) = default;
};

// Input, output, cache read and write ("n/a" when unknown), the one-hour cache write, reasoning
// ("as output" when it has no price of its own), per call, per image and per search (only when
// above 0), each long-context tier and each time window, with the windows' times in `zone` on
// the UTC date of `now`. The window in force at `now` has " · now" after its prices.
QList<Fact> priceFacts(const AIModel& model, const QDateTime& now, const QTimeZone& zone);

// "Over 200k prompt tokens".
QString tierLabel(qint64 minPromptTokens);
// "10:00–01:00 UTC → 11:00–02:00", the local times left out where they are the UTC ones;
// weekdays first when the window opens on some days only ("Sat Sun 10:00–01:00 UTC"); a
// window for long prompts first names their size ("Over 200k prompt tokens, 10:00–01:00 UTC").
QString windowLabel(const PriceWindow& window, QDate utcDate, const QTimeZone& zone);

} // namespace ui
