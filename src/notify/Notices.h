#pragma once

#include "catalogue/changes/CatalogueDiff.h"
#include "catalogue/models/AIModel.h"
#include "notify/PriceAlert.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The texts of the notices the app posts. Pure functions, so that every wording is tested
// without a desktop.
namespace notices {

struct Notice {
    QString identifier;
    QString title;
    QString body;

    friend bool operator==(const Notice&, const Notice&) = default;
};

// New models beyond this many are summed up in one notice.
inline constexpr qsizetype shownNewModels = 3;

// One notice for each of the first three new ids (named from `names`, else by id), then one
// "N more new models" notice for the rest. `newIds` is in catalogue order, without repeats.
QList<Notice> newModelNotices(const QStringList& newIds, const QHash<QString, QString>& names);

// Whether a price drop is announced: the model is not free, it is at or below the threshold
// now, and it was above it before (`prior` is the largest double when it was not listed).
bool alertFires(double price, double prior, double threshold);

// "<short name> dropped below threshold", "Now $1.99 / M (alert at $2.00)", the price being
// the model's basis blended price (the one alerts compare).
Notice priceDropNotice(const AIModel& model, const PriceAlert& alert);

// Notices of catalogue changes beyond this many are summed up in one notice.
inline constexpr qsizetype shownChanges = 3;
// A model that leaves the catalogue within this many days is told of.
inline constexpr qint64 leavingNoticeDays = 14;

// Whether a change is one of input or output price, the prices of the blended price.
bool isBlendedPriceChange(const changes::Change& change);

// "<short name>: price down" (or up, or changed when input and output went opposite ways as
// much), "Input $3.00 → $2.50, output $15.00 → $12.50": one notice for a model's input and
// output changes of one fetch, in per-million prices ("free" at 0, "none" when absent).
Notice priceChangeNotice(const QList<changes::Change>& modelChanges);
// "<short name> leaves in 12 days" (today, tomorrow), "The catalogue lists it until
// 31 Dec 2026."
Notice leavingNotice(const QString& modelId, const QString& name, QDate leaves, QDate today);
// "<short name> was removed", "It is no longer in the catalogue." (or, for a free variant
// whose paid model stays, "Its free variant ended; the paid model stays.").
Notice removedNotice(const changes::Change& removal);
// The first three notices as they are, then one "N more changes" notice for the rest.
QList<Notice> collapsedChangeNotices(const QList<Notice>& notices);

} // namespace notices
