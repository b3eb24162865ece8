#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Freshness.h"
#include "catalogue/models/Workload.h"
#include "text/PriceBasis.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace app {

inline const QString titleWithoutModel = QStringLiteral("✦ Lumenrow");
inline const QString iconOnlyTitle = QStringLiteral("✦");

// The title style that names the cheapest model for the user's workload. Chosen explicitly, it
// prices by the workload whether or not the workload is in use elsewhere.
inline const QString cheapestForWorkloadStyle = QStringLiteral("cheapestWorkload");

// What the label prices with: the user's workload, and whether it is in use (the switch "Price
// models for my workload", or a workload given for one run).
struct LabelPricing {
    catalogue::Workload workload;
    bool inUse = false;
    QDateTime now;

    // The basis of the label's price in `titleStyle`: the workload where it is in use, and
    // always in the "cheapestWorkload" style; the blended price otherwise.
    ui::PriceBasis basisFor(const QString& titleStyle) const;
};

// The model the label talks about: the first pinned one in list order, else the top scorer.
// Null when `models` is empty.
const AIModel* labelModel(const QList<AIModel>& models, const QSet<QString>& pinnedIds);

// The blended price as the label shows it (printf rounding): whole dollars from $1 up ("$6"),
// cents below ("$0.15"), "<$0.01" for a price that rounds to no cents at all; "varies" for a
// variable price, "free" when nothing is charged, and
// what a model with free tokens charges instead ("$0.04 / image"). On a workload's basis, the
// effective price in the same form wherever it is a number.
QString labelPriceText(const AIModel& model, const ui::PriceBasis& basis = {});

// The model the label names for a title style: the label model, or for "cheapest" the curated
// model of the lowest price on `pricing`'s basis (for "cheapestWorkload" that of the workload),
// the label model where none has a price; none for "iconOnly" or without models.
const AIModel* titleModel(const QString& titleStyle, const QSet<QString>& pinnedIds,
                          const QList<AIModel>& models, const LabelPricing& pricing = {});

// The status item's title for a title style ("name+price", "name", "cheapest",
// "cheapestWorkload", "iconOnly"; anything else reads as "name+price"), its price on the
// style's basis.
QString statusLabel(const QString& titleStyle, const QSet<QString>& pinnedIds,
                    const QList<AIModel>& models, const LabelPricing& pricing = {});

// The label without its leading star, for panels that draw the star icon beside it ("GPT-5 $3");
// the star alone stays.
QString withoutStar(const QString& label);

// The second line of the status item's tool tip: nothing while the data is live; otherwise how
// old it is ("Last updated 3h ago") or that there is none, with the last error when there is one.
QString freshnessDetail(Freshness freshness, const QDateTime& fetchedAt, const QDateTime& now,
                        const QString& error);

} // namespace app
