#pragma once

#include "catalogue/models/AIModel.h"
#include "text/PriceBasis.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The comparison grid for QML. Bound to the catalogue store's `models`, it follows the store
// live: a refresh updates the figures in place and a model that leaves the store drops its
// column.
class CompareTable : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The store's curated list: model maps (the AIModel fields by name), in the store's order.
    Q_PROPERTY(QVariantList models READ models WRITE setModels NOTIFY modelsChanged)
    Q_PROPERTY(
        QStringList selectedIds READ selectedIds WRITE setSelectedIds NOTIFY selectedIdsChanged)
    // The workload the prices are also given for (catalogue::workloadText, bind it to
    // WorkloadSettings.appliedText); empty for none.
    Q_PROPERTY(QString workload READ workload WRITE setWorkload NOTIFY workloadChanged)
    // One short name per column, in the store's order.
    Q_PROPERTY(QStringList headings READ headings NOTIFY tableChanged)
    // The property rows: maps with "label" and "values" (one text per column).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY tableChanged)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY tableChanged)

public:
    explicit CompareTable(QObject* parent = nullptr);

    QVariantList models() const { return m_maps; }
    void setModels(const QVariantList& models);
    QStringList selectedIds() const { return m_selectedIds; }
    void setSelectedIds(const QStringList& ids);
    QString workload() const { return m_workload; }
    void setWorkload(const QString& text);

    QStringList headings() const;
    QVariantList rows() const;
    int columnCount() const { return int(m_columns.size()); }

signals:
    void modelsChanged();
    void selectedIdsChanged();
    void workloadChanged();
    void tableChanged();

private:
    void rebuild();

    QVariantList m_maps;
    QStringList m_selectedIds;
    QString m_workload;
    ui::PriceBasis m_basis;
    QList<AIModel> m_columns;
};
