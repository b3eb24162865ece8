/*
 * Implements the strip's paging and age texts as plain functions of page, model count and time.
 * The arrows, dots and placeholders are all derived from pageCount and visibleCards, so they stay
 * consistent with each other, also for a page past the end.
 */
#include "ui/strip/StripRules.h"

#include <cmath>

namespace strip {

int pageCount(qsizetype modelCount) {
    // Seven models give ceil(7/3) = 3 pages; zero models give 0, which is raised to 1 below.
    const double pages = std::ceil(double(modelCount) / cardsPerPage);
    return std::max(1, int(pages));
}

CardRange visibleCards(int page, qsizetype modelCount) {
    if (page < 0)
        return {};
    // The product is taken in qsizetype; page 2 of 7 models starts at 6 and holds 1 card.
    const qsizetype start = qsizetype(page) * cardsPerPage;
    if (start >= modelCount)
        return {start, 0};
    return {start, std::min<qsizetype>(modelCount - start, cardsPerPage)};
}

int placeholderCount(int page, qsizetype modelCount) {
    return cardsPerPage - int(visibleCards(page, modelCount).count);
}

bool showsLeftArrow(int page) {
    return page >= 1;
}

bool showsRightArrow(int page, qsizetype modelCount) {
    return page < pageCount(modelCount) - 1;
}

bool showsDots(qsizetype modelCount) {
    return pageCount(modelCount) >= 2;
}

QString ago(std::optional<double> created, const QDateTime& now) {
    if (!created)
        return QStringLiteral("—");
    const double seconds = double(now.toMSecsSinceEpoch()) / 1000.0 - *created;
    // Kept in floating point: a corrupt creation time must not overflow an integer.
    const double days = std::trunc(seconds / 86400.0);
    if (!std::isfinite(days))
        return QStringLiteral("—");
    // A creation time in the future gives zero or negative days, which also read as today.
    if (days < 1)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("yest.");
    if (days < 7)
        return QString::number(days, 'f', 0) + QStringLiteral("d ago");
    // Ten days give floor(10/7) = 1, so "1w ago"; 45 days reach the last line as floor(45/30) = 1,
    // "1mo ago".
    if (days < 30)
        return QString::number(std::floor(days / 7), 'f', 0) + QStringLiteral("w ago");
    return QString::number(std::floor(days / 30), 'f', 0) + QStringLiteral("mo ago");
}

} // namespace strip
