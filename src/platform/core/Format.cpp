#include "platform/core/Format.h"

#include <array>
#include <charconv>

namespace platform {

QString fixed(double value, int decimals) {
    // Room for the largest double written out in full (309 digits), a sign and the decimals.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

} // namespace platform
