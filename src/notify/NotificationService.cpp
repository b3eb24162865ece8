#include "notify/NotificationService.h"

#include "notify/Notices.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"
#include "platform/desktop/FreedesktopNotifications.h"

#include <QDateTime>
#include <QSet>
#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
QVariantMap toVariantMap(const PriceAlert& alert) {
    return {{QStringLiteral("modelId"), alert.modelId},
            {QStringLiteral("threshold"), alert.threshold}};
}
} // namespace

NotificationService::NotificationService(QSettings& settings,
                                         platform::DesktopNotifications& desktop, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_desktop(desktop) {
    const QVariant stored = m_settings.value(alertsKey);
    if (stored.isValid()) {
        const bool text =
            stored.typeId() == QMetaType::QByteArray || stored.typeId() == QMetaType::QString;
        auto decoded =
            text
                ? decodePriceAlerts(stored.toByteArray())
                : platform::Decoded<QList<PriceAlert>>::failure(QStringLiteral("not a text value"));
        if (decoded) {
            m_alerts = std::move(decoded).value();
        } else {
            // Left in place while nothing changes, so that a newer version that wrote it, or
            // the user, can still have it; kept aside before the first change replaces it.
            m_unreadableAlerts = stored;
            qCWarning(lcNotify).noquote()
                << QStringLiteral("The price alerts stored under %1 cannot be read (%2); they "
                                  "are kept under %3… when the alerts change")
                       .arg(alertsKey, decoded.error(), brokenAlertsKeyPrefix);
        }
    }
    connect(&m_desktop, &platform::DesktopNotifications::authorizationMayHaveChanged, this,
            &NotificationService::refreshPermissionState);
    refreshPermissionState();
}

NotificationService& NotificationService::shared() {
    static auto* service = new NotificationService(platform::appSettings(),
                                                   platform::FreedesktopNotifications::shared());
    return *service;
}

void NotificationService::refreshPermissionState() {
    m_desktop.queryAuthorization(this, [this](Authorization answer) { setPermission(answer); });
}

void NotificationService::setPermission(Authorization permission) {
    if (permission == m_permission)
        return;
    m_permission = permission;
    emit permissionChanged();
}

std::optional<PriceAlert> NotificationService::alert(const QString& modelId) const {
    for (const PriceAlert& a : m_alerts) {
        if (a.modelId == modelId)
            return a;
    }
    return std::nullopt;
}

QVariant NotificationService::alertFor(const QString& modelId) const {
    const std::optional<PriceAlert> found = alert(modelId);
    return found ? QVariant(toVariantMap(*found)) : QVariant();
}

bool NotificationService::setAlert(const QString& modelId, double threshold) {
    if (!std::isfinite(threshold)) {
        qCWarning(lcNotify) << "Ignoring a price alert for" << modelId << "at" << threshold;
        return false;
    }
    if (m_variablePriceIds.contains(modelId)) {
        qCWarning(lcNotify) << "No price alert for" << modelId << "whose price varies";
        return false;
    }
    m_alerts.removeIf([&](const PriceAlert& a) { return a.modelId == modelId; });
    m_alerts.append(PriceAlert{modelId, threshold});
    storeAlerts();
    emit alertsChanged();
    return true;
}

void NotificationService::removeAlert(const QString& modelId) {
    const auto removed =
        m_alerts.removeIf([&](const PriceAlert& a) { return a.modelId == modelId; });
    storeAlerts();
    if (removed > 0)
        emit alertsChanged();
}

void NotificationService::storeAlerts() {
    if (m_unreadableAlerts.isValid()) {
        const QString asideKey = brokenAlertsKeyPrefix + QDateTime::currentDateTimeUtc().toString(
                                                             QStringLiteral("yyyyMMdd'T'HHmmss"));
        m_settings.setValue(asideKey, std::exchange(m_unreadableAlerts, QVariant()));
        qCInfo(lcNotify).noquote() << "The unreadable price alerts are kept under" << asideKey;
    }
    m_settings.setValue(alertsKey, encodePriceAlerts(m_alerts));
}

QVariantList NotificationService::alertMaps() const {
    QVariantList list;
    list.reserve(m_alerts.size());
    for (const PriceAlert& a : m_alerts)
        list.append(toVariantMap(a));
    return list;
}

std::optional<QStringList> NotificationService::storedSeenIds() const {
    const QVariant stored = m_settings.value(seenIdsKey);
    QStringList ids;
    if (stored.typeId() == QMetaType::QStringList)
        ids = stored.toStringList();
    // The INI store reads a list of one back as a plain string.
    else if (stored.typeId() == QMetaType::QString)
        ids = QStringList{stored.toString()};
    // An empty list knows of no model, so every model would be news: it can only come from an
    // empty catalogue answer stored by an earlier version, and counts as no list.
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

void NotificationService::observeCatalog(const QStringList& ids,
                                         const QHash<QString, QString>& names) {
    // A catalogue without entries (a server having a bad moment) says nothing about which
    // models exist; recording it would make the next full answer announce every model.
    if (ids.isEmpty())
        return;
    // Without a seen list this is the first look at the catalogue: it only records what
    // exists. Models that appear while notices are not allowed are recorded and never told.
    const std::optional<QStringList> seen = storedSeenIds();
    if (seen && isAuthorized()) {
        QSet<QString> known(seen->begin(), seen->end());
        QStringList fresh;
        for (const QString& id : ids) {
            // `known` also swallows an id the catalogue repeats, so it is told once.
            if (!known.contains(id)) {
                known.insert(id);
                fresh.append(id);
            }
        }
        for (const notices::Notice& notice : notices::newModelNotices(fresh, names))
            post(notice);
    }
    // Unchanged most of the time; writing it anyway would rewrite the settings file each fetch.
    if (seen != ids)
        m_settings.setValue(seenIdsKey, ids);
}

void NotificationService::checkPriceAlerts(const QList<AIModel>& currentModels,
                                           const QList<AIModel>& previousModels) {
    m_variablePriceIds.clear();
    for (const AIModel& model : currentModels) {
        if (model.variablePrice)
            m_variablePriceIds.insert(model.id);
    }
    // One price per id: should the previous list repeat an id, its first entry counts, as
    // for the current list. A variable price was no price: like a model not listed.
    QHash<QString, double> priorPrices;
    for (const AIModel& model : previousModels) {
        if (!priorPrices.contains(model.id))
            priorPrices.insert(model.id, model.variablePrice ? std::numeric_limits<double>::max()
                                                             : model.basisBlendedPrice());
    }
    bool toldChanged = false;
    m_droppedBelowAlert.clear();
    for (PriceAlert& alert : m_alerts) {
        const auto current =
            std::find_if(currentModels.begin(), currentModels.end(),
                         [&](const AIModel& model) { return model.id == alert.modelId; });
        // A variable price says nothing about the alert: it neither fires nor re-arms it.
        if (current == currentModels.end() || current->variablePrice)
            continue;
        // The basis stays put while time-of-day windows come and go, so a window's cheaper
        // hours are no drop.
        const double price = current->basisBlendedPrice();
        // Back above the threshold: the next drop is news again. Noted also while notices
        // are not allowed, so that a drop told before does not silence the next one.
        if (price > alert.threshold) {
            toldChanged |= std::exchange(alert.notified, false);
            continue;
        }
        if (alert.notified || !isAuthorized())
            continue;
        const double prior = priorPrices.value(alert.modelId, std::numeric_limits<double>::max());
        if (notices::alertFires(price, prior, alert.threshold)) {
            post(notices::priceDropNotice(*current, alert));
            m_droppedBelowAlert.insert(alert.modelId);
            alert.notified = true;
            toldChanged = true;
        }
    }
    // Not a change the views show (alerts() lists no such flag to them): stored, not announced.
    if (toldChanged)
        storeAlerts();
}

void NotificationService::noticeChanges(const QList<changes::Change>& found,
                                        const QList<ORModel>& catalogue,
                                        const QSet<QString>& watchedIds, ChangeNotices wanted,
                                        QDate today) {
    if (!isAuthorized())
        return;
    QSet<QString> watched = watchedIds;
    for (const PriceAlert& alert : m_alerts)
        watched.insert(alert.modelId);

    QList<notices::Notice> list;
    if (wanted.prices) {
        // One notice per model, however many of its prices changed.
        QStringList order;
        QHash<QString, QList<changes::Change>> byModel;
        for (const changes::Change& c : found) {
            // A drop its alert told of just now is not told twice.
            if (!notices::isBlendedPriceChange(c) || !watched.contains(c.modelId) ||
                m_droppedBelowAlert.contains(c.modelId))
                continue;
            if (!byModel.contains(c.modelId))
                order.append(c.modelId);
            byModel[c.modelId].append(c);
        }
        for (const QString& id : order)
            list.append(notices::priceChangeNotice(byModel.value(id)));
    }
    if (wanted.leaving)
        list += leavingNotices(catalogue, watched, today);
    if (wanted.removed) {
        for (const changes::Change& c : found) {
            const bool removal =
                c.kind == changes::Kind::Removed || c.kind == changes::Kind::FreeVariantEnded;
            if (removal && watched.contains(c.modelId))
                list.append(notices::removedNotice(c));
        }
    }
    for (const notices::Notice& notice : notices::collapsedChangeNotices(list))
        post(notice);
}

QList<notices::Notice> NotificationService::leavingNotices(const QList<ORModel>& catalogue,
                                                           const QSet<QString>& watched,
                                                           QDate today) {
    const QStringList stored = m_settings.value(leavingToldKey).toStringList();
    QStringList told;
    // Once the day is past, the model is gone or stays after all: nothing to remember.
    for (const QString& entry : stored)
        if (QDate::fromString(entry.section(QLatin1Char(' '), 0, 0), Qt::ISODate) >= today)
            told.append(entry);

    QList<notices::Notice> list;
    QSet<QString> looked;
    for (const ORModel& entry : catalogue) {
        if (!entry.expirationDate || !watched.contains(entry.id) || looked.contains(entry.id))
            continue;
        looked.insert(entry.id);
        const std::optional<QDate> leaves = makeModel(entry, nullptr, false).expirationDate;
        if (!leaves || *leaves < today || today.daysTo(*leaves) > notices::leavingNoticeDays)
            continue;
        const QString key = leaves->toString(Qt::ISODate) + QLatin1Char(' ') + entry.id;
        if (told.contains(key))
            continue;
        told.append(key);
        list.append(notices::leavingNotice(entry.id, entry.name, *leaves, today));
    }
    if (told != stored)
        m_settings.setValue(leavingToldKey, told);
    return list;
}

void NotificationService::post(const notices::Notice& notice) {
    m_desktop.post(notice.identifier, notice.title, notice.body);
}
