/*
 * Turns the raw catalogue into model records and picks which records the user sees.
 * catalogueModels keeps one record per id, and mergeListed lays the curated entries and then the
 * user's ids over that list, listing each catalogue id once, in the order it is first reached.
 * Curated entries fall back to a family match through firstOfFamily. mergeCurated is mergeListed
 * with no user ids; findNewModels and topByScore build their lists separately.
 */
#include "catalogue/models/CatalogueMerge.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace catalogue {

namespace {

// A template, so raw entries and records are searched alike. For "anthropic/claude-opus-4" the
// prefix is "anthropic/" and the family "claude"; the first id with that prefix containing
// "claude" anywhere wins.
template <typename Entry>
std::optional<qsizetype> firstOfFamily(const QString& curatedId, const QList<Entry>& entries) {
    // Empty pieces are dropped, so "/a/b" still gives two pieces; "a/b/c" gives three and matches
    // nothing.
    const QStringList pieces = curatedId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const QString prefix = pieces.at(0) + QLatin1Char('/');
    // A name with no hyphen is its own family.
    const QString family = pieces.at(1).section(QLatin1Char('-'), 0, 0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& id = entries.at(i).id;
        if (id.startsWith(prefix) && id.contains(family))
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<qsizetype> fuzzyMatch(const QString& curatedId, const QList<ORModel>& catalogue) {
    return firstOfFamily(curatedId, catalogue);
}

QList<AIModel> mergeCurated(const QList<ORModel>& catalogue, const QList<CuratedModel>& curated) {
    return mergeListed(catalogueModels(catalogue), curated, {});
}

QList<AIModel> catalogueModels(const QList<ORModel>& catalogue) {
    QList<AIModel> models;
    models.reserve(catalogue.size());
    QSet<QString> seen;
    seen.reserve(catalogue.size());
    for (const ORModel& entry : catalogue) {
        // Later duplicates are dropped, so the first entry of an id wins and byId in mergeListed
        // maps each id to one index.
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        models.append(makeModel(entry, nullptr, false));
    }
    return models;
}

QList<AIModel> mergeListed(const QList<AIModel>& catalogue, const QList<CuratedModel>& curated,
                           const QStringList& userIds) {
    QHash<QString, qsizetype> byId;
    byId.reserve(catalogue.size());
    for (qsizetype i = 0; i < catalogue.size(); ++i)
        byId.insert(catalogue.at(i).id, i);

    QList<AIModel> models;
    QSet<QString> listed;
    // Each catalogue id is appended once; a later curated or user id that reaches the same entry
    // adds nothing.
    const auto list = [&](qsizetype at, const CuratedModel* meta) {
        const AIModel& entry = catalogue.at(at);
        if (listed.contains(entry.id))
            return;
        listed.insert(entry.id);
        AIModel model = entry;
        if (meta)
            addCuratedFacts(model, *meta);
        models.append(std::move(model));
    };
    // Curated entries run first, so an id both curated and chosen by the user keeps its curated
    // facts.
    for (const CuratedModel& meta : curated) {
        std::optional<qsizetype> found;
        if (const auto it = byId.constFind(meta.id); it != byId.constEnd())
            found = *it;
        else
            found = firstOfFamily(meta.id, catalogue);
        if (found)
            list(*found, &meta);
    }
    for (const QString& id : userIds)
        if (const auto it = byId.constFind(id); it != byId.constEnd())
            list(*it, nullptr);
    return models;
}

bool isVariantId(const QString& id) {
    static const QRegularExpression variant(
        QStringLiteral(":free$|:nitro$|:extended$|:beta$|:online$|^openrouter\\/"),
        QRegularExpression::CaseInsensitiveOption);
    return variant.match(id).hasMatch();
}

QList<AIModel> findNewModels(const QList<ORModel>& catalogue, const QDateTime& now) {
    // Seconds since the epoch: with now at 3,000,000 s the cutoff is 408,000, and a missing
    // created time counts as 0.
    const double cutoff = double(now.toMSecsSinceEpoch()) / 1000.0 - newModelWindowSeconds;
    QList<const ORModel*> candidates;
    for (const ORModel& entry : catalogue) {
        if (entry.created.value_or(0) > cutoff && !isVariantId(entry.id))
            candidates.append(&entry);
    }
    // Newest first; equal times keep catalogue order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto* a, const auto* b) {
        return a->created.value_or(0) > b->created.value_or(0);
    });

    QList<AIModel> models;
    QSet<QString> baseIds;
    for (const ORModel* entry : candidates) {
        // The cap counts kept models only, so skipped duplicates do not use up a place.
        if (models.size() == newModelCap)
            break;
        // Ids differing only after the first colon share a base; the newest is kept.
        const QString base = entry->id.section(QLatin1Char(':'), 0, 0);
        if (baseIds.contains(base))
            continue;
        baseIds.insert(base);
        models.append(makeModel(*entry, nullptr, true));
    }
    return models;
}

QList<AIModel> topByScore(const QList<AIModel>& models) {
    QList<AIModel> sorted = models;
    std::stable_sort(sorted.begin(), sorted.end(), [](const AIModel& a, const AIModel& b) {
        return a.score.value_or(0) > b.score.value_or(0);
    });
    return sorted;
}

} // namespace catalogue
