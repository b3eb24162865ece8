/*
 * Keeps the QML comparison grid in step with its inputs. Setting the model maps or the selected
 * ids rebuilds the columns, but tableChanged fires only when the columns really differ. Setting
 * the workload recomputes the price basis and always fires tableChanged. The headings and rows are
 * built afresh on each read from the cached columns and basis.
 */
#include "ui/compare/CompareTable.h"

#include "ui/ModelMaps.h"
#include "ui/compare/CompareRows.h"

#include <QVariantMap>

CompareTable::CompareTable(QObject* parent)
    : QObject(parent) {}

void CompareTable::setModels(const QVariantList& models) {
    if (m_maps == models)
        return;
    m_maps = models;
    emit modelsChanged();
    rebuild();
}

void CompareTable::setSelectedIds(const QStringList& ids) {
    if (m_selectedIds == ids)
        return;
    m_selectedIds = ids;
    emit selectedIdsChanged();
    rebuild();
}

void CompareTable::setWorkload(const QString& text) {
    if (m_workload == text)
        return;
    m_workload = text;
    // The basis takes the clock once, when the workload is set, not at each read of rows.
    m_basis = ui::basisOf(text, QDateTime::currentDateTimeUtc());
    emit workloadChanged();
    // The columns stay the same here, but every price row may change, so the grid is announced
    // without a rebuild.
    emit tableChanged();
}

QStringList CompareTable::headings() const {
    return compare::headings(m_columns);
}

QVariantList CompareTable::rows() const {
    QVariantList out;
    for (const compare::Row& row : compare::propertyRows(m_columns, m_basis)) {
        out.append(QVariantMap{{QStringLiteral("label"), row.label},
                               {QStringLiteral("values"), row.values}});
    }
    return out;
}

void CompareTable::rebuild() {
    const QList<AIModel> columns =
        compare::selectedModels(ui::modelsFromList(m_maps), m_selectedIds);
    // A store refresh that leaves the selected models equal, figures included, changes nothing
    // shown, so no signal fires.
    if (columns == m_columns)
        return;
    m_columns = columns;
    emit tableChanged();
}
