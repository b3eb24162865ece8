// The stored price-alert list (a settings value anyone can edit) on any bytes: decoding fails
// with a reason or yields a list that survives its own encoding unchanged, so that saving the
// alerts and reading them back at the next launch never changes or loses one.

#include "FuzzSupport.h"

#include "notify/PriceAlert.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = decodePriceAlerts(fuzz::bytesOf(data, size));
    fuzz::checkReason(decoded);
    if (!decoded)
        return 0;
    for (const PriceAlert& alert : decoded.value())
        FUZZ_CHECK(std::isfinite(alert.threshold), alert.modelId);
    fuzz::checkRoundTrip(decoded.value(), encodePriceAlerts, decodePriceAlerts);
    return 0;
}
