#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QSettings;

// The user's preferences, each bound to one settings key without prefix. Reads go to the
// settings every time (another window may have written them); writes store at once and notify.
class Prefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool showInMenuBar READ showInMenuBar WRITE setShowInMenuBar NOTIFY showInMenuBarChanged)
    Q_PROPERTY(int refreshIntervalMin READ refreshIntervalMin WRITE setRefreshIntervalMin NOTIFY
                   refreshIntervalMinChanged)
    Q_PROPERTY(
        QString defaultFilter READ defaultFilter WRITE setDefaultFilter NOTIFY defaultFilterChanged)
    Q_PROPERTY(QString titleStyle READ titleStyle WRITE setTitleStyle NOTIFY titleStyleChanged)
    Q_PROPERTY(
        bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool lightTheme READ lightTheme WRITE setLightTheme NOTIFY lightThemeChanged)
    Q_PROPERTY(QString panelShows READ panelShows WRITE setPanelShows NOTIFY panelShowsChanged)
    // Which notices of the watched models' catalogue changes are wanted; all on by default.
    Q_PROPERTY(bool notifyPriceChanges READ notifyPriceChanges WRITE setNotifyPriceChanges NOTIFY
                   notifyPriceChangesChanged)
    Q_PROPERTY(
        bool notifyLeaving READ notifyLeaving WRITE setNotifyLeaving NOTIFY notifyLeavingChanged)
    Q_PROPERTY(
        bool notifyRemoved READ notifyRemoved WRITE setNotifyRemoved NOTIFY notifyRemovedChanged)

public:
    static inline const QString showInMenuBarKey = QStringLiteral("showInMenuBar");
    static inline const QString refreshIntervalMinKey = QStringLiteral("refreshIntervalMin");
    static inline const QString defaultFilterKey = QStringLiteral("defaultFilter");
    static inline const QString titleStyleKey = QStringLiteral("titleStyle");
    static inline const QString launchAtLoginKey = QStringLiteral("launchAtLogin");
    static inline const QString lightThemeKey = QStringLiteral("lightTheme");
    static inline const QString panelShowsKey = QStringLiteral("panelShows");
    static inline const QString notifyPriceChangesKey = QStringLiteral("notifyPriceChanges");
    static inline const QString notifyLeavingKey = QStringLiteral("notifyLeaving");
    static inline const QString notifyRemovedKey = QStringLiteral("notifyRemoved");

    // What the status item shows (Preferences → "Panel shows"): the label beside the star, the
    // price drawn in the icon (for panels that draw no label), or whichever suits the panel.
    static inline const QString panelShowsLabel = QStringLiteral("label");
    static inline const QString panelShowsIcon = QStringLiteral("icon");
    static inline const QString panelShowsAutomatic = QStringLiteral("automatic");

    // The catalogue refresh period in minutes: 30 unless chosen, and never below a minute or
    // above a day, whatever the settings file holds (a timer period must also fit in an int of
    // milliseconds).
    static constexpr int defaultRefreshIntervalMin = 30;
    static constexpr int minRefreshIntervalMin = 1;
    static constexpr int maxRefreshIntervalMin = 24 * 60;

    explicit Prefs(QSettings& settings, QObject* parent = nullptr);
    static Prefs& shared();

    bool showInMenuBar() const;
    void setShowInMenuBar(bool value);
    int refreshIntervalMin() const;
    void setRefreshIntervalMin(int minutes);
    QString defaultFilter() const;
    void setDefaultFilter(const QString& value);
    QString titleStyle() const;
    void setTitleStyle(const QString& value);
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool value);
    bool lightTheme() const;
    void setLightTheme(bool value);
    // One of the three values above: anything else in the settings reads as "automatic", and
    // a value other than those three is refused and not stored.
    QString panelShows() const;
    void setPanelShows(const QString& value);
    bool notifyPriceChanges() const;
    void setNotifyPriceChanges(bool value);
    bool notifyLeaving() const;
    void setNotifyLeaving(bool value);
    bool notifyRemoved() const;
    void setNotifyRemoved(bool value);

signals:
    void showInMenuBarChanged();
    void refreshIntervalMinChanged();
    void defaultFilterChanged();
    void titleStyleChanged();
    void launchAtLoginChanged();
    void lightThemeChanged();
    void panelShowsChanged();
    void notifyPriceChangesChanged();
    void notifyLeavingChanged();
    void notifyRemovedChanged();

private:
    bool readBool(const QString& key, bool fallback) const;
    QString readString(const QString& key, const QString& fallback) const;
    bool write(const QString& key, const QVariant& value);
    // True the first time a bad value of `key` is reported: the label reads the title style
    // every minute, and one line per key is enough.
    bool firstReport(const QString& key) const;
    void warnOnce(const QString& key, const QVariant& value) const;

    QSettings& m_settings;
    mutable QSet<QString> m_reported;
};
