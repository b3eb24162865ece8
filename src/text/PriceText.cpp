/*
 * Writes prices for the views, with preciseMoney as the money format everything here shares.
 * unitPriceOf, priceWord and rowPrice decide how a model's price reads, testing a variable price,
 * then a blended price or a free model, then a price per unit, then other charges, the order
 * pricePlace also uses apart from its workload step; rowPrice then lets a workload's effective
 * price replace the large figure. priceFacts lists every price of a model for its details, naming
 * long-context tiers with tierLabel and time windows with windowLabel, the latter with local hours
 * where the zone shifts them.
 */
#include "text/PriceText.h"

#include "catalogue/models/Pricing.h"
#include "platform/core/Format.h"
#include "text/ViewText.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Shared by priceWord, rowPrice and priceFacts, so every variable price reads alike.
const QString varies = QStringLiteral("varies");

QString perMillion(double price) {
    return preciseMoney(price) + QStringLiteral(" / M");
}

QString pairText(const TokenPrices& prices) {
    return preciseMoney(prices.input) + QStringLiteral(" / ") + preciseMoney(prices.output);
}

// A per-unit or reasoning price of 0 is how older catalogues wrote "none": shown as absent,
// never as "$0.00 / search".
std::optional<double> aboveZero(const std::optional<double>& price) {
    return price && *price > 0 ? price : std::nullopt;
}

QString clockText(int hhmm) {
    // An hhmm integer such as 930 reads "09:30".
    return QStringLiteral("%1:%2")
        .arg(hhmm / 100, 2, 10, QLatin1Char('0'))
        .arg(hhmm % 100, 2, 10, QLatin1Char('0'));
}

QString tokenCount(qint64 tokens) {
    // Whole millions and thousands shorten: 2000000 is "2M", 200000 "200k", 1500000 "1500k";
    // anything else is written with English grouping, 1234 as "1,234".
    if (tokens >= 1'000'000 && tokens % 1'000'000 == 0)
        return QStringLiteral("%1M").arg(tokens / 1'000'000);
    if (tokens >= 1'000 && tokens % 1'000 == 0)
        return QStringLiteral("%1k").arg(tokens / 1'000);
    return QLocale(QLocale::English).toString(tokens);
}

} // namespace

