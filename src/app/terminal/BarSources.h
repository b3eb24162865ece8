#pragma once

#include "app/terminal/BarFormats.h"
#include "app/terminal/ReadOnlyStores.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

class QSettings;

namespace app {

// Where the watching mode learns what the bar shows.
class BarSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed(const app::BarState& state);
};

// Follows the running tray over the session bus (BarStateBus.h) and fetches nothing itself.
// Says nothing until the tray has told its state: a tray that has just claimed its bus name
// publishes it a moment later, and announces it then.
class TrayFollower : public BarSource {
    Q_OBJECT
public:
    explicit TrayFollower(QDBusConnection bus, QObject* parent = nullptr);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void askForAll();
    void take(const QVariantMap& properties);

    QDBusConnection m_bus;
    BarState m_state;
};

// Fetches the catalogue itself, as the tray does: with the cached catalogue of its address on
// show from the start (one fetched under a minute ago counts as a fetch), then at the refresh
// interval, again after 1, 2, 4… minutes while fetches fail, and at once when the network comes
// back or the machine wakes. What it fetches goes into the cache as the print mode's does.
class CatalogueFetcher : public BarSource {
    Q_OBJECT
public:
    CatalogueFetcher(const platform::Endpoints& endpoints, QSettings& settings,
                     const QString& cachePath, QObject* parent = nullptr);

    // Tells the cached state, if any, and starts fetching.
    void start();

private:
    void fetchFinished(bool succeeded);

    ReadOnlyStores m_stores;
    QTimer m_refreshTimer;
    QTimer m_retryTimer;
    int m_failuresInARow = 0;
    // A fetch changes the lists, the freshness and the error one after the other: the bar hears
    // of it once, when all of it is in.
    QTimer m_announce;
};

} // namespace app
