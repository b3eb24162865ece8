/*
 * Keeps a lowercased copy of each catalogue model's name and id, built once, and answers substring
 * queries against it. A query that contains the previous one searches only the previous matches.
 * Matches are split into those whose name or short name starts with the query and the rest.
 * catalogueSection drops models already shown, swaps in the listed versions, sorts each group by
 * the key and puts the starting group first.
 */
#include "text/CatalogueSearch.h"

#include <algorithm>

namespace ui {

CatalogueIndex::CatalogueIndex(Catalogue catalogue)
    : m_catalogue(std::move(catalogue)) {
    // A null catalogue leaves no entries, so find() matches nothing.
    if (!m_catalogue)
        return;
    m_entries.reserve(m_catalogue->size());
    for (const AIModel& model : *m_catalogue) {
        // Entries are lowercased, but find() compares the query as given, so only a lowercase
        // query can match. shortNameAt stays 0 when there is no colon, which makes the short name
        // the whole name.
        Entry entry{model.name.toLower(), model.id.toLower(), 0};
        // The short name: after the first colon, without the spaces and tabs around it.
        const qsizetype colon = entry.name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            // For example, in "foo: bar" the colon is at 3 and a space at 4, so shortNameAt is 5
            // and the short name is "bar".
            qsizetype at = colon + 1;
            while (at < entry.name.size() && (entry.name.at(at) == QLatin1Char(' ') ||
                                              entry.name.at(at) == QLatin1Char('\t')))
                ++at;
            entry.shortNameAt = at;
        }
        m_entries.append(std::move(entry));
    }
}

SearchMatches CatalogueIndex::find(const QString& query) const {
    // The provider is the first piece of the id, so testing the id tests the provider too.
    const auto matches = [&](qsizetype at) {
        const Entry& entry = m_entries.at(at);
        return entry.name.contains(query) || entry.id.contains(query);
    };
    QList<qsizetype> found;
    // Any entry containing the new query also contains the old one, so only the old matches need
    // testing. For example, "pt" then "gpt" rechecks only the hits for "pt". The cache is changed
    // even though find() is const.
    if (!m_lastQuery.isEmpty() && query.contains(m_lastQuery)) {
        for (qsizetype at : std::as_const(m_lastMatches))
            if (matches(at))
                found.append(at);
    } else {
        for (qsizetype at = 0; at < m_entries.size(); ++at)
            if (matches(at))
                found.append(at);
    }
    // An empty query is cached too; since an empty last query is never reused, the next search
    // scans every entry.
    m_lastQuery = query;
    m_lastMatches = found;

    SearchMatches result{std::move(found), {}};
    result.nameStarts.reserve(result.at.size());
    for (qsizetype at : std::as_const(result.at)) {
        const Entry& entry = m_entries.at(at);
        result.nameStarts.append(entry.name.startsWith(query) ||
                                 QStringView(entry.name).mid(entry.shortNameAt).startsWith(query));
    }
    return result;
}

QList<const AIModel*> catalogueSection(const CatalogueIndex& index, const QString& query,
                                       SortKey key, const QSet<QString>& shown,
                                       const QHash<QString, const AIModel*>& listed) {
    // An empty query gives no section at all rather than the whole catalogue.
    if (query.isEmpty() || !index.catalogue())
        return {};
    return catalogueSection(index, index.find(query), key, shown, listed);
}

QList<const AIModel*> catalogueSection(const CatalogueIndex& index, const SearchMatches& found,
                                       SortKey key, const QSet<QString>& shown,
                                       const QHash<QString, const AIModel*>& listed,
                                       const PriceBasis& basis) {
    const QList<AIModel>& catalogue = *index.catalogue();
    QList<const AIModel*> starting;
    QList<const AIModel*> rest;
    for (qsizetype i = 0; i < found.at.size(); ++i) {
        const AIModel* model = &catalogue.at(found.at.at(i));
        if (shown.contains(model->id))
            continue;
        // A listed model with the same id replaces the catalogue's copy in the section.
        if (const auto it = listed.constFind(model->id); it != listed.constEnd())
            model = *it;
        (found.nameStarts.at(i) ? starting : rest).append(model);
    }
    // Each group is sorted on its own before they are joined, so names that start with the query
    // lead whatever the key.
    sortByKey(starting, key, basis);
    sortByKey(rest, key, basis);
    starting.append(rest);
    return starting;
}

} // namespace ui
