// The stored price-alert list (a settings value anyone can edit) on any bytes: decoding fails
// with a reason or yields a list that survives its own encoding unchanged, so that saving the
// alerts and reading them back at the next launch never changes or loses one (nor forgets
// which drops were told already).

#include "FuzzSupport.h"

#include "notify/PriceAlert.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = decodePriceAlerts(fuzz::bytesOf(data, size));
    fuzz::checkReason(decoded);
    if (!decoded)
        return 0;
    for (const PriceAlert& alert : decoded.value())
        FUZZ_CHECK(std::isfinite(alert.threshold), alert.modelId);
    fuzz::checkRoundTrip(decoded.value(), encodePriceAlerts, decodePriceAlerts);

    // Alerts with no drop told are written with the two keys every version reads, and nothing
    // else.
    QList<PriceAlert> untold = decoded.value();
    for (PriceAlert& alert : untold)
        alert.notified = false;
    const QByteArray written = encodePriceAlerts(untold);
    for (const QJsonValue& alert : QJsonDocument::fromJson(written).array())
        FUZZ_CHECK(alert.toObject().keys() ==
                       (QStringList{QStringLiteral("modelId"), QStringLiteral("threshold")}),
                   QString::fromUtf8(written));
    return 0;
}
