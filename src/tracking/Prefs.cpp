#include "tracking/Prefs.h"

#include "platform/Logging.h"
#include "platform/Settings.h"

#include <QSettings>

Prefs::Prefs(QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings) {}

Prefs& Prefs::shared() {
    static Prefs prefs(platform::appSettings());
    return prefs;
}

// The INI store keeps every scalar as text, so a value is accepted when it reads back as the
// expected type; anything else (a hand-edited "maybe", a list) falls back to the default.
bool Prefs::readBool(const QString& key, bool fallback) const {
    const QVariant v = m_settings.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString();
    if (v.typeId() == QMetaType::QString &&
        (text == QLatin1String("true") || text == QLatin1String("false")))
        return text == QLatin1String("true");
    if (v.isValid())
        warnOnce(key, v);
    return fallback;
}

QString Prefs::readString(const QString& key, const QString& fallback) const {
    const QVariant v = m_settings.value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.isValid())
        warnOnce(key, v);
    return fallback;
}

void Prefs::warnOnce(const QString& key, const QVariant& value) const {
    if (m_warned.contains(key))
        return;
    m_warned.insert(key);
    qCWarning(lcSettings).noquote() << "Ignoring" << key << "of unexpected value" << value;
}

bool Prefs::write(const QString& key, const QVariant& value) {
    if (m_settings.value(key) == value)
        return false;
    m_settings.setValue(key, value);
    return true;
}

bool Prefs::showInMenuBar() const {
    return readBool(showInMenuBarKey, true);
}

void Prefs::setShowInMenuBar(bool value) {
    if (write(showInMenuBarKey, value))
        emit showInMenuBarChanged();
}

int Prefs::refreshIntervalMin() const {
    const QVariant v = m_settings.value(refreshIntervalMinKey);
    bool ok = false;
    const int minutes = v.toInt(&ok);
    if (ok && minutes > 0)
        return minutes;
    if (v.isValid())
        warnOnce(refreshIntervalMinKey, v);
    return 30;
}

void Prefs::setRefreshIntervalMin(int minutes) {
    if (minutes > 0 && write(refreshIntervalMinKey, minutes))
        emit refreshIntervalMinChanged();
}

QString Prefs::defaultFilter() const {
    return readString(defaultFilterKey, QStringLiteral("top10"));
}

void Prefs::setDefaultFilter(const QString& value) {
    if (write(defaultFilterKey, value))
        emit defaultFilterChanged();
}

QString Prefs::titleStyle() const {
    return readString(titleStyleKey, QStringLiteral("name+price"));
}

void Prefs::setTitleStyle(const QString& value) {
    if (write(titleStyleKey, value))
        emit titleStyleChanged();
}

bool Prefs::launchAtLogin() const {
    return readBool(launchAtLoginKey, false);
}

void Prefs::setLaunchAtLogin(bool value) {
    if (write(launchAtLoginKey, value))
        emit launchAtLoginChanged();
}

bool Prefs::lightTheme() const {
    return readBool(lightThemeKey, false);
}

void Prefs::setLightTheme(bool value) {
    if (write(lightThemeKey, value))
        emit lightThemeChanged();
}
