/*
 * Turns one catalogue change into a short line of English, for the view and the exports alike.
 * changeLine picks a wording by the change's kind. Price changes go through priceLine, which
 * writes both sides with priceValueText and adds a signed percent from percentChange; long-context
 * and time-of-day schedules only say whether prices were added, removed or changed. Wire text
 * becomes an amount through amountOf, shifted 6 places for token prices and 0 for the rest, so the
 * amounts compared are in the unit priceValueText writes. leavingText and leavesSoon count days
 * from a `today` the caller passes, so the same change can read differently from one day to the
 * next.
 */
#include "text/ChangeText.h"

#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Format.h"
#include "text/PriceText.h"
#include "text/ViewText.h"

#include <QLocale>

#include <cmath>

namespace app {

namespace {

using changes::Kind;
using changes::PriceKey;

// Shared by price and context lines, so both read "old → new".
const QString arrow = QStringLiteral(" → ");

// Callers take none as text that is no number and fall back to the text itself.
std::optional<double> amountOf(PriceKey key, const QString& text) {
    return shiftedDecimal(text, changes::isTokenPrice(key) ? 6 : 0);
}

// An absent side reads "—", and text that is no whole number, such as "128k", is shown as it
// stands.
QString contextText(const std::optional<QString>& value) {
    if (!value)
        return QStringLiteral("—");
    bool ok = false;
    const qint64 tokens = value->toLongLong(&ok);
    // contextLabel writes "131k ctx"; the line names the context once, up front.
    return ok ? ui::contextLabel(tokens).chopped(4) : *value;
}

// Only the expiration's new value is read, and none means the date was withdrawn. The first ten
// characters are read as an ISO date, so a full timestamp reads as its day; text that is no date
// follows "Leaves " as it stands.
QString expirationLine(const std::optional<QString>& value, QDate today) {
    if (!value)
        return QStringLiteral("No longer leaving");
    const QDate date = QDate::fromString(value->left(10), Qt::ISODate);
    if (!date.isValid())
        return QStringLiteral("Leaves ") + *value;
    return leavingText(date, today);
}

// Schedules are compared as wholes: a missing old value means added, a missing new one removed,
// anything else changed, with no word on which tier or window moved. Both missing reads as added,
// since the old side is tested first.
QString scheduleLine(const QString& what, const changes::Change& c) {
    if (!c.oldValue)
        return what + QStringLiteral(" prices added");
    if (!c.newValue)
        return what + QStringLiteral(" prices removed");
    return what + QStringLiteral(" prices changed");
}

// "$" and the amount with as many decimals as tell `amount` from `other` (at least two, at
// most ten), for two prices that preciseMoney would write alike ($1.00 and $1.004).
QString moneyApart(double amount, double other) {
    // Tries 2 to 9 decimals and stops at the first that tells the two apart. Worked: 1.004 against
    // 1.0 gives "1.00" both times at two decimals, then "1.004" and "1.000" at three. Amounts
    // still alike at nine decimals get ten.
    for (int decimals = 2; decimals < 10; ++decimals)
        if (platform::fixed(amount, decimals) != platform::fixed(other, decimals))
            return QLatin1Char('$') + platform::fixed(amount, decimals);
    return QLatin1Char('$') + platform::fixed(amount, 10);
}

QString priceLine(const changes::Change& c) {
    // A change without a price key is labelled as Input.
    const PriceKey key = c.key.value_or(PriceKey::Input);
    QString from = priceValueText(key, c.oldValue);
    QString to = priceValueText(key, c.newValue);
    QString percent;
    // Absent text reads as no number.
    const std::optional<double> fromAmount = amountOf(key, c.oldValue.value_or(QString()));
    const std::optional<double> toAmount = amountOf(key, c.newValue.value_or(QString()));
    if (fromAmount && toAmount) {
        const double a = fromAmount.value();
        const double b = toAmount.value();
        // Only two positive amounts that read the same are widened, so "free" and "varies" stay as
        // they are; without this a real change could read "$1.00 → $1.00".
        if (from == to && a > 0 && b > 0) {
            from = moneyApart(a, b);
            to = moneyApart(b, a);
        }
        // The percent needs both sides to be numbers and follows percentChange's rules, so a price
        // rising from free gets none.
        if (const auto change = percentChange(a, b))
            percent = QStringLiteral(" (") + *change + QLatin1Char(')');
    }
    return priceKeyLabel(key) + QLatin1Char(' ') + from + arrow + to + percent;
}

} // namespace

QString priceKeyLabel(PriceKey key) {
    switch (key) {
    case PriceKey::Input:
        return QStringLiteral("Input");
    case PriceKey::Output:
        return QStringLiteral("Output");
    case PriceKey::CacheRead:
        return QStringLiteral("Cache read");
    case PriceKey::CacheWrite:
        return QStringLiteral("Cache write");
    case PriceKey::CacheWrite1h:
        return QStringLiteral("Cache write (1 h)");
    case PriceKey::Reasoning:
        return QStringLiteral("Reasoning");
    case PriceKey::Request:
        return QStringLiteral("Per request");
    case PriceKey::Image:
        return QStringLiteral("Per image");
    case PriceKey::WebSearch:
        return QStringLiteral("Web search");
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}

// Tested in order: absent, no number, below zero, zero, so a negative amount reads "varies" rather
// than as money.
QString priceValueText(PriceKey key, const std::optional<QString>& value) {
    if (!value)
        return QStringLiteral("—");
    const std::optional<double> amount = amountOf(key, *value);
    if (!amount)
        return *value;
    if (*amount < 0)
        return QStringLiteral("varies");
    if (*amount == 0)
        return QStringLiteral("free");
    return ui::preciseMoney(*amount);
}

QString leavingText(QDate date, QDate today) {
    // The C locale keeps month names English whatever the system locale.
    const QLocale c = QLocale::c();
    const QString day = c.toString(
        date, date.year() == today.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"));
    // Negative for a day already past, which reads "Was to leave" with no count; beyond 365 days
    // the count is dropped, and exactly 1 takes the singular.
    const qint64 days = today.daysTo(date);
    if (days < 0)
        return QStringLiteral("Was to leave ") + day;
    if (days == 0)
        return QStringLiteral("Leaves ") + day + QStringLiteral(" (today)");
    if (days > 365)
        return QStringLiteral("Leaves ") + day;
    return QStringLiteral("Leaves %1 (%2 %3)")
        .arg(day)
        .arg(days)
        .arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
}

bool leavesSoon(QDate date, QDate today) {
    // Invalid dates never count. A past day gives a negative count and so counts, as does a day
    // exactly leavingSoonDays ahead.
    return date.isValid() && today.isValid() && today.daysTo(date) <= leavingSoonDays;
}

std::optional<QString> percentChange(double from, double to) {
    // `!(from > 0)` also turns away NaN. Worked: 1.25 to 0.625 gives (0.625 − 1.25) / 1.25 × 100 =
    // −50, written "−50 %"; 100 to 100.4 gives 0.4, below 1, so one decimal, "+0.4 %".
    if (!(from > 0) || !std::isfinite(from) || !std::isfinite(to) || from == to)
        return std::nullopt;
    const double percent = (to - from) / from * 100.0;
    const double size = std::abs(percent);
    const QString digits = size >= 1 ? platform::fixed(size, 0) : platform::fixed(size, 1);
    // U+2212 MINUS SIGN, as a figure is written, not a hyphen.
    return (percent < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + digits +
           QStringLiteral(" %");
}

QString changeLine(const changes::Change& c, QDate today) {
    switch (c.kind) {
    case Kind::Added:
        return QStringLiteral("Added");
    case Kind::Removed:
        return QStringLiteral("Removed");
    case Kind::FreeVariantEnded:
        return QStringLiteral("Free variant ended");
    case Kind::Price:
        return priceLine(c);
    case Kind::Tiers:
        return scheduleLine(QStringLiteral("Long-context"), c);
    case Kind::TimeWindows:
        return scheduleLine(QStringLiteral("Time-of-day"), c);
    case Kind::BecameVariable:
        return QStringLiteral("Price now varies");
    case Kind::StoppedBeingVariable:
        return QStringLiteral("Price no longer varies");
    case Kind::Context:
        return QStringLiteral("Context ") + contextText(c.oldValue) + arrow +
               contextText(c.newValue);
    case Kind::Expiration:
        return expirationLine(c.newValue, today);
    }
    // Reached only for a kind outside the switch.
    return QString();
}

} // namespace app
