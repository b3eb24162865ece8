/*
 * Gathers each model's price history and writes a list of such histories as CSV or JSON.
 * gatherHistory decides which models to list and calls historyOf for each; historyOf takes the
 * model's daily snapshots and reads the change log and the current prices only when there are
 * none, so a model carries either days or intervals. Both writers then emit one entry per day or
 * per interval and tag it with one of the two source names below. Days are shown as dates in the
 * caller's zone, interval bounds as UTC times.
 */
#include "app/terminal/HistoryExport.h"

#include "app/terminal/ChangeExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace app {

namespace {

// The two source names used by both writers: CSV puts one in every record, JSON one per model,
// chosen by whether that model has any days.
const QString daily = QStringLiteral("daily");
const QString fromChanges = QStringLiteral("changes");

// The snapshot's moment as a calendar date in `zone`: a snapshot taken at 23:30 UTC is written as
// the next day in a zone one hour ahead of UTC.
QString dayText(const PriceSnapshot& s, const QTimeZone& zone) {
    return s.date.toTimeZone(zone).date().toString(Qt::ISODate);
}

// An invalid time, such as the open end of an interval, becomes an empty string, which CSV writes
// as an empty cell.
QString timeText(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// The shortest form that reads back as the same double, so 0.15 is written as "0.15" rather than
// with padding digits; an unknown price gives an empty cell.
QString numberText(std::optional<double> value) {
    return value ? QString::number(*value, 'g', QLocale::FloatingPointShortest) : QString();
}

// Null stands for an unknown price in the JSON of intervals.
QJsonValue orNull(std::optional<double> value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// Null stands for an open interval bound; a set bound is written as UTC ISO 8601, like the CSV.
QJsonValue orNull(const QDateTime& time) {
    return time.isValid() ? QJsonValue(timeText(time)) : QJsonValue();
}

ModelHistory historyOf(const QString& id, const QList<PriceSnapshot>& snapshots,
                       const QList<changes::LoggedChange>& log,
                       const QHash<QString, changes::CurrentPrices>& current) {
    ModelHistory h{id, {}, {}};
    // Snapshots of other models are dropped; the stable sort keeps two snapshots with equal dates
    // in the order they were recorded.
    std::copy_if(snapshots.cbegin(), snapshots.cend(), std::back_inserter(h.days),
                 [&](const PriceSnapshot& s) { return s.modelId == id; });
    std::stable_sort(
        h.days.begin(), h.days.end(),
        [](const PriceSnapshot& a, const PriceSnapshot& b) { return a.date < b.date; });
    // Intervals are built only when there are no days, so the writers never see a model with both.
    if (h.days.isEmpty()) {
        const auto now = current.constFind(id);
        // When `current` has no entry for the id, priceIntervals gets nullopt and works from the
        // log alone.
        h.intervals = changes::priceIntervals(
            id, log, now == current.cend() ? std::nullopt : std::optional(*now));
    }
    return h;
}

} // namespace

QList<ModelHistory> gatherHistory(const QString& id, const QList<PriceSnapshot>& snapshots,
                                  const QList<changes::LoggedChange>& log,
                                  const QHash<QString, changes::CurrentPrices>& current) {
    // A single id returns an empty list when neither its days nor its intervals hold anything.
    if (!id.isEmpty()) {
        ModelHistory h = historyOf(id, snapshots, log, current);
        if (h.days.isEmpty() && h.intervals.isEmpty())
            return {};
        return {h};
    }
    QList<ModelHistory> models;
    // Snapshots and log entries repeat ids, so `listed` keeps each model to one entry, placed
    // where its id first appears: first the snapshots, then the log.
    QSet<QString> listed;
    const auto add = [&](const QString& modelId) {
        if (listed.contains(modelId))
            return;
        listed.insert(modelId);
        models.append(historyOf(modelId, snapshots, log, current));
    };
    for (const PriceSnapshot& s : snapshots)
        add(s.modelId);
    for (const changes::LoggedChange& e : log)
        add(e.change.modelId);
    return models;
}

QByteArray historyAsCsv(const QList<ModelHistory>& models, const QTimeZone& zone) {
    const QString endOfRecord = QStringLiteral("\r\n");
    // Every record, the header included, ends in CRLF, and every field goes through csvField;
    // daily records leave from and to empty, change records leave the day empty.
    QString out = QStringLiteral("id,source,day,from,to,input_price,output_price,blended_price") +
                  endOfRecord;
    const auto record = [&](const QStringList& fields) {
        QStringList cells;
        for (const QString& field : fields)
            cells.append(csvField(field));
        out += cells.join(QLatin1Char(',')) + endOfRecord;
    };
    for (const ModelHistory& m : models) {
        for (const PriceSnapshot& s : m.days)
            record({m.id, daily, dayText(s, zone), QString(), QString(), numberText(s.inputPrice),
                    numberText(s.outputPrice), numberText(s.blendedPrice)});
        for (const changes::PriceInterval& i : m.intervals)
            record({m.id, fromChanges, QString(), timeText(i.from), timeText(i.to),
                    numberText(i.inputPrice), numberText(i.outputPrice),
                    numberText(i.blendedPrice())});
    }
    return out.toUtf8();
}

QByteArray historyAsJson(const QList<ModelHistory>& models, const QTimeZone& zone) {
    QJsonArray list;
    for (const ModelHistory& m : models) {
        QJsonArray prices;
        for (const PriceSnapshot& s : m.days)
            prices.append(QJsonObject{{QStringLiteral("day"), dayText(s, zone)},
                                      {QStringLiteral("inputPrice"), s.inputPrice},
                                      {QStringLiteral("outputPrice"), s.outputPrice},
                                      {QStringLiteral("blendedPrice"), s.blendedPrice}});
        for (const changes::PriceInterval& i : m.intervals)
            prices.append(QJsonObject{{QStringLiteral("from"), orNull(i.from)},
                                      {QStringLiteral("to"), orNull(i.to)},
                                      {QStringLiteral("inputPrice"), orNull(i.inputPrice)},
                                      {QStringLiteral("outputPrice"), orNull(i.outputPrice)},
                                      {QStringLiteral("blendedPrice"), orNull(i.blendedPrice())}});
        // The source is "changes" for a model with no days, even when its interval list is empty.
        list.append(QJsonObject{{QStringLiteral("id"), m.id},
                                {QStringLiteral("source"), m.days.isEmpty() ? fromChanges : daily},
                                {QStringLiteral("prices"), prices}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("models"), list}})
        .toJson(QJsonDocument::Indented);
}

} // namespace app
