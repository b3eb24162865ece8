#pragma once

#include "catalogue/models/AIModel.h"
#include "text/CatalogueSearch.h"
#include "text/FilterSort.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ModelStore;

// The rows of the popover's list: the catalogue store's models, filtered, searched, sorted and
// pinned; while a search is typed, followed by the section of every other catalogue entry
// that matches it. Each new result is applied as removals, moves and insertions of rows keyed
// by model id (never a reset), so a row's own view state survives re-sorting, pinning and
// refreshes.
//
// The catalogue stays on the C++ side: it can hold tens of thousands of entries, and a
// keystroke must not turn them into QML values.
class ModelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The catalogue store's `models`: maps of the model fields by name.
    Q_PROPERTY(QVariantList models READ modelMaps WRITE setModelMaps NOTIFY modelsChanged)
    // The store whose whole catalogue a search reaches beyond `models`: a ModelStore; anything
    // else (or nothing) leaves the search to `models`.
    Q_PROPERTY(QObject* catalogueStore READ catalogueStore WRITE setCatalogueStore NOTIFY
                   catalogueStoreChanged)
    // Raw values: "Top 10", "All", ... and "intelligence", "popularity", ...
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QStringList pinnedIds READ pinnedIds WRITE setPinnedIds NOTIFY pinnedIdsChanged)
    // The workload the prices are for, as catalogue::workloadText writes it (bind it to
    // WorkloadSettings.appliedText); empty for the blended price. It sorts by price and gives
    // each row its workload price.
    Q_PROPERTY(QString workload READ workload WRITE setWorkload NOTIFY workloadChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The rows of the catalogue section, which ends the list; 0 without a search.
    Q_PROPERTY(int catalogueCount READ catalogueCount NOTIFY listChanged)
    // The ids in list order.
    Q_PROPERTY(QStringList ids READ ids NOTIFY listChanged)
    // What the score bars are measured against: the largest score listed, at least 1.
    Q_PROPERTY(int maxScore READ maxScore NOTIFY listChanged)

public:
    enum Role {
        ModelIdRole = Qt::UserRole + 1,
        NameRole,
        ShortNameRole,
        ProviderRole,
        ContextRole,
        InputPriceRole,
        OutputPriceRole,
        BlendedPriceRole,
        DescriptionRole,
        TierRole,
        TagsRole,
        ScoreRole,
        SpeedRole,
        CreatedRole,
        IsNewRole,
        UsageRankRole,
        UsageTrendRole,
        // The whole record as a map of its fields (modelToVariantMap), price details included.
        ModelMapRole,
        // The row belongs to the catalogue section.
        FromCatalogueRole,
        // The record carries what a curated entry gives (tier, score, speed or usage); rows of
        // models without leave those facts out.
        HasCuratedFactsRole,
        // With a workload, the row's price column for it (ui::rowPriceToMap); null without one,
        // and where the workload's price is no number (the row's own price stands).
        WorkloadPriceRole,
    };
    Q_ENUM(Role)

    using Catalogue = ui::CatalogueIndex::Catalogue;

    explicit ModelListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList modelMaps() const { return m_modelMaps; }
    void setModelMaps(const QVariantList& maps);
    QObject* catalogueStore() const;
    void setCatalogueStore(QObject* store);
    QString filter() const { return ui::rawValue(m_filter); }
    // Unknown raw values are refused with a warning; the filter stays as it was.
    void setFilter(const QString& raw);
    QString sortKey() const { return ui::rawValue(m_sortKey); }
    void setSortKey(const QString& raw);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QStringList pinnedIds() const { return m_pins.values(); }
    void setPinnedIds(const QStringList& ids);
    QString workload() const { return m_workload; }
    void setWorkload(const QString& text);

    // Feed the list and the catalogue from C++.
    void setModels(const QList<AIModel>& models);
    void setCatalogue(Catalogue catalogue);

    int count() const { return int(m_rows.size()); }
    int catalogueCount() const { return m_catalogueCount; }
    QStringList ids() const;
    int maxScore() const { return m_maxScore; }

    // The model of one row as a map of its fields (absent values null); empty when out of range.
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int indexOf(const QString& id) const;

signals:
    void modelsChanged();
    void catalogueStoreChanged();
    void filterChanged();
    void sortKeyChanged();
    void searchTextChanged();
    void pinnedIdsChanged();
    void workloadChanged();
    void countChanged();
    void listChanged();

private:
    using Models = std::shared_ptr<const QList<AIModel>>;

    struct Row {
        const AIModel* model = nullptr;
        bool fromCatalogue = false;
    };
    // What the rows point into; held until the rows point elsewhere.
    struct RowSources {
        Models shown;  // the list part, filtered and sorted
        Models models; // the whole list (records of curated models in the section)
        Catalogue catalogue;
    };

    // What the catalogue section was ordered from.
    struct SectionInputs {
        Catalogue catalogue;
        Models models;
        ui::SortKey key = ui::SortKey::score;
        std::optional<catalogue::Workload> workload;
        QSet<QString> shownIds;
        ui::SearchMatches found;

        friend bool operator==(const SectionInputs&, const SectionInputs&) = default;
    };

    void update();
    // Turns the rows into `next` a step at a time (removals, moves, insertions); true when
    // anything changed.
    bool apply(const QList<Row>& next);
    // Replaces the rows from `first` on with those of `next` in one removal and one insertion.
    bool replaceTail(const QList<Row>& next, int first);
    // Points the rows at `next`'s records (the same ids, in the same order) and announces
    // those whose content changed.
    bool refreshRows(const QList<Row>& next);

    QVariantList m_modelMaps;
    Models m_models = std::make_shared<const QList<AIModel>>();
    QPointer<ModelStore> m_store;
    Catalogue m_catalogue;
    // Built over m_catalogue at the first search that needs it.
    ui::CatalogueIndex m_index;
    ui::Filter m_filter = ui::Filter::top10;
    ui::SortKey m_sortKey = ui::SortKey::score;
    QString m_searchText;
    QSet<QString> m_pins;
    QString m_workload;
    // What prices stand for: the workload read from m_workload, at the time of the last update.
    ui::PriceBasis m_basis;

    // The last catalogue section; it points into the catalogue and models of its inputs.
    SectionInputs m_sectionInputs;
    QList<const AIModel*> m_section;

    QList<Row> m_rows;
    RowSources m_sources;
    int m_catalogueCount = 0;
    int m_maxScore = 1;
};
