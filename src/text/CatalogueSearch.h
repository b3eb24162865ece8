#pragma once

#include "catalogue/models/AIModel.h"
#include "text/FilterSort.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace ui {

// What a search found in the catalogue: positions in catalogue order and, for each, whether
// the entry's name or short name starts with the query. Two keystrokes that find the same
// compare equal, so the ordered section of the first can serve the second.
struct SearchMatches {
    QList<qsizetype> at;
    QList<bool> nameStarts;

    friend bool operator==(const SearchMatches&, const SearchMatches&) = default;
};

// The search texts of every catalogue entry, lower-cased once per catalogue, so that a
// keystroke costs one pass of substring tests over the whole catalogue.
class CatalogueIndex {
public:
    using Catalogue = std::shared_ptr<const QList<AIModel>>;

    CatalogueIndex() = default;
    explicit CatalogueIndex(Catalogue catalogue);

    const Catalogue& catalogue() const { return m_catalogue; }
    qsizetype size() const { return m_entries.size(); }

    // The entries whose name, id or provider contains `query` (a searchQuery).
    SearchMatches find(const QString& query) const;

private:
    struct Entry {
        QString name;              // lower-cased
        QString id;                // lower-cased; holds the provider too
        qsizetype shortNameAt = 0; // where the short name starts in `name`
    };

    Catalogue m_catalogue;
    QList<Entry> m_entries;
    // The last query and what it matched: a longer query that contains it can only match a
    // part of that, which is what typing one more letter asks.
    mutable QString m_lastQuery;
    mutable QList<qsizetype> m_lastMatches;
};

// The part of a search that reaches beyond the list: every catalogue entry matching `query` in
// name, id or provider whose id is not in `shown`, those whose name or short name starts with
// the query first, each part in the order of `key` (ties in catalogue order). Where `listed`
// has a record for an entry's id (a curated model the filter left out), that record stands in
// for the entry, with what the list knows of it.
QList<const AIModel*> catalogueSection(const CatalogueIndex& index, const QString& query,
                                       SortKey key, const QSet<QString>& shown,
                                       const QHash<QString, const AIModel*>& listed = {});
// The same over what `index` found already, prices compared on `basis`.
QList<const AIModel*> catalogueSection(const CatalogueIndex& index, const SearchMatches& found,
                                       SortKey key, const QSet<QString>& shown,
                                       const QHash<QString, const AIModel*>& listed,
                                       const PriceBasis& basis = {});

} // namespace ui
