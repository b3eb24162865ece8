/*
 * Each getter reads its key from the settings on every call, checks the type, and falls back to a
 * default, while each setter writes only when the stored value differs and emits its signal only
 * then. readBool and readString do the shared checks; refreshIntervalMin and panelShows add a
 * range check and a value check on top. Bad values are logged at most once per key for the
 * object's lifetime, through firstReport, so a value that is fixed and later broken again is not
 * reported a second time.
 */
#include "tracking/Prefs.h"

#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QSettings>

#include <algorithm>

namespace {

// Matches only the three exact values, case-sensitively, so a stored "Label" is refused.
bool isPanelShowsValue(const QString& value) {
    return value == Prefs::panelShowsLabel || value == Prefs::panelShowsIcon ||
           value == Prefs::panelShowsAutomatic;
}

// Clamps while still a qlonglong and only then narrows, so a stored 5000000000 becomes 1440
// instead of wrapping as an int would; 0 becomes 1.
int clampRefreshInterval(qlonglong minutes) {
    return int(
        std::clamp<qlonglong>(minutes, Prefs::minRefreshIntervalMin, Prefs::maxRefreshIntervalMin));
}

} // namespace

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
    // A value set as a bool in this run can come back as a real Bool; a value read from the file
    // comes back as text and is handled below.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString();
    // Only the exact lowercase words count, so "1", "True" or "yes" warn and give the fallback.
    if (v.typeId() == QMetaType::QString &&
        (text == QLatin1String("true") || text == QLatin1String("false")))
        return text == QLatin1String("true");
    // A missing key gives an invalid variant and returns the fallback without a warning.
    if (v.isValid())
        warnOnce(key, v);
    return fallback;
}

QString Prefs::readString(const QString& key, const QString& fallback) const {
    const QVariant v = m_settings.value(key);
    // Text read from the file always passes, even "42"; a list or another type warns and gives the
    // fallback.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.isValid())
        warnOnce(key, v);
    return fallback;
}

// m_reported is mutable so that const getters can remember what they have already reported.
bool Prefs::firstReport(const QString& key) const {
    if (m_reported.contains(key))
        return false;
    m_reported.insert(key);
    return true;
}

void Prefs::warnOnce(const QString& key, const QVariant& value) const {
    if (firstReport(key))
        qCWarning(lcSettings).noquote() << "Ignoring" << key << "of unexpected value" << value;
}

bool Prefs::write(const QString& key, const QVariant& value) {
    // Skipping an equal value keeps a setter that repeats the current value from rewriting the
    // store or emitting a signal.
    if (m_settings.value(key) == value)
        return false;
    m_settings.setValue(key, value);
    return true;
}

bool Prefs::showInMenuBar() const {
    // Shown by default, like the three notify options below; launchAtLogin and lightTheme default
    // to off.
    return readBool(showInMenuBarKey, true);
}

void Prefs::setShowInMenuBar(bool value) {
    if (write(showInMenuBarKey, value))
        emit showInMenuBarChanged();
}

int Prefs::refreshIntervalMin() const {
    const QVariant v = m_settings.value(refreshIntervalMinKey);
    if (!v.isValid())
        return defaultRefreshIntervalMin;
    bool ok = false;
    // Text from the file converts here, so "15" gives 15 and "abc" fails.
    const qlonglong minutes = v.toLongLong(&ok);
    if (!ok) {
        warnOnce(refreshIntervalMinKey, v);
        return defaultRefreshIntervalMin;
    }
    const int usable = clampRefreshInterval(minutes);
    // For example, a stored 0 returns 1 and logs "0 minutes is out of range (1 to 1440); using 1".
    // The warning shares firstReport with warnOnce, so after a non-number has been reported for
    // this key an out-of-range value stays silent.
    if (usable != minutes && firstReport(refreshIntervalMinKey)) {
        qCWarning(lcSettings, "%s of %lld minutes is out of range (%d to %d); using %d",
                  qPrintable(refreshIntervalMinKey), minutes, minRefreshIntervalMin,
                  maxRefreshIntervalMin, usable);
    }
    return usable;
}

void Prefs::setRefreshIntervalMin(int minutes) {
    // Clamps before writing, so setting 0 stores 1, and setting 1 when 1 is already stored emits
    // nothing.
    if (write(refreshIntervalMinKey, clampRefreshInterval(minutes)))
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

QString Prefs::panelShows() const {
    // readString already turns a non-text value into "automatic"; the check below also turns
    // unknown text into it, and both paths share one warning per key.
    const QString value = readString(panelShowsKey, panelShowsAutomatic);
    if (isPanelShowsValue(value))
        return value;
    warnOnce(panelShowsKey, value);
    return panelShowsAutomatic;
}

void Prefs::setPanelShows(const QString& value) {
    // Unlike a bad read, a refused write warns on every attempt and emits nothing.
    if (!isPanelShowsValue(value)) {
        qCWarning(lcSettings).noquote()
            << "Not storing" << panelShowsKey << "of unknown value" << value;
        return;
    }
    if (write(panelShowsKey, value))
        emit panelShowsChanged();
}

bool Prefs::notifyPriceChanges() const {
    return readBool(notifyPriceChangesKey, true);
}

void Prefs::setNotifyPriceChanges(bool value) {
    if (write(notifyPriceChangesKey, value))
        emit notifyPriceChangesChanged();
}

bool Prefs::notifyLeaving() const {
    return readBool(notifyLeavingKey, true);
}

void Prefs::setNotifyLeaving(bool value) {
    if (write(notifyLeavingKey, value))
        emit notifyLeavingChanged();
}

bool Prefs::notifyRemoved() const {
    return readBool(notifyRemovedKey, true);
}

void Prefs::setNotifyRemoved(bool value) {
    if (write(notifyRemovedKey, value))
        emit notifyRemovedChanged();
}
