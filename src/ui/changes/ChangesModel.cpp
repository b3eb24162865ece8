/*
 * A QML list model over ChangeLine values. It holds the parsed log in m_log, every line built from
 * that log and the store's catalogue in m_all, and the lines on show in m_lines. reload reads the
 * file and calls rebuild, rebuild recomputes m_all and calls select, and select applies the
 * watched filter and resets the model only when the lines differ. While QML is still creating the
 * object, m_pending makes all three return early, and componentComplete does the first reload once
 * every property is set.
 */
#include "ui/changes/ChangesModel.h"

#include "catalogue/changes/ChangeLog.h"
#include "catalogue/store/ModelStore.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "ui/ViewHelpers.h"

ChangesModel::ChangesModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_logPath(platform::changeLogPath())
    , m_clock([] { return ViewHelpers::shared().now(); }) {}

int ChangesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ChangesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ui::ChangeLine& line = m_lines.at(index.row());
    switch (role) {
    case GroupRole:
        return ui::changeGroupTitle(line.group);
    case FirstInGroupRole:
        // The title shows only on the first line of a run of equal groups, which relies on
        // changeLines keeping each group's lines together, a property filtering preserves.
        return index.row() == 0 || m_lines.at(index.row() - 1).group != line.group;
    case ModelIdRole:
        return line.modelId;
    case Qt::DisplayRole:
    // Views that ask for the display role get the name.
    case NameRole:
        return line.name;
    case TextRole:
        return line.text;
    case WhenRole:
        return line.when;
    case ToneRole:
        return line.tone;
    case ListedRole:
        return line.listed;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChangesModel::roleNames() const {
    return {{GroupRole, "group"},     {FirstInGroupRole, "firstInGroup"},
            {ModelIdRole, "modelId"}, {NameRole, "name"},
            {TextRole, "changeText"}, {WhenRole, "when"},
            {ToneRole, "tone"},       {ListedRole, "listed"}};
}

void ChangesModel::classBegin() {
    // Setters called while QML assigns properties only store their values, instead of each one
    // reading the file.
    m_pending = true;
}

void ChangesModel::componentComplete() {
    m_pending = false;
    reload();
}

QObject* ChangesModel::store() const {
    return m_store;
}

void ChangesModel::setStore(QObject* store) {
    // An object that is not a ModelStore casts to null and is treated like clearing the store.
    auto* modelStore = qobject_cast<ModelStore*>(store);
    if (modelStore == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = modelStore;
    if (m_store) {
        connect(m_store, &ModelStore::catalogueChanged, this, &ChangesModel::rebuild);
        // The app records each fetch's changes in the log as the fetch ends.
        connect(m_store, &ModelStore::fetchFinished, this, [this](bool succeeded) {
            // A failed fetch leaves the log and the lines as they were.
            if (succeeded)
                reload();
        });
    }
    emit storeChanged();
    // With no store, rebuild uses an empty catalogue: there are no leaving lines and no line is
    // listed.
    rebuild();
}

void ChangesModel::setWatchedIds(const QStringList& ids) {
    QSet<QString> watched(ids.cbegin(), ids.cend());
    if (watched == m_watched)
        return;
    m_watched = std::move(watched);
    emit watchedIdsChanged();
    // The watched ids affect the lines on show only when filtering; otherwise the lines already
    // hold every model.
    if (m_watchedOnly)
        select();
}

void ChangesModel::setWatchedOnly(bool watchedOnly) {
    if (watchedOnly == m_watchedOnly)
        return;
    m_watchedOnly = watchedOnly;
    emit watchedOnlyChanged();
    select();
}

void ChangesModel::setLogPath(const QString& path) {
    if (path == m_logPath)
        return;
    m_logPath = path;
    emit logPathChanged();
    reload();
}

void ChangesModel::setClock(platform::Clock clock) {
    m_clock = std::move(clock);
    rebuild();
}

void ChangesModel::reload() {
    if (m_pending)
        return;
    auto read = ChangeLog::read(m_logPath);
    if (read) {
        m_log = std::move(read.value());
        m_error.clear();
    } else {
        // A failed read empties the log, so no stale lines remain, and keeps the reason for the
        // error property; a successful read clears any earlier error.
        qCWarning(lcUi).noquote() << "Could not read the change log" << m_logPath << "-"
                                  << read.error();
        m_log.clear();
        m_error = read.error();
    }
    rebuild();
}

QString ChangesModel::modelIdAt(int row) const {
    return row >= 0 && row < m_lines.size() ? m_lines.at(row).modelId : QString();
}

bool ChangesModel::listedAt(int row) const {
    return row >= 0 && row < m_lines.size() && m_lines.at(row).listed;
}

void ChangesModel::rebuild() {
    if (m_pending)
        return;
    const ModelStore::Catalogue catalogue =
        m_store ? m_store->catalogue() : std::make_shared<const QList<AIModel>>();
    m_all = ui::changeLines(m_log, *catalogue, m_clock());
    select();
}

void ChangesModel::select() {
    if (m_pending)
        return;
    QList<ui::ChangeLine> lines = m_watchedOnly ? ui::linesOf(m_all, m_watched) : m_all;
    // A fetch that changed nothing, or the watched ids read again, keeps the view's place.
    if (lines == m_lines) {
        // Even when the visible lines are unchanged, m_all, the log and the error may have
        // changed, so linesChanged still fires for hiddenCount, logEmpty and error, but without a
        // reset that would lose the view's place.
        emit linesChanged(); // the hidden count may have moved
        return;
    }
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
    emit linesChanged();
}
