#pragma once

#include "catalogue/models/AIModel.h"
#include "notify/PriceAlert.h"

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

} // namespace notices
