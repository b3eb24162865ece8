/*
 * Decodes a model's endpoints document into one ProviderOffer per provider, orders the offers for
 * display and turns each into a map for QML. decodeOffer reads each endpoint's required texts and
 * optional statistics through a shared JsonReader, which keeps the error. decodeProviderOffers
 * fails the whole list on any bad endpoint. Prices become dollars per million tokens. Price texts
 * that are negative or not numbers set variablePrice or unpriced, and both prices are then zeroed.
 */
#include "catalogue/keyed/ProviderOffers.h"

#include "catalogue/wire/CatalogueWire.h"

#include <algorithm>

using platform::jsonPath;
using platform::JsonReader;

namespace {

// The median of a percentile object such as latency_last_30m, when there is one.
bool readMedian(JsonReader& r, const QJsonObject& o, const QString& key, const QString& path,
                std::optional<double>& out) {
    // An absent or null object clears out and succeeds; a present one must hold a numeric p50, and
    // a failure is reported under the object's own path.
    std::optional<QJsonObject> stats;
    if (!r.optionalObject(o, key, path, stats))
        return false;
    out.reset();
    if (!stats)
        return true;
    double median = 0;
    if (!r.number(*stats, QStringLiteral("p50"), jsonPath(path, key), median))
        return false;
    out = median;
    return true;
}

bool decodeOffer(JsonReader& r, const QJsonValue& v, const QString& path, ProviderOffer& offer) {
    if (!v.isObject())
        return r.fail(path, QStringLiteral("an object"));
    const QJsonObject o = v.toObject();
    QJsonObject pricing;
    QString prompt;
    QString completion;
    const QString pricingPath = jsonPath(path, QStringLiteral("pricing"));
    if (!(r.string(o, QStringLiteral("provider_name"), path, offer.provider) &&
          r.object(o, QStringLiteral("pricing"), path, pricing) &&
          r.string(pricing, QStringLiteral("prompt"), pricingPath, prompt) &&
          r.string(pricing, QStringLiteral("completion"), pricingPath, completion) &&
          r.optionalInteger(o, QStringLiteral("context_length"), path, offer.context) &&
          r.optionalString(o, QStringLiteral("quantization"), path, offer.quantization) &&
          r.optionalNumber(o, QStringLiteral("uptime_last_30m"), path, offer.uptime30m) &&
          r.optionalNumber(o, QStringLiteral("uptime_last_1d"), path, offer.uptime1d) &&
          readMedian(r, o, QStringLiteral("latency_last_30m"), path, offer.latencyMs) &&
          readMedian(r, o, QStringLiteral("throughput_last_30m"), path, offer.throughput)))
        return false;
    // pricePerMillion would read a text that is no number as 0, which is free.
    offer.unpriced = !shiftedDecimal(prompt, 6) || !shiftedDecimal(completion, 6);
    // Per-token texts become per-million prices: a prompt of "0.000002" gives an input price of 2.
    offer.inputPrice = pricePerMillion(prompt);
    offer.outputPrice = pricePerMillion(completion);
    // Unpriced takes precedence: an offer with one price text that is no number and the other
    // negative counts only as unpriced.
    offer.variablePrice = !offer.unpriced && (offer.inputPrice < 0 || offer.outputPrice < 0);
    // Zeroing makes both kinds blend to 0 in the sort; offerToVariantMap shows their prices as
    // null.
    if (offer.variablePrice || offer.unpriced) {
        offer.inputPrice = 0;
        offer.outputPrice = 0;
    }
    return true;
}

} // namespace

platform::Decoded<QList<ProviderOffer>> decodeProviderOffers(const QByteArray& json) {
    using Result = platform::Decoded<QList<ProviderOffer>>;
    QString why;
    const auto root = platform::parseJsonObject(json, QStringLiteral("The provider list"), why);
    if (!root)
        return Result::failure(why);

    JsonReader reader;
    QJsonObject data;
    QJsonArray endpoints;
    const auto invalid = [&] {
        return Result::failure(
            QStringLiteral("The provider list is invalid: %1.").arg(reader.error));
    };
    // A missing data object or data.endpoints array fails the whole document with the reader's
    // error.
    if (!reader.object(*root, QStringLiteral("data"), QString(), data) ||
        !reader.array(data, QStringLiteral("endpoints"), QStringLiteral("data"), endpoints))
        return invalid();

    QList<ProviderOffer> offers;
    offers.reserve(endpoints.size());
    // All or nothing: the first endpoint that fails returns the failure and drops the offers
    // already read.
    for (qsizetype i = 0; i < endpoints.size(); ++i) {
        ProviderOffer offer;
        if (!decodeOffer(reader, endpoints.at(i), jsonPath(QStringLiteral("data.endpoints"), i),
                         offer))
            return invalid();
        offers.append(std::move(offer));
    }
    return offers;
}

QList<ProviderOffer> cheapestFirst(QList<ProviderOffer> offers) {
    // Priced offers, then those whose price varies, then those without a price.
    const auto group = [](const ProviderOffer& o) { return o.unpriced ? 2 : o.variablePrice; };
    // The sort is stable, so equal prices keep the document's order; unpriced and variable offers
    // all blend to 0 and so keep it within their groups. Offers A unpriced, B at 3, C variable and
    // D at 1 come out D, B, C, A.
    std::stable_sort(offers.begin(), offers.end(), [&](const auto& a, const auto& b) {
        if (group(a) != group(b))
            return group(a) < group(b);
        return a.blendedPrice() < b.blendedPrice();
    });
    return offers;
}

QVariantMap offerToVariantMap(const ProviderOffer& offer) {
    // Serves every optional field whatever its type, giving null when it is empty.
    const auto orNull = [](const auto& value) {
        return value ? QVariant::fromValue(*value) : QVariant::fromValue(nullptr);
    };
    const auto price = [&](double value) {
        return offer.variablePrice || offer.unpriced ? QVariant::fromValue(nullptr)
                                                     : QVariant(value);
    };
    return {
        {QStringLiteral("provider"), offer.provider},
        {QStringLiteral("inputPrice"), price(offer.inputPrice)},
        {QStringLiteral("outputPrice"), price(offer.outputPrice)},
        {QStringLiteral("blendedPrice"), price(offer.blendedPrice())},
        {QStringLiteral("variablePrice"), offer.variablePrice},
        {QStringLiteral("unpriced"), offer.unpriced},
        {QStringLiteral("context"), orNull(offer.context)},
        {QStringLiteral("quantization"), orNull(offer.quantization)},
        {QStringLiteral("uptime30m"), orNull(offer.uptime30m)},
        {QStringLiteral("uptime1d"), orNull(offer.uptime1d)},
        {QStringLiteral("latencyMs"), orNull(offer.latencyMs)},
        {QStringLiteral("throughput"), orNull(offer.throughput)},
    };
}
