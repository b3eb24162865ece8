#pragma once

#include "catalogue/changes/CatalogueDiff.h"
#include "catalogue/models/AIModel.h"
#include "notify/PriceAlert.h"
#include "platform/desktop/DesktopNotifications.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QSettings;
namespace notices {
struct Notice;
}

// Announces new catalogue models and price drops of watched models on the desktop, and keeps
// the user's price alerts. Alerts and the ids of the last catalogue seen are stored in the
// settings; notices go out only while the desktop lets the app show them.
class NotificationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(platform::DesktopNotifications::Authorization permission READ permission NOTIFY
                   permissionChanged)
    Q_PROPERTY(bool authorized READ isAuthorized NOTIFY permissionChanged)
    // [{modelId, threshold}], in the order the alerts were set.
    Q_PROPERTY(QVariantList alerts READ alertMaps NOTIFY alertsChanged)

public:
    using Authorization = platform::DesktopNotifications::Authorization;

    static inline const QString alertsKey = QStringLiteral("Pricelark.notifications.priceAlerts");
    static inline const QString seenIdsKey = QStringLiteral("Pricelark.notifications.seenModelIds");
    // "2026-12-31 openai/gpt-4o": each model told of leaving, with the day it leaves, until
    // that day is past.
    static inline const QString leavingToldKey =
        QStringLiteral("Pricelark.notifications.leavingTold");
    // A stored list that cannot be read is copied under this prefix and the time it was
    // replaced ("…priceAlerts.broken-20261213T112900") before the first change overwrites it.
    static inline const QString brokenAlertsKeyPrefix = alertsKey + QStringLiteral(".broken-");

    // Loads the stored alerts and starts finding out whether notices may be shown.
    NotificationService(QSettings& settings, platform::DesktopNotifications& desktop,
                        QObject* parent = nullptr);

    // The process-wide service over the user's settings and the session bus's notification
    // server; created on first use and kept for the whole process.
    static NotificationService& shared();

    Authorization permission() const { return m_permission; }
    bool isAuthorized() const { return m_permission == Authorization::Authorized; }
    // Asks the desktop again and publishes the answer when it comes. Also done at creation
    // and whenever the desktop's notification server changes.
    Q_INVOKABLE void refreshPermissionState();

    const QList<PriceAlert>& alerts() const { return m_alerts; }
    // The alert for `modelId`, if one is set.
    std::optional<PriceAlert> alert(const QString& modelId) const;
    // The same for QML: {modelId, threshold}, or null when none is set. A binding follows the
    // list when it reads `alerts` too: `NotificationService.alerts,
    // NotificationService.alertFor(id)`.
    Q_INVOKABLE QVariant alertFor(const QString& modelId) const;
    // Replaces any alert for `modelId` by a new one at the end of the list, and stores the
    // list. Refused (false) for a threshold that is not a finite number (it could not be
    // stored) and for a model whose price varied in the latest list checked.
    Q_INVOKABLE bool setAlert(const QString& modelId, double threshold);
    // Drops any alert for `modelId` and stores the list (also when there was none).
    Q_INVOKABLE void removeAlert(const QString& modelId);

    // After each successful catalogue fetch: `ids` is every catalogue id in catalogue order,
    // `names` the catalogue name of each. Announces ids not seen in the previous catalogue
    // (nothing on the very first observation, which only records what exists), then
    // remembers `ids` as seen. An empty catalogue changes nothing.
    void observeCatalog(const QStringList& ids, const QHash<QString, QString>& names);
    // After observeCatalog: announces each alert whose model is now at or below its threshold
    // (and not free) while it was above it, or not listed, in `previousModels`, unless that
    // drop was announced already (in this run or an earlier one): an alert is told once,
    // until a fetch shows its model above the threshold again, or the alert is set anew.
    // Prices compared are basis blended prices (AIModel::basisBlendedPrice); a model whose
    // price varies is skipped, and no alert can be set for it until it has a price again.
    void checkPriceAlerts(const QList<AIModel>& currentModels,
                          const QList<AIModel>& previousModels);

    // Which notices of catalogue changes are wanted (Preferences → Notifications).
    struct ChangeNotices {
        bool prices = true;
        bool leaving = true;
        bool removed = true;
    };
    // After each fetch, with what the change log found since the fetch before (`found`, maybe
    // nothing) and the whole catalogue now: tells of the watched models (`watchedIds`, and
    // every model with a price alert) whose input or output price rose or fell (one notice
    // per model), which the catalogue says leave within 14 days of `today` (once per model and
    // day, remembered in the settings), and which were removed. A price change is not told
    // when checkPriceAlerts told of the model's drop below its alert just before. Beyond
    // three notices, one says how many more there are. Nothing is told, or remembered as
    // told, while notices are not allowed.
    void noticeChanges(const QList<changes::Change>& found, const QList<ORModel>& catalogue,
                       const QSet<QString>& watchedIds, ChangeNotices wanted, QDate today);

    QVariantList alertMaps() const;

signals:
    void permissionChanged();
    void alertsChanged();

private:
    void setPermission(Authorization permission);
    void storeAlerts();
    // The stored seen list, or nothing when it is missing or not a list of strings.
    std::optional<QStringList> storedSeenIds() const;
    void post(const notices::Notice& notice);
    // Leaving notices for the watched models of `catalogue` not told before.
    QList<notices::Notice> leavingNotices(const QList<ORModel>& catalogue,
                                          const QSet<QString>& watched, QDate today);

    QSettings& m_settings;
    platform::DesktopNotifications& m_desktop;
    Authorization m_permission = Authorization::NotDetermined;
    QList<PriceAlert> m_alerts;
    // The stored list as found when it could not be read; invalid once kept aside.
    QVariant m_unreadableAlerts;
    // Models of the latest list checked whose price varies.
    QSet<QString> m_variablePriceIds;
    // Models whose drop below their alert the latest check told of.
    QSet<QString> m_droppedBelowAlert;
};
