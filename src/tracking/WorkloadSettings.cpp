#include "tracking/WorkloadSettings.h"

#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QSettings>

#include <cmath>

using catalogue::CacheLifetime;
using catalogue::Workload;

namespace {

const QString noLifetime = QStringLiteral("none");
const QString fiveMinutes = QStringLiteral("5m");
const QString oneHour = QStringLiteral("1h");

// The field of a workload that the number under `key` holds.
double Workload::*fieldOf(const QString& key) {
    if (key == WorkloadSettings::outputTokensKey)
        return &Workload::outputTokens;
    if (key == WorkloadSettings::cachedPercentKey)
        return &Workload::cachedPercent;
    if (key == WorkloadSettings::writtenPercentKey)
        return &Workload::writtenPercent;
    return &Workload::inputTokens;
}

// Whether the number under `key` lies in its own range; the written share's cut to what the
// cached share leaves is no fault of the value.
bool inOwnRange(const QString& key, double value) {
    const bool share =
        key == WorkloadSettings::cachedPercentKey || key == WorkloadSettings::writtenPercentKey;
    return value >= 0 && value <= (share ? catalogue::maximumPercent : catalogue::maximumTokens);
}

const QStringList& numberKeys() {
    static const QStringList keys{
        WorkloadSettings::inputTokensKey, WorkloadSettings::outputTokensKey,
        WorkloadSettings::cachedPercentKey, WorkloadSettings::writtenPercentKey};
    return keys;
}

} // namespace

WorkloadSettings::WorkloadSettings(QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings) {
    connect(this, &WorkloadSettings::workloadChanged, this, [this] {
        if (inUse())
            emit appliedTextChanged();
    });
    connect(this, &WorkloadSettings::inUseChanged, this, &WorkloadSettings::appliedTextChanged);
}

WorkloadSettings& WorkloadSettings::shared() {
    static WorkloadSettings settings(platform::appSettings());
    return settings;
}

QString WorkloadSettings::lifetimeName(CacheLifetime lifetime) {
    switch (lifetime) {
    case CacheLifetime::fiveMinutes:
        return fiveMinutes;
    case CacheLifetime::oneHour:
        return oneHour;
    case CacheLifetime::none:
        break;
    }
    return noLifetime;
}

std::optional<CacheLifetime> WorkloadSettings::lifetimeNamed(const QString& name) {
    if (name == noLifetime)
        return CacheLifetime::none;
    if (name == fiveMinutes)
        return CacheLifetime::fiveMinutes;
    if (name == oneHour)
        return CacheLifetime::oneHour;
    return std::nullopt;
}

bool WorkloadSettings::firstReport(const QString& key) const {
    if (m_reported.contains(key))
        return false;
    m_reported.insert(key);
    return true;
}

// The INI store keeps numbers as text. A text that is no number reads as NaN, which clamped()
// turns into the field's default.
double WorkloadSettings::readNumber(const QString& key, double fallback) const {
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const double value = v.toDouble(&ok);
    return ok ? value : qQNaN();
}

Workload WorkloadSettings::stored() const {
    const Workload defaults;
    Workload raw;
    for (const QString& key : numberKeys())
        raw.*fieldOf(key) = readNumber(key, defaults.*fieldOf(key));
    const QVariant lifetime = m_settings.value(cacheLifetimeKey);
    const auto named = lifetimeNamed(lifetime.toString());
    raw.cacheLifetime = named.value_or(CacheLifetime::none);
    if (lifetime.isValid() && !named && firstReport(cacheLifetimeKey))
        qCWarning(lcSettings).noquote()
            << "Ignoring" << cacheLifetimeKey << "of unexpected value" << lifetime;
    return raw;
}

Workload WorkloadSettings::workload() const {
    const Workload raw = stored();
    const Workload kept = catalogue::clamped(raw).workload;
    for (const QString& key : numberKeys()) {
        const double value = raw.*fieldOf(key);
        if (!inOwnRange(key, value) && firstReport(key))
            qCWarning(lcSettings).noquote()
                << key << "of" << m_settings.value(key).toString()
                << (std::isnan(value) ? "is no number; using" : "is out of range; using")
                << kept.*fieldOf(key);
    }
    return kept;
}

void WorkloadSettings::writeAll(const Workload& workload) {
    const Workload before = this->workload();
    for (const QString& key : numberKeys())
        m_settings.setValue(key, workload.*fieldOf(key));
    m_settings.setValue(cacheLifetimeKey, lifetimeName(workload.cacheLifetime));
    if (this->workload() != before)
        emit workloadChanged();
}

void WorkloadSettings::setWorkload(const Workload& workload) {
    const catalogue::ClampedWorkload kept = catalogue::clamped(workload);
    if (kept.changed)
        qCWarning(lcSettings).noquote()
            << "Workload out of range; storing" << catalogue::workloadText(kept.workload);
    writeAll(kept.workload);
}

void WorkloadSettings::store(const QString& key, double given) {
    if (std::isnan(given)) {
        qCWarning(lcSettings).noquote() << "Refusing" << key << "value" << given;
        return;
    }
    Workload wanted = workload();
    wanted.*fieldOf(key) = given;
    const double value = catalogue::clamped(wanted).workload.*fieldOf(key);
    if (value != given)
        qCWarning(lcSettings).noquote()
            << key << "of" << given << "is out of range; storing" << value;
    bool ok = false;
    if (m_settings.value(key).toDouble(&ok) == value && ok)
        return;
    const Workload before = workload();
    m_settings.setValue(key, value);
    if (workload() != before)
        emit workloadChanged();
}

void WorkloadSettings::setInputTokens(double value) {
    store(inputTokensKey, value);
}

void WorkloadSettings::setOutputTokens(double value) {
    store(outputTokensKey, value);
}

void WorkloadSettings::setCachedPercent(double value) {
    store(cachedPercentKey, value);
}

void WorkloadSettings::setWrittenPercent(double value) {
    store(writtenPercentKey, value);
}

QString WorkloadSettings::cacheLifetime() const {
    return lifetimeName(workload().cacheLifetime);
}

void WorkloadSettings::setCacheLifetime(const QString& value) {
    if (!lifetimeNamed(value)) {
        qCWarning(lcSettings).noquote()
            << "Not storing" << cacheLifetimeKey << "of unknown value" << value;
        return;
    }
    if (m_settings.value(cacheLifetimeKey).toString() == value)
        return;
    const Workload before = workload();
    m_settings.setValue(cacheLifetimeKey, value);
    if (workload() != before)
        emit workloadChanged();
}

// As Prefs reads its switches: the INI store keeps them as "true" and "false".
bool WorkloadSettings::inUse() const {
    const QVariant v = m_settings.value(inUseKey);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString();
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    if (v.isValid() && firstReport(inUseKey))
        qCWarning(lcSettings).noquote() << "Ignoring" << inUseKey << "of unexpected value" << v;
    return false;
}

void WorkloadSettings::setInUse(bool value) {
    if (m_settings.contains(inUseKey) && inUse() == value)
        return;
    const bool before = inUse();
    m_settings.setValue(inUseKey, value);
    if (before != value)
        emit inUseChanged();
}

QString WorkloadSettings::text() const {
    return catalogue::workloadText(workload());
}

QString WorkloadSettings::appliedText() const {
    return inUse() ? text() : QString();
}

QString WorkloadSettings::description() const {
    return catalogue::workloadDescription(workload());
}
