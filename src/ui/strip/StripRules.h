#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The rules of the recently-added strip: paging three cards at a time, and the short texts a
// card shows. The page index belongs to the main view and is neither reset nor clamped when
// the list changes, so every rule here copes with a page beyond the end of the list.
namespace strip {

inline constexpr int cardsPerPage = 3;

// At least one page, also for an empty list.
int pageCount(qsizetype modelCount);

// The slice of the list shown on `page`: empty when the page starts at or beyond the end.
struct CardRange {
    qsizetype start = 0;
    qsizetype count = 0;
    friend bool operator==(const CardRange&, const CardRange&) = default;
};
CardRange visibleCards(int page, qsizetype modelCount);

// Empty slots that keep the cards of a short page as wide as on a full one.
int placeholderCount(int page, qsizetype modelCount);

bool showsLeftArrow(int page);
bool showsRightArrow(int page, qsizetype modelCount);
bool showsDots(qsizetype modelCount);

// How long ago a model was created: "today", "yest.", "3d ago", "1w ago", "2mo ago", or "—"
// when the time is unknown. Whole days, truncated; a creation time in the future is "today".
QString ago(std::optional<double> created, const QDateTime& now);

} // namespace strip
