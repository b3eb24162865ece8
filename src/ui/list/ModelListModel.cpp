#include "ui/list/ModelListModel.h"

#include "catalogue/store/ModelStore.h"
#include "platform/core/Logging.h"
#include "text/ViewText.h"
#include "ui/ModelMaps.h"

#include <algorithm>
#include <limits>

namespace {

// Past this many separate steps (runs of rows leaving or arriving, single moves) a change
// replaces the rows from its first difference on instead: each step shifts the rows behind
// it, and a view handles each one on its own, so a keystroke that reshuffles thousands of
// catalogue rows would cost more than drawing them anew.
constexpr int maxSteps = 32;

QVariant optional(const auto& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

bool hasCuratedFacts(const AIModel& m) {
    return m.tier || m.score || m.speed || m.usageRank;
}

// The positions of `target` not on its longest increasing run (ignoring entries below 0):
// the fewest rows that must move so that the others are in order.
QList<bool> outOfOrder(const QList<int>& target) {
    QList<bool> moving(target.size(), false);
    // The usual case, a search narrowed or widened: nothing moves.
    int last = -1;
    bool ordered = true;
    for (int t : target) {
        if (t < 0)
            continue;
        if (t < last) {
            ordered = false;
            break;
        }
        last = t;
    }
    if (ordered)
        return moving;

    // Patience sorting: tails[k] is the position ending the best run of length k + 1.
    QList<int> tails;
    QList<int> previous(target.size(), -1);
    for (int i = 0; i < target.size(); ++i) {
        if (target.at(i) < 0)
            continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), i, [&](int pos, int) {
            return target.at(pos) < target.at(i);
        });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    for (int i = 0; i < target.size(); ++i)
        moving[i] = target.at(i) >= 0;
    for (int i = tails.isEmpty() ? -1 : tails.constLast(); i >= 0; i = previous.at(i))
        moving[i] = false;
    return moving;
}

int runsOf(const QList<bool>& flags) {
    int runs = 0;
    for (qsizetype i = 0; i < flags.size(); ++i)
        if (flags.at(i) && (i == 0 || !flags.at(i - 1)))
            ++runs;
    return runs;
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
    const Row& row = m_rows.at(index.row());
    const AIModel& m = *row.model;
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
    case FromCatalogueRole:
        return row.fromCatalogue;
    case HasCuratedFactsRole:
        return hasCuratedFacts(m);
    case WorkloadPriceRole: {
        if (!m_basis.workload)
            return {};
        const ui::RowPrice price = ui::rowPrice(m, m_basis);
        return price.forWorkload ? QVariant(ui::rowPriceToMap(price, m)) : QVariant();
    }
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
        {FromCatalogueRole, "fromCatalogue"},
        {HasCuratedFactsRole, "hasCuratedFacts"},
        {WorkloadPriceRole, "workloadPrice"},
    };
}

void ModelListModel::setModelMaps(const QVariantList& maps) {
    m_modelMaps = maps;
    m_models = std::make_shared<const QList<AIModel>>(ui::modelsFromList(maps));
    emit modelsChanged();
    update();
}

QObject* ModelListModel::catalogueStore() const {
    return m_store;
}

void ModelListModel::setCatalogueStore(QObject* store) {
    auto* modelStore = qobject_cast<ModelStore*>(store);
    if (modelStore == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = modelStore;
    if (m_store)
        connect(m_store, &ModelStore::catalogueChanged, this,
                [this] { setCatalogue(m_store->catalogue()); });
    emit catalogueStoreChanged();
    setCatalogue(m_store ? m_store->catalogue() : Catalogue());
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

void ModelListModel::setWorkload(const QString& text) {
    if (text == m_workload)
        return;
    m_workload = text;
    m_basis = ui::basisOf(text, QDateTime::currentDateTimeUtc());
    emit workloadChanged();
    update();
    // Every row's price moves, also where the order stays.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {WorkloadPriceRole});
}

void ModelListModel::setModels(const QList<AIModel>& models) {
    m_models = std::make_shared<const QList<AIModel>>(models);
    m_modelMaps.clear();
    for (const AIModel& m : models)
        m_modelMaps.append(modelToVariantMap(m));
    emit modelsChanged();
    update();
}

void ModelListModel::setCatalogue(Catalogue catalogue) {
    if (catalogue == m_catalogue)
        return;
    m_catalogue = std::move(catalogue);
    update();
}

QStringList ModelListModel::ids() const {
    QStringList list;
    list.reserve(m_rows.size());
    for (const Row& row : m_rows)
        list.append(row.model->id);
    return list;
}

QVariantMap ModelListModel::get(int row) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    return modelToVariantMap(*m_rows.at(row).model);
}

int ModelListModel::indexOf(const QString& id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).model->id == id)
            return i;
    return -1;
}

