#pragma once

#include "catalogue/AIModel.h"
#include "ui/FilterSort.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The rows of the popover's list: the catalogue store's models, filtered, searched, sorted and
// pinned. Each new result is applied as removals, moves and insertions of rows keyed by model
// id (never a reset), so a row's own view state survives re-sorting, pinning and refreshes.
class ModelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The catalogue store's `models`: maps of the model fields by name.
    Q_PROPERTY(QVariantList models READ modelMaps WRITE setModelMaps NOTIFY modelsChanged)
    // Raw values: "Top 10", "All", ... and "intelligence", "popularity", ...
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QStringList pinnedIds READ pinnedIds WRITE setPinnedIds NOTIFY pinnedIdsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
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
    };
    Q_ENUM(Role)

    explicit ModelListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList modelMaps() const { return m_modelMaps; }
    void setModelMaps(const QVariantList& maps);
    QString filter() const { return ui::rawValue(m_filter); }
    // Unknown raw values are refused with a warning; the filter stays as it was.
    void setFilter(const QString& raw);
    QString sortKey() const { return ui::rawValue(m_sortKey); }
    void setSortKey(const QString& raw);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QStringList pinnedIds() const { return m_pins.values(); }
    void setPinnedIds(const QStringList& ids);

    // Feeds the list from C++.
    void setModels(const QList<AIModel>& models);

    int count() const { return int(m_rows.size()); }
    QStringList ids() const;
    int maxScore() const;
    const QList<AIModel>& rows() const { return m_rows; }

    // The model of one row as a map of its fields (absent values null); empty when out of range.
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int indexOf(const QString& id) const;

signals:
    void modelsChanged();
    void filterChanged();
    void sortKeyChanged();
    void searchTextChanged();
    void pinnedIdsChanged();
    void countChanged();
    void listChanged();

private:
    void update();
    void apply(const QList<AIModel>& next);

    QVariantList m_modelMaps;
    QList<AIModel> m_models;
    ui::Filter m_filter = ui::Filter::top10;
    ui::SortKey m_sortKey = ui::SortKey::score;
    QString m_searchText;
    QSet<QString> m_pins;
    QList<AIModel> m_rows;
};
