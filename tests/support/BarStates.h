#pragma once

// The bar states the status bar formats are tried with: live, stale and offline data as the
// tray holds them.

#include "app/terminal/BarFormats.h"

namespace barstates {

inline const QDateTime fetchedAt(QDate(2026, 8, 19), QTime(14, 5), Qt::UTC);

inline app::BarState live() {
    return {QStringLiteral("✦ GPT-5 $3"),
            QStringLiteral("$3"),
            Freshness::Live,
            fetchedAt,
            {},
            {{QStringLiteral("GPT-5"), QStringLiteral("$3"), QStringLiteral("$1.25 / $10.00")},
             {QStringLiteral("Claude Opus 4.1"), QStringLiteral("$30"),
              QStringLiteral("$15.00 / $75.00")}}};
}

inline app::BarState stale() {
    app::BarState state = live();
    state.freshness = Freshness::Stale;
    state.error = QStringLiteral("HTTP 503: busy");
    return state;
}

// What the tray holds before its first fetch succeeds.
inline app::BarState offline() {
    return {QStringLiteral("✦ Lumenrow"), {}, Freshness::Offline, {},
            QStringLiteral("refused"),    {}};
}

} // namespace barstates
