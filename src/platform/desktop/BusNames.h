#pragma once

#include <QDBusConnection>
#include <QStringList>

#include <functional>

class QObject;

namespace platform {

// Asks the bus, without waiting, whether a service under one of `names` answers: one has an
// owner now, or the bus starts one on the first call (light desktop services are usually
// started that way and are not running before). `answered` runs once with the answer, unless
// `context` is gone first. A bus that is not connected answers false.
void askWhetherServiceAnswers(const QDBusConnection& bus, const QStringList& names,
                              QObject* context, std::function<void(bool)> answered);

} // namespace platform
