/*
 * Turns a provider's offer into the short texts of a model row's details, and rebuilds an offer
 * from the map QML hands back. The price text checks unpriced before variablePrice, so an offer
 * flagged both ways reads "n/a". The service text joins only the figures present, in a fixed
 * order. Uptime is cut down to one decimal and never rounded up.
 */
#include "ui/details/OfferText.h"

#include "platform/core/Format.h"
#include "text/PriceText.h"
#include "ui/ModelMaps.h"

#include <QStringList>

#include <cmath>

namespace ui {

namespace {

QString moneyOrFree(double price) {
    // Only an exact zero reads "free"; any other price, however small, goes through preciseMoney.
    return price == 0 ? QStringLiteral("free") : preciseMoney(price);
}

QString withoutTrailingZero(QString number) {
    // Only a trailing ".0" goes: "100.0" becomes "100", while "99.5" stays as it is.
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    return number;
}

} // namespace

QString offerPrices(const ProviderOffer& offer) {
    if (offer.unpriced)
        return QStringLiteral("n/a");
    if (offer.variablePrice)
        return QStringLiteral("varies");
    return moneyOrFree(offer.inputPrice) + QStringLiteral(" / ") + moneyOrFree(offer.outputPrice);
}

QString offerService(const ProviderOffer& offer) {
    QStringList parts;
    QStringList uptimes;
    if (offer.uptime30m)
        uptimes.append(uptimeText(*offer.uptime30m) + QStringLiteral(" (30 min)"));
    if (offer.uptime1d)
        uptimes.append(uptimeText(*offer.uptime1d) + QStringLiteral(" (day)"));
    if (!uptimes.isEmpty())
        parts.append(QStringLiteral("uptime ") + uptimes.join(QStringLiteral(" · ")));
    if (offer.latencyMs)
        parts.append(QStringLiteral("latency ") + latencyText(*offer.latencyMs));
    if (offer.throughput)
        parts.append(QString::number(std::lround(*offer.throughput)) + QStringLiteral(" t/s"));
    return parts.join(QStringLiteral(" · "));
}

QString uptimeText(double percent) {
    // Flooring to tenths before formatting leaves fixed nothing to round up: 99.99 gives 999.9,
    // then 999 tenths, which reads "99.9%".
    return withoutTrailingZero(platform::fixed(std::floor(percent * 10) / 10, 1)) +
           QStringLiteral("%");
}

QString latencyText(double milliseconds) {
    // The unit follows the rounded value: 999.6 ms rounds to 1000, so it reads in seconds as
    // "1.0", then "1 s".
    const long rounded = std::lround(milliseconds);
    if (rounded < 1000)
        return QString::number(rounded) + QStringLiteral(" ms");
    return withoutTrailingZero(platform::fixed(milliseconds / 1000, 1)) + QStringLiteral(" s");
}

ProviderOffer offerFromMap(const QVariantMap& map) {
    ProviderOffer offer;
    offer.provider = map.value(QStringLiteral("provider")).toString();
    // When optionalDouble gives no value the price becomes 0, which offerPrices shows as "free"
    // unless a flag says otherwise.
    offer.inputPrice = optionalDouble(map.value(QStringLiteral("inputPrice"))).value_or(0);
    offer.outputPrice = optionalDouble(map.value(QStringLiteral("outputPrice"))).value_or(0);
    offer.context = optionalInt(map.value(QStringLiteral("context")));
    offer.quantization = optionalText(map.value(QStringLiteral("quantization")));
    offer.uptime30m = optionalDouble(map.value(QStringLiteral("uptime30m")));
    offer.uptime1d = optionalDouble(map.value(QStringLiteral("uptime1d")));
    offer.latencyMs = optionalDouble(map.value(QStringLiteral("latencyMs")));
    offer.throughput = optionalDouble(map.value(QStringLiteral("throughput")));
    // An absent flag reads false, which gives an ordinary priced offer.
    offer.variablePrice = map.value(QStringLiteral("variablePrice")).toBool();
    offer.unpriced = map.value(QStringLiteral("unpriced")).toBool();
    return offer;
}

} // namespace ui
