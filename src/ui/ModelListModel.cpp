#include "ui/ModelListModel.h"

#include "platform/Logging.h"
#include "ui/ModelMaps.h"
#include "ui/ViewText.h"

#include <limits>

namespace {

QVariant optional(const auto& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

ModelListModel::ModelListModel(QObject* parent)
    : QAbstractListModel(parent) {}

int ModelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ModelListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AIModel& m = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ModelIdRole:
        return m.id;
    case NameRole:
        return m.name;
    case ShortNameRole:
        return shortName(m.name);
    case ProviderRole:
        return m.provider;
    case ContextRole:
        return optional(m.context);
    case InputPriceRole:
        return m.inputPrice;
    case OutputPriceRole:
        return m.outputPrice;
    case BlendedPriceRole:
        return m.blendedPrice;
    case DescriptionRole:
        return m.description;
    case TierRole:
        return optional(m.tier);
    case TagsRole:
        return m.tags;
    case ScoreRole:
        return optional(m.score);
    case SpeedRole:
        return optional(m.speed);
    case CreatedRole:
        return optional(m.created);
    case IsNewRole:
        return m.isNew;
    case UsageRankRole:
        return optional(m.usageRank);
    case UsageTrendRole:
        return optional(m.usageTrend7d);
    case ModelMapRole:
        return modelToVariantMap(m);
    default:
        return {};
    }
}

QHash<int, QByteArray> ModelListModel::roleNames() const {
    return {
        {ModelIdRole, "modelId"},
        {NameRole, "name"},
        {ShortNameRole, "shortName"},
        {ProviderRole, "provider"},
        {ContextRole, "contextLength"},
        {InputPriceRole, "inputPrice"},
        {OutputPriceRole, "outputPrice"},
        {BlendedPriceRole, "blendedPrice"},
        {DescriptionRole, "description"},
        {TierRole, "tier"},
        {TagsRole, "tags"},
        {ScoreRole, "score"},
        {SpeedRole, "speed"},
        {CreatedRole, "created"},
        {IsNewRole, "isNew"},
        {UsageRankRole, "usageRank"},
        {UsageTrendRole, "usageTrend7d"},
        {ModelMapRole, "modelMap"},
    };
}

void ModelListModel::setModelMaps(const QVariantList& maps) {
    m_modelMaps = maps;
    m_models = ui::modelsFromList(maps);
    emit modelsChanged();
    update();
}

void ModelListModel::setFilter(const QString& raw) {
    const auto filter = ui::parseFilter(raw);
    if (!filter) {
        qCWarning(lcUi) << "Unknown filter" << raw;
        return;
    }
    if (*filter == m_filter)
        return;
    m_filter = *filter;
    emit filterChanged();
    update();
}

void ModelListModel::setSortKey(const QString& raw) {
    const auto key = ui::parseSortKey(raw);
    if (!key) {
        qCWarning(lcUi) << "Unknown sort key" << raw;
        return;
    }
    if (*key == m_sortKey)
        return;
    m_sortKey = *key;
    emit sortKeyChanged();
    update();
}

void ModelListModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    update();
}

void ModelListModel::setPinnedIds(const QStringList& ids) {
    QSet<QString> pins(ids.cbegin(), ids.cend());
    if (pins == m_pins)
        return;
    m_pins = std::move(pins);
    emit pinnedIdsChanged();
    update();
}

void ModelListModel::setModels(const QList<AIModel>& models) {
    m_models = models;
    m_modelMaps.clear();
    for (const AIModel& m : models)
        m_modelMaps.append(modelToVariantMap(m));
    emit modelsChanged();
    update();
}

QStringList ModelListModel::ids() const {
    QStringList list;
    list.reserve(m_rows.size());
    for (const AIModel& m : m_rows)
        list.append(m.id);
    return list;
}

int ModelListModel::maxScore() const {
    return int(qMin<qint64>(ui::maxScore(m_rows), std::numeric_limits<int>::max()));
}

QVariantMap ModelListModel::get(int row) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    return modelToVariantMap(m_rows.at(row));
}

int ModelListModel::indexOf(const QString& id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

void ModelListModel::update() {
    apply(ui::filteredSorted(m_models, m_filter, m_sortKey, m_searchText, m_pins));
}

// Turns the current rows into `next` one step at a time: drop the rows that left, then walk
// the new order, moving up rows that are further down and inserting the new ones. Rows whose
// model changed get dataChanged. The catalogue holds each id once, so ids identify rows.
void ModelListModel::apply(const QList<AIModel>& next) {
    const int oldCount = count();
    bool changed = false;

    QSet<QString> nextIds;
    for (const AIModel& m : next)
        nextIds.insert(m.id);

    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (nextIds.contains(m_rows.at(i).id)) {
            --i;
            continue;
        }
        // Remove the whole run of leaving rows ending at i in one step.
        int first = i;
        while (first > 0 && !nextIds.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        changed = true;
        i = first - 1;
    }

    for (int i = 0; i < next.size(); ++i) {
        const AIModel& wanted = next.at(i);
        int at = -1;
        for (int j = i; j < m_rows.size(); ++j) {
            if (m_rows.at(j).id == wanted.id) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted);
            endInsertRows();
            changed = true;
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
            changed = true;
        }
        if (!(m_rows.at(i) == wanted)) {
            m_rows[i] = wanted;
            emit dataChanged(index(i), index(i));
            changed = true;
        }
    }

    if (count() != oldCount)
        emit countChanged();
    if (changed)
        emit listChanged();
}
