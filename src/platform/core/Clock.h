#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

// Stores read the time through a Clock so that tests can pin it.
using Clock = std::function<QDateTime()>;

inline Clock systemClock() {
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace platform
