#pragma once

#include "platform/core/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One provider's offer of a model, from the model's endpoints route
// (GET <catalogue>/<author>/<slug>/endpoints, with the user's API key). Prices are US dollars
// per million tokens, converted like the catalogue's.
struct ProviderOffer {
    QString provider;                    // provider_name
    double inputPrice = 0;               // pricing.prompt
    double outputPrice = 0;              // pricing.completion
    std::optional<qint64> context;       // context_length, tokens
    std::optional<QString> quantization; // "fp8", "int4", ...
    std::optional<double> uptime30m;     // uptime_last_30m, percent
    std::optional<double> uptime1d;      // uptime_last_1d, percent
    std::optional<double> latencyMs;     // latency_last_30m.p50: time to the first token
    std::optional<double> throughput;    // throughput_last_30m.p50, tokens per second
    // A negative price ("-1") is how a router says that its price depends on the model it
    // picks, as in the catalogue: the offer then has no price of its own (both prices 0).
    bool variablePrice = false;
    // A price text that is not a number ("", "N/A"): the offer's price is not known, which is
    // not free. Both prices are 0 and mean nothing.
    bool unpriced = false;

    // Weighted like a model's blended price: three quarters input, one quarter output.
    double blendedPrice() const { return 0.75 * inputPrice + 0.25 * outputPrice; }

    friend bool operator==(const ProviderOffer&, const ProviderOffer&) = default;
};

// Strict at the keys above, tolerant of every other key; all or nothing. `data.endpoints` is
// required, and in each endpoint `provider_name` and `pricing` with its `prompt` and
// `completion` texts; the rest may be missing or null. A latency or throughput object needs
// its `p50`.
platform::Decoded<QList<ProviderOffer>> decodeProviderOffers(const QByteArray& json);

// Cheapest first by blended price, then offers whose price varies, then those without a price;
// equal prices keep the document's order.
QList<ProviderOffer> cheapestFirst(QList<ProviderOffer> offers);

// The offer for QML under the field names above, plus "blendedPrice"; absent values are null.
// The prices of an offer whose price varies or is not known are null too.
QVariantMap offerToVariantMap(const ProviderOffer& offer);
