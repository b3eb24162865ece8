#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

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

// Every catalogue entry as a record without curated facts, in catalogue order, each id once
// (the first of duplicates, the entry the curated merge finds too).
QList<AIModel> catalogueModels(const QList<ORModel>& catalogue);

// The list the user sees, from the whole catalogue (catalogueModels): the curated entries as
// mergeCurated finds them, then the user's own ids in their order. A user id is found by exact
// id only — the user picked that entry, and a family match would show (and pin, and alert on)
// a model they never chose — and gets no curated facts (no tier, score, speed, tags or usage).
// An id already listed is skipped, so a model the configuration curates later is listed once,
// as curated; a user id missing from the catalogue is skipped silently.
QList<AIModel> mergeListed(const QList<AIModel>& catalogue, const QList<CuratedModel>& curated,
                           const QStringList& userIds);

// Up to eight models created in the 30 days before `now` (strictly after the cutoff), variants
// and openrouter/ ids excluded, one per base id (before the first colon), newest first.
QList<AIModel> findNewModels(const QList<ORModel>& catalogue, const QDateTime& now);

// Whether `id` is a variant listing that never counts as a new model.
bool isVariantId(const QString& id);

// `models` by score, highest first; absent scores count as 0; ties keep their order.
QList<AIModel> topByScore(const QList<AIModel>& models);

} // namespace catalogue