void ModelListModel::update() {
    // A window for long prompts may have opened since: the call is priced as made now.
    m_basis.now = QDateTime::currentDateTimeUtc();
    RowSources sources{std::make_shared<const QList<AIModel>>(ui::filteredSorted(
                           *m_models, m_filter, m_sortKey, m_searchText, m_pins, m_basis)),
                       m_models, m_catalogue};
    QList<Row> next;
    next.reserve(sources.shown->size());
    for (const AIModel& m : *sources.shown)
        next.append({&m, false});

    const QString query = ui::searchQuery(m_searchText);
    int section = 0;
    if (!query.isEmpty() && m_catalogue && !m_catalogue->isEmpty()) {
        if (m_index.catalogue() != m_catalogue)
            m_index = ui::CatalogueIndex(m_catalogue);
        SectionInputs inputs{m_catalogue,      m_models, m_sortKey,
                             m_basis.workload, {},       m_index.find(query)};
        for (const AIModel& m : *sources.shown)
            inputs.shownIds.insert(m.id);
        // A keystroke that finds the same entries (one more letter of a word, say) keeps the
        // section as it is, without ordering thousands of entries again.
        if (!(inputs == m_sectionInputs)) {
            // Listed models the filter left out show in the section with all the list knows.
            QHash<QString, const AIModel*> listed;
            for (const AIModel& m : *m_models)
                if (!inputs.shownIds.contains(m.id))
                    listed.insert(m.id, &m);
            m_section = ui::catalogueSection(m_index, inputs.found, m_sortKey, inputs.shownIds,
                                             listed, m_basis);
            m_sectionInputs = std::move(inputs);
        }
        next.reserve(next.size() + m_section.size());
        for (const AIModel* m : std::as_const(m_section))
            next.append({m, true});
        section = int(m_section.size());
    } else {
        // Let go of a catalogue a newer one replaced.
        m_sectionInputs = {};
        m_section.clear();
    }

    const int maxScore =
        int(qMin<qint64>(ui::maxScore(*sources.shown), std::numeric_limits<int>::max()));
    const bool figuresChanged = section != m_catalogueCount || maxScore != m_maxScore;
    m_catalogueCount = section;
    m_maxScore = maxScore;
    const int oldCount = count();
    // The rows point into the previous sources until apply has moved them to the new ones.
    [[maybe_unused]] const RowSources previous = std::exchange(m_sources, std::move(sources));
    const bool rowsChanged = apply(next);
    if (count() != oldCount)
        emit countChanged();
    if (rowsChanged || figuresChanged)
        emit listChanged();
}

