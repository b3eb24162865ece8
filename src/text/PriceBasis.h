#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/EffectivePrice.h"
#include "catalogue/models/Workload.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What a shown, sorted or labelled price stands for: a model's blended price, or, once the user
// prices models for their workload, the effective price of one call of it.
namespace ui {

struct PriceBasis {
    // None: the blended price, as everywhere before the workload existed.
    std::optional<catalogue::Workload> workload;
    // When the call is made (a window for long prompts may be open then).
    QDateTime now;

    friend bool operator==(const PriceBasis&, const PriceBasis&) = default;
};

// The basis of a workload's text (catalogue::workloadText, as WorkloadSettings::appliedText
// gives it); the blended price for an empty text or one that does not read.
PriceBasis basisOf(const QString& workloadText, const QDateTime& now);

// The effective price of `model` on `basis`, when the basis is a workload and the price is a
// number there (not "varies", not a model priced per image, not a call of no tokens): the
// number that stands for the model's price in rows, sorts and labels. None otherwise, where the
// blended price and the model's own words stand as before.
std::optional<double> workloadPrice(const AIModel& model, const PriceBasis& basis);

// What the effective price of a model left out or assumed, as short notes for the interface:
// "no cache price" (cached input priced as input), "no write price" (likewise for the
// lifetime's cache writes), "plus per call", "exceeds context". Empty without a workload.
QStringList workloadNotes(const catalogue::EffectivePrice& price);

} // namespace ui
