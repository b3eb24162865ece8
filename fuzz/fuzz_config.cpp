// The configuration document on any body: decoding either fails with a reason or yields a
// document that survives its own encoding unchanged (the cache and the tests rely on
// decode(encode(x)) == x), and whose encoding is stable.

#include "FuzzSupport.h"

#include "config/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = decodeRemoteConfig(fuzz::bytesOf(data, size));
    if (!decoded) {
        FUZZ_CHECK(!decoded.error().isEmpty(), QStringLiteral("a failure without a reason"));
        return 0;
    }
    const RemoteConfig& config = decoded.value();
    const QByteArray encoded = encodeRemoteConfig(config);
    const auto again = decodeRemoteConfig(encoded);
    FUZZ_CHECK(again.ok(), again.error() + QStringLiteral("\n  encoded: ") +
                               QString::fromUtf8(encoded));
    FUZZ_CHECK(again.value() == config, QString::fromUtf8(encoded));
    FUZZ_CHECK(encodeRemoteConfig(again.value()) == encoded, QString::fromUtf8(encoded));
    return 0;
}
