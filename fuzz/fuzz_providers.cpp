// A model's provider list (the endpoints route, read with the user's key) on any bytes:
// decoding fails with a reason or yields one offer per listed endpoint, every number finite,
// no price negative, an offer whose price text is not a number unpriced (never free), and the
// cheapest-first order is a stable sort of those same offers: priced ones first, then those
// whose price varies, then the unpriced ones.

#include "FuzzSupport.h"

#include "catalogue/keyed/ProviderOffers.h"
#include "catalogue/wire/CatalogueWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto decoded = decodeProviderOffers(bytes);
    fuzz::checkReason(decoded);
    if (!decoded)
        return 0;
    const QList<ProviderOffer>& offers = decoded.value();
    const QJsonArray endpoints = QJsonDocument::fromJson(bytes)
                                     .object()
                                     .value(QStringLiteral("data"))
                                     .toObject()
                                     .value(QStringLiteral("endpoints"))
                                     .toArray();
    const qsizetype listed = endpoints.size();
    FUZZ_CHECK(offers.size() == listed,
               QStringLiteral("%1 offers of %2").arg(offers.size()).arg(listed));
    for (qsizetype i = 0; i < offers.size() && i < listed; ++i) {
        const QJsonObject pricing =
            endpoints.at(i).toObject().value(QStringLiteral("pricing")).toObject();
        const bool numbers =
            shiftedDecimal(pricing.value(QStringLiteral("prompt")).toString(), 6) &&
            shiftedDecimal(pricing.value(QStringLiteral("completion")).toString(), 6);
        FUZZ_CHECK(offers[i].unpriced == !numbers, offers[i].provider);
    }
    for (const ProviderOffer& offer : offers) {
        FUZZ_CHECK(std::isfinite(offer.inputPrice) && std::isfinite(offer.outputPrice) &&
                       std::isfinite(offer.blendedPrice()),
                   offer.provider);
        FUZZ_CHECK(offer.inputPrice >= 0 && offer.outputPrice >= 0, offer.provider);
        FUZZ_CHECK(!(offer.unpriced && offer.variablePrice), offer.provider);
        if (offer.unpriced || offer.variablePrice)
            FUZZ_CHECK(offer.inputPrice == 0 && offer.outputPrice == 0, offer.provider);
        FUZZ_CHECK(fuzz::finiteOrAbsent(offer.uptime30m) && fuzz::finiteOrAbsent(offer.uptime1d) &&
                       fuzz::finiteOrAbsent(offer.latencyMs) &&
                       fuzz::finiteOrAbsent(offer.throughput),
                   offer.provider);
    }

    // Cheapest first: the same offers, priced ones by blended price, then those whose price
    // varies, then the unpriced ones, ties in the document's order. The offers are told apart by
    // their place, kept in the provider name of a copy.
    QList<ProviderOffer> numbered = offers;
    for (qsizetype i = 0; i < numbered.size(); ++i)
        numbered[i].provider = QString::number(i);
    const QList<ProviderOffer> sorted = cheapestFirst(numbered);
    FUZZ_CHECK(sorted.size() == numbered.size(), QStringLiteral("offers lost in sorting"));
    QList<bool> seen(numbered.size(), false);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const qsizetype place = sorted[i].provider.toLongLong();
        FUZZ_CHECK(!seen[place], QStringLiteral("offer %1 twice").arg(place));
        seen[place] = true;
        if (i == 0)
            continue;
        const ProviderOffer& before = sorted[i - 1];
        const auto key = [](const ProviderOffer& o) {
            return std::pair(o.unpriced ? 2 : int(o.variablePrice), o.blendedPrice());
        };
        FUZZ_CHECK(key(before) < key(sorted[i]) ||
                       (key(before) == key(sorted[i]) && before.provider.toLongLong() < place),
                   QStringLiteral("offers %1 and %2 out of order").arg(before.provider).arg(place));
    }
    return 0;
}