QString preciseMoney(double amount) {
    // Decimals grow as the amount shrinks, 2 − floor(log10 amount) kept within 2 to 10: 1.25 gives
    // 2, "$1.25"; 0.0125 gives 4, "$0.0125"; 0.5 gives 3, "0.500", cut back to "$0.50". Zero,
    // negative and non-finite amounts keep 2.
    int decimals = 2;
    if (amount > 0 && std::isfinite(amount))
        decimals = std::clamp(2 - int(std::floor(std::log10(amount))), 2, 10);
    QString text = platform::fixed(amount, decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Trailing zeros go only past the second decimal, and text without a point is left alone.
    while (point >= 0 && text.size() > point + 3 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return QLatin1Char('$') + text;
}

std::optional<UnitPrice> unitPriceOf(const AIModel& model) {
    // Only a fixed price with zero input and output qualifies; the first of image, call and search
    // that is above zero gives the unit.
    if (model.variablePrice || model.inputPrice != 0 || model.outputPrice != 0)
        return std::nullopt;
    const ExtraPrices& e = model.extraPrices;
    if (const auto image = aboveZero(e.image))
        return UnitPrice{*image, QStringLiteral("image")};
    if (const auto request = aboveZero(e.request))
        return UnitPrice{*request, QStringLiteral("call")};
    if (const auto search = aboveZero(e.webSearch))
        return UnitPrice{*search, QStringLiteral("search")};
    return std::nullopt;
}

std::optional<QString> priceWord(const AIModel& model) {
    if (model.variablePrice)
        return varies;
    // None tells the caller to write the number; a word stands in only where no blended price is
    // above zero.
    if (model.blendedPrice > 0)
        return std::nullopt;
    if (model.isFree())
        return QStringLiteral("free");
    if (const auto unit = unitPriceOf(model))
        return preciseMoney(unit->amount) + QStringLiteral(" / ") + unit->unit;
    return QStringLiteral("other charges");
}

RowPrice rowPrice(const AIModel& model, const PriceBasis& basis) {
    RowPrice price;
    if (model.variablePrice) {
        price.large = price.input = price.output = varies;
        price.tone = RowPrice::Tone::muted;
    } else if (model.blendedPrice > 0 || model.isFree()) {
        price.large = blendedPriceText(model.blendedPrice);
        price.input = priceText(model.inputPrice);
        price.output = priceText(model.outputPrice);
        price.tone = model.blendedPrice > 0 ? RowPrice::Tone::priced : RowPrice::Tone::free;
    } else if (const auto unit = unitPriceOf(model)) {
        price.large = preciseMoney(unit->amount);
        price.line = QStringLiteral("per ") + unit->unit;
    } else {
        price.large = QStringLiteral("—");
        price.line = QStringLiteral("other charges");
        price.tone = RowPrice::Tone::muted;
    }
    // Only the per-unit and other-charges branches set the line themselves, so a variable price
    // reads "varies / varies" here.
    if (price.line.isEmpty())
        price.line = price.input + QStringLiteral(" / ") + price.output;
    if (!basis.workload)
        return price;
    const catalogue::EffectivePrice effective =
        catalogue::effectivePrice(model, *basis.workload, basis.now);
    // A workload price that is no number leaves the row at its blended price.
    if (!effective.perMillion)
        return price;
    price.forWorkload = true;
    price.perMillion = *effective.perMillion;
    price.notes = workloadNotes(effective);
    price.large = blendedPriceText(*effective.perMillion);
    // A call that costs nothing on a model that charges for other things is no free model.
    price.tone = *effective.perMillion > 0 || !model.isFree() ? RowPrice::Tone::priced
                                                              : RowPrice::Tone::free;
    // Keeps a model that charges for other things from reading like a free one when this call
    // costs nothing.
    if (*effective.perMillion <= 0 && !model.isFree())
        price.large = QStringLiteral("$0.00");
    return price;
}

QList<Fact> priceFacts(const AIModel& model, const QDateTime& now, const QTimeZone& zone) {
    // Window labels are worked out on today's date in UTC, the clock the windows' hours are
    // written in.
    const QDate utcDate = now.toUTC().date();
    const ExtraPrices& e = model.extraPrices;
    // A router's other prices depend on the routed model as much as its token prices do.
    const QString unknown = model.variablePrice ? varies : QStringLiteral("n/a");
    const auto tokenPrice = [&](double price) {
        return model.variablePrice ? varies : priceText(price) + QStringLiteral(" / M");
    };
    const auto known = [&](const std::optional<double>& price, const QString& absent) {
        return price ? perMillion(*price) : absent;
    };

    QList<Fact> facts{
        {QStringLiteral("Input"), tokenPrice(model.inputPrice)},
        {QStringLiteral("Output"), tokenPrice(model.outputPrice)},
        {QStringLiteral("Cache read"), known(e.cacheRead, unknown)},
        {QStringLiteral("Cache write"), known(e.cacheWrite, unknown)},
    };
    // The one-hour write price shows only when the record has one; the other cache prices always
    // get a line.
    if (e.cacheWrite1h)
        facts.append({QStringLiteral("1 h write"), perMillion(*e.cacheWrite1h)});
    // Without a price of its own, reasoning is billed as output tokens.
    facts.append({QStringLiteral("Reasoning"),
                  known(aboveZero(e.reasoning),
                        model.variablePrice ? varies : QStringLiteral("as output"))});
    const auto perUnit = [&](const char* label, const std::optional<double>& price,
                             const char* unit) {
        if (const auto p = aboveZero(price))
            facts.append({QLatin1String(label),
                          preciseMoney(*p) + QStringLiteral(" / ") + QLatin1String(unit)});
    };
    perUnit("Per call", e.request, "call");
    perUnit("Per image", e.image, "image");
    perUnit("Per search", e.webSearch, "search");
    for (const PriceTier& tier : model.tiers)
        facts.append({tierLabel(tier.minPromptTokens), pairText(tier.prices)});
    // The window in force is matched by address, so " · now" marks the entry of model.timeWindows
    // that windowInForce points to.
    const PriceWindow* inForce = pricing::windowInForce(model, now);
    for (const PriceWindow& window : model.timeWindows)
        facts.append({windowLabel(window, utcDate, zone),
                      pairText(window.prices) +
                          (&window == inForce ? QStringLiteral(" · now") : QString())});
    return facts;
}

QString tierLabel(qint64 minPromptTokens) {
    return QStringLiteral("Over %1 prompt tokens").arg(tokenCount(minPromptTokens));
}

QString windowLabel(const PriceWindow& window, QDate utcDate, const QTimeZone& zone) {
    QString label;
    // Reads "<tier>, <days> hh:mm–hh:mm UTC", followed by " → " and local hours when `zone` shifts
    // them on `utcDate`; both ends go through the same conversion, so only a real shift adds the
    // local part.
    if (window.minPromptTokens)
        label = tierLabel(*window.minPromptTokens) + QStringLiteral(", ");
    if (window.days) {
        // Day names come from the C locale, so they are English short names whatever the system
        // locale.
        for (const int day : *window.days)
            label += QLocale::c().dayName(day, QLocale::ShortFormat) + QLatin1Char(' ');
    }
    label += clockText(window.utcStart) + QStringLiteral("–") + clockText(window.utcEnd) +
             QStringLiteral(" UTC");
    const QTime start = pricing::localTimeOf(window.utcStart, utcDate, zone);
    const QTime end = pricing::localTimeOf(window.utcEnd, utcDate, zone);
    const QTimeZone utc = QTimeZone::utc();
    if (start == pricing::localTimeOf(window.utcStart, utcDate, utc) &&
        end == pricing::localTimeOf(window.utcEnd, utcDate, utc))
        return label;
    const QString format = QStringLiteral("hh:mm");
    return label + QStringLiteral(" → ") + start.toString(format) + QStringLiteral("–") +
           end.toString(format);
}

} // namespace ui
