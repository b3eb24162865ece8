#include "notify/Notices.h"

#include "platform/core/Format.h"

namespace notices {

QList<Notice> newModelNotices(const QStringList& newIds, const QHash<QString, QString>& names) {
    QList<Notice> list;
    for (const QString& id : newIds.first(std::min(newIds.size(), shownNewModels)))
        list.append(Notice{QStringLiteral("new-model-") + id, QStringLiteral("New model available"),
                           names.value(id, id)});
    if (newIds.size() > shownNewModels)
        list.append(Notice{QStringLiteral("new-model-extra"),
                           QStringLiteral("%1 more new models").arg(newIds.size() - shownNewModels),
                           QStringLiteral("Open Pricelark to see them.")});
    return list;
}

bool alertFires(double price, double prior, double threshold) {
    return price > 0 && price <= threshold && prior > threshold;
}

Notice priceDropNotice(const AIModel& model, const PriceAlert& alert) {
    return Notice{QStringLiteral("price-alert-") + model.id,
                  shortName(model.name) + QStringLiteral(" dropped below threshold"),
                  QStringLiteral("Now ") + QStringLiteral("$") +
                      platform::fixed(model.basisBlendedPrice(), 2) + QStringLiteral(" / M") +
                      QStringLiteral(" (alert at $") + platform::fixed(alert.threshold, 2) +
                      QLatin1Char(')')};
}

} // namespace notices
