#include "notify/Notices.h"

#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Format.h"

#include <QLocale>

namespace notices {

namespace {

const QString openToSee = QStringLiteral("Open Pricelark to see them.");

// A price of the log (dollars per token) per million tokens; 0 when absent or no number.
double perMillion(const std::optional<QString>& text) {
    return text ? shiftedDecimal(*text, 6).value_or(0) : 0;
}

QString priceText(const std::optional<QString>& text) {
    if (!text)
        return QStringLiteral("none");
    const std::optional<double> value = shiftedDecimal(*text, 6);
    if (!value)
        return *text;
    return *value == 0 ? QStringLiteral("free") : QStringLiteral("$") + platform::fixed(*value, 2);
}

} // namespace

QList<Notice> newModelNotices(const QStringList& newIds, const QHash<QString, QString>& names) {
    QList<Notice> list;
    for (const QString& id : newIds.first(std::min(newIds.size(), shownNewModels)))
        list.append(Notice{QStringLiteral("new-model-") + id, QStringLiteral("New model available"),
                           names.value(id, id)});
    if (newIds.size() > shownNewModels)
        list.append(Notice{QStringLiteral("new-model-extra"),
                           QStringLiteral("%1 more new models").arg(newIds.size() - shownNewModels),
                           openToSee});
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

bool isBlendedPriceChange(const changes::Change& change) {
    return change.kind == changes::Kind::Price &&
           (change.key == changes::PriceKey::Input || change.key == changes::PriceKey::Output);
}

Notice priceChangeNotice(const QList<changes::Change>& modelChanges) {
    QStringList parts;
    double blendedStep = 0;
    for (const changes::Change& c : modelChanges) {
        const bool input = c.key == changes::PriceKey::Input;
        parts.append((input ? QStringLiteral("input ") : QStringLiteral("output ")) +
                     priceText(c.oldValue) + QStringLiteral(" → ") + priceText(c.newValue));
        blendedStep += (input ? 0.75 : 0.25) * (perMillion(c.newValue) - perMillion(c.oldValue));
    }
    QString body = parts.join(QStringLiteral(", "));
    if (!body.isEmpty())
        body[0] = body.at(0).toUpper();
    const changes::Change& first = modelChanges.constFirst();
    const QString direction = blendedStep < 0   ? QStringLiteral("down")
                              : blendedStep > 0 ? QStringLiteral("up")
                                                : QStringLiteral("changed");
    return Notice{QStringLiteral("price-change-") + first.modelId,
                  shortName(first.name) + QStringLiteral(": price ") + direction, body};
}

Notice leavingNotice(const QString& modelId, const QString& name, QDate leaves, QDate today) {
    const qint64 days = today.daysTo(leaves);
    const QString when = days == 0   ? QStringLiteral("today")
                         : days == 1 ? QStringLiteral("tomorrow")
                                     : QStringLiteral("in %1 days").arg(days);
    return Notice{
        QStringLiteral("leaving-") + modelId, shortName(name) + QStringLiteral(" leaves ") + when,
        QStringLiteral("The catalogue lists it until ") +
            QLocale::c().toString(leaves, QStringLiteral("d MMM yyyy")) + QLatin1Char('.')};
}

Notice removedNotice(const changes::Change& removal) {
    return Notice{QStringLiteral("removed-") + removal.modelId,
                  shortName(removal.name) + QStringLiteral(" was removed"),
                  removal.kind == changes::Kind::FreeVariantEnded
                      ? QStringLiteral("Its free variant ended; the paid model stays.")
                      : QStringLiteral("It is no longer in the catalogue.")};
}

QList<Notice> collapsedChangeNotices(const QList<Notice>& notices) {
    QList<Notice> list = notices.first(std::min(notices.size(), shownChanges));
    if (notices.size() > shownChanges)
        list.append(Notice{QStringLiteral("changes-extra"),
                           QStringLiteral("%1 more changes").arg(notices.size() - shownChanges),
                           openToSee});
    return list;
}

} // namespace notices
