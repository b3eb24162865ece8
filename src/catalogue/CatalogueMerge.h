#pragma once

#include "catalogue/AIModel.h"
#include "catalogue/CatalogueWire.h"
#include "config/RemoteConfig.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace catalogue {

inline constexpr qint64 newModelWindowSeconds = 2'592'000; // 30 days
inline constexpr qsizetype newModelCap = 8;

// Index of the first catalogue entry whose id starts with "<provider>/" and contains the
// curated id's family (its model name up to the first hyphen). Only "provider/name" ids match.
std::optional<qsizetype> fuzzyMatch(const QString& curatedId, const QList<ORModel>& catalogue);

// The curated list in curated order, each entry found by exact id, else by family. A curated
// entry that finds nothing is skipped, and so is one whose catalogue entry is already listed:
// several curated ids can family-match the same entry, and one catalogue id must not show up
// twice (rows, pins and history are keyed by id).
QList<AIModel> mergeCurated(const QList<ORModel>& catalogue, const QList<CuratedModel>& curated);

// Up to eight models created in the 30 days before `now` (strictly after the cutoff), variants
// and openrouter/ ids excluded, one per base id (before the first colon), newest first.
QList<AIModel> findNewModels(const QList<ORModel>& catalogue, const QDateTime& now);

// Whether `id` is a variant listing that never counts as a new model.
bool isVariantId(const QString& id);

// `models` by score, highest first; absent scores count as 0; ties keep their order.
QList<AIModel> topByScore(const QList<AIModel>& models);

} // namespace catalogue
