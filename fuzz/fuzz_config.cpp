// The configuration document on any body: decoding either fails with a reason or yields a
// document that survives its own encoding unchanged (the cache and the tests rely on
// decode(encode(x)) == x), and whose encoding is stable.

#include "FuzzSupport.h"

#include "config/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = decodeRemoteConfig(fuzz::bytesOf(data, size));
    fuzz::checkReason(decoded);
    if (decoded)
        fuzz::checkRoundTrip(decoded.value(), encodeRemoteConfig, decodeRemoteConfig);
    return 0;
}