bool ModelListModel::apply(const QList<Row>& next) {
    // The rows a keystroke leaves alone at either end need no lookups; when all that changed
    // is one run in between (a search widened, narrowed or cleared), one step does.
    const auto sameId = [](const Row& a, const Row& b) {
        return a.model == b.model || a.model->id == b.model->id;
    };
    const int oldCount = int(m_rows.size());
    const int newCount = int(next.size());
    int head = 0;
    while (head < oldCount && head < newCount && sameId(m_rows.at(head), next.at(head)))
        ++head;
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           sameId(m_rows.at(oldCount - 1 - tail), next.at(newCount - 1 - tail)))
        ++tail;
    if (head + tail == oldCount || head + tail == newCount) {
        bool changed = false;
        if (head + tail < oldCount) {
            beginRemoveRows({}, head, oldCount - tail - 1);
            m_rows.remove(head, oldCount - tail - head);
            endRemoveRows();
            changed = true;
        } else if (head + tail < newCount) {
            beginInsertRows({}, head, newCount - tail - 1);
            m_rows.insert(head, newCount - tail - head, Row());
            std::copy(next.begin() + head, next.end() - tail, m_rows.begin() + head);
            endInsertRows();
            changed = true;
        }
        return refreshRows(next) || changed;
    }

    QHash<QString, int> nextAt;
    nextAt.reserve(next.size());
    for (int i = 0; i < next.size(); ++i)
        nextAt.insert(next.at(i).model->id, i);
    // Where each row goes, or -1 when it leaves.
    QList<int> target(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        target[i] = nextAt.value(m_rows.at(i).model->id, -1);
    QList<bool> moving = outOfOrder(target);

    QList<bool> leaving(target.size());
    QList<bool> arriving(next.size(), true);
    int moves = 0;
    for (int i = 0; i < target.size(); ++i) {
        leaving[i] = target.at(i) < 0;
        if (!leaving.at(i))
            arriving[target.at(i)] = false;
        moves += moving.at(i) ? 1 : 0;
    }
    if (runsOf(leaving) + runsOf(arriving) + moves > maxSteps) {
        int first = 0;
        while (first < m_rows.size() && first < next.size() && target.at(first) == first)
            ++first;
        return replaceTail(next, first);
    }

    bool changed = false;
    // Rows that leave, a run at a time, from the end so that positions ahead hold.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (target.at(i) >= 0) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && target.at(first - 1) < 0)
            --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        target.remove(first, i - first + 1);
        moving.remove(first, i - first + 1);
        endRemoveRows();
        changed = true;
        i = first - 1;
    }

    // Rows out of order, in their new order, each to just after the row that comes before it
    // among those in order (whose targets ascend).
    while (moves-- > 0) {
        int from = -1;
        for (int i = 0; i < m_rows.size(); ++i)
            if (moving.at(i) && (from < 0 || target.at(i) < target.at(from)))
                from = i;
        int to = 0;
        for (int i = 0; i < m_rows.size(); ++i)
            if (!moving.at(i) && target.at(i) < target.at(from))
                to = i + 1;
        moving[from] = false;
        if (to == from || to == from + 1)
            continue;
        beginMoveRows({}, from, from, {}, to);
        const int landing = to > from ? to - 1 : to;
        m_rows.move(from, landing);
        target.move(from, landing);
        moving.move(from, landing);
        endMoveRows();
        changed = true;
    }

    // New rows, a run at a time; the rows here are in the new order by now.
    for (int i = 0; i < next.size();) {
        if (!arriving.at(i)) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < next.size() && arriving.at(last + 1))
            ++last;
        beginInsertRows({}, i, last);
        m_rows.insert(i, last - i + 1, Row());
        std::copy(next.begin() + i, next.begin() + last + 1, m_rows.begin() + i);
        endInsertRows();
        changed = true;
        i = last + 1;
    }
    return refreshRows(next) || changed;
}

bool ModelListModel::replaceTail(const QList<Row>& next, int first) {
    if (first < m_rows.size()) {
        beginRemoveRows({}, first, int(m_rows.size()) - 1);
        m_rows.resize(first);
        endRemoveRows();
    }
    if (first < next.size()) {
        beginInsertRows({}, first, int(next.size()) - 1);
        m_rows.append(next.mid(first));
        endInsertRows();
    }
    refreshRows(next);
    return true;
}

bool ModelListModel::refreshRows(const QList<Row>& next) {
    bool changed = false;
    for (int i = 0; i < next.size(); ++i) {
        Row& row = m_rows[i];
        const Row& wanted = next.at(i);
        if (row.model == wanted.model && row.fromCatalogue == wanted.fromCatalogue)
            continue;
        const bool same = row.fromCatalogue == wanted.fromCatalogue && *row.model == *wanted.model;
        row = wanted;
        if (!same) {
            emit dataChanged(index(i), index(i));
            changed = true;
        }
    }
    return changed;
}
