#include "ui/calculator/CalculatorSettings.h"

#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QQmlEngine>
#include <QSettings>

#include <cmath>

namespace {

bool isWorkloadNumber(double value, double maximum) {
    return std::isfinite(value) && value >= 0 && value <= maximum;
}

} // namespace

CalculatorSettings::CalculatorSettings(QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings) {}

CalculatorSettings& CalculatorSettings::shared() {
    static CalculatorSettings settings(platform::appSettings());
    return settings;
}

CalculatorSettings* CalculatorSettings::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

// The INI store keeps numbers as text; a value that does not read back as a workload number
// (hand-edited, negative, "nan", a share above 100) falls back to the default and is left in
// the file as it is.
double CalculatorSettings::read(const QString& key, double fallback, double maximum) const {
    const QVariant stored = m_settings.value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (ok && isWorkloadNumber(value, maximum))
        return value;
    qCWarning(lcSettings).noquote() << "Ignoring" << key << "of unexpected value" << stored;
    return fallback;
}

bool CalculatorSettings::write(const QString& key, double value, double maximum) {
    if (!isWorkloadNumber(value, maximum)) {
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

void CalculatorSettings::setInputTokens(double value) {
    if (write(inputTokensKey, value))
        emit inputTokensChanged();
}

void CalculatorSettings::setOutputTokens(double value) {
    if (write(outputTokensKey, value))
        emit outputTokensChanged();
}

void CalculatorSettings::setCallsPerMonth(double value) {
    if (write(callsPerMonthKey, value))
        emit callsPerMonthChanged();
}

void CalculatorSettings::setCachedPercent(double value) {
    if (write(cachedPercentKey, value, calc::maximumPercent))
        emit cachedPercentChanged();
}
