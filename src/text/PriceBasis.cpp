/*
 * Builds the basis prices are compared on and reads prices and notes off it; a basis without a
 * workload stands for the blended price.
 */
#include "text/PriceBasis.h"

namespace ui {

PriceBasis basisOf(const QString& workloadText, const QDateTime& now) {
    // Empty or unreadable workload text gives the blended price, with the time kept either way.
    if (workloadText.isEmpty())
        return {std::nullopt, now};
    auto parsed = catalogue::parseWorkload(workloadText);
    if (!parsed)
        return {std::nullopt, now};
    return {std::move(parsed).value(), now};
}

std::optional<double> workloadPrice(const AIModel& model, const PriceBasis& basis) {
    if (!basis.workload)
        return std::nullopt;
    // None too when effectivePrice has no per-million number for this model.
    return catalogue::effectivePrice(model, *basis.workload, basis.now).perMillion;
}

QStringList workloadNotes(const catalogue::EffectivePrice& price) {
    QStringList notes;
    if (price.noCachePrice)
        notes.append(QStringLiteral("no cache price"));
    if (price.noCacheWritePrice)
        notes.append(QStringLiteral("no write price"));
    if (price.chargesPerCall)
        notes.append(QStringLiteral("plus per call"));
    if (price.exceedsContext)
        notes.append(QStringLiteral("exceeds context"));
    return notes;
}

} // namespace ui
