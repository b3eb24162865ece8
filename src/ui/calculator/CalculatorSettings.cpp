#include "ui/calculator/CalculatorSettings.h"

#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QQmlEngine>
#include <QSettings>

#include <cmath>

namespace {

bool isCallCount(double value) {
    return std::isfinite(value) && value >= 0;
}

} // namespace

CalculatorSettings::CalculatorSettings(QSettings& settings, WorkloadSettings& workload,
                                       QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_workload(workload) {
    for (const auto changed :
         {&CalculatorSettings::inputTokensChanged, &CalculatorSettings::outputTokensChanged,
          &CalculatorSettings::cachedPercentChanged})
        connect(&m_workload, &WorkloadSettings::workloadChanged, this, changed);
}

CalculatorSettings& CalculatorSettings::shared() {
    static CalculatorSettings settings(platform::appSettings(), WorkloadSettings::shared());
    return settings;
}

CalculatorSettings* CalculatorSettings::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

// The INI store keeps numbers as text; a value that does not read back as a number of calls
// (hand-edited, negative, "nan") falls back to the default and is left in the file as it is.
double CalculatorSettings::read(const QString& key, double fallback) const {
    const QVariant stored = m_settings.value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (ok && isCallCount(value))
        return value;
    qCWarning(lcSettings).noquote() << "Ignoring" << key << "of unexpected value" << stored;
    return fallback;
}

bool CalculatorSettings::write(const QString& key, double value) {
    if (!isCallCount(value)) {
        qCWarning(lcSettings).noquote() << "Refusing" << key << "value" << value;
        return false;
    }
    bool ok = false;
    const double current = m_settings.value(key).toDouble(&ok);
    if (ok && current == value)
        return false;
    m_settings.setValue(key, value);
    return true;
}

void CalculatorSettings::setCallsPerMonth(double value) {
    if (write(callsPerMonthKey, value))
        emit callsPerMonthChanged();
}
