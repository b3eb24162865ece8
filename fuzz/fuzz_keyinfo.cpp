// The key information (the spending of the user's key) on any bytes: decoding fails with a
// reason or yields finite figures, and only from a document that states its limit, so that a
// missing limit never reads as no limit.

#include "FuzzSupport.h"

#include "catalogue/keyed/KeyInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto decoded = decodeKeyInfo(bytes);
    fuzz::checkReason(decoded);
    if (!decoded)
        return 0;
    const KeyInfo& info = decoded.value();
    FUZZ_CHECK(
        std::isfinite(info.usage) && fuzz::finiteOrAbsent(info.limit) &&
            fuzz::finiteOrAbsent(info.limitRemaining) && fuzz::finiteOrAbsent(info.usageDaily) &&
            fuzz::finiteOrAbsent(info.usageWeekly) && fuzz::finiteOrAbsent(info.usageMonthly),
        QString::fromUtf8(bytes));
    const QJsonValue limit = QJsonDocument::fromJson(bytes)
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("limit"));
    FUZZ_CHECK(info.limit ? limit.isDouble() : limit.isNull(), QString::fromUtf8(bytes));
    return 0;
}
