#pragma once

#include "platform/core/Clock.h"
#include "ui/changes/ChangeLines.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class ModelStore;

// The lines of the Changes view: the models leaving soon and the change log, grouped by day
// (see changeLines), all of them or only the watched models'.
//
// The log is read from its file when QML completes the model and again after each fetch the
// store finishes; nothing of it outlives the model, which lives as long as the view is open,
// so the idle app holds none of it however long the log grows.
class ChangesModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The catalogue store (a ModelStore): its catalogue names the models that leave soon and
    // those a line can open.
    Q_PROPERTY(QObject* store READ store WRITE setStore NOTIFY storeChanged)
    // The models that count as watched: the list on show (curated and the user's own), the
    // pinned ones and those with a price alert.
    Q_PROPERTY(QStringList watchedIds READ watchedIds WRITE setWatchedIds NOTIFY watchedIdsChanged)
    // Only the watched models' lines (the default), or every line.
    Q_PROPERTY(bool watchedOnly READ watchedOnly WRITE setWatchedOnly NOTIFY watchedOnlyChanged)
    // The log file; the app's own unless set.
    Q_PROPERTY(QString logPath READ logPath WRITE setLogPath NOTIFY logPathChanged)
    Q_PROPERTY(int count READ count NOTIFY linesChanged)
    // The lines the watched-only choice leaves out.
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY linesChanged)
    // The log holds no change: none recorded yet (or it cannot be read).
    Q_PROPERTY(bool logEmpty READ logEmpty NOTIFY linesChanged)
    // Why the log could not be read; empty when it could (or there is none yet).
    Q_PROPERTY(QString error READ error NOTIFY linesChanged)

public:
    enum Role {
        GroupRole = Qt::UserRole + 1,
        // The line opens its group, which shows its title above it.
        FirstInGroupRole,
        ModelIdRole,
        NameRole,
        TextRole,
        WhenRole,
        ToneRole,
        ListedRole,
    };
    Q_ENUM(Role)

    explicit ChangesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

    QObject* store() const;
    void setStore(QObject* store);
    QStringList watchedIds() const { return m_watched.values(); }
    void setWatchedIds(const QStringList& ids);
    bool watchedOnly() const { return m_watchedOnly; }
    void setWatchedOnly(bool watchedOnly);
    QString logPath() const { return m_logPath; }
    void setLogPath(const QString& path);

    int count() const { return int(m_lines.size()); }
    int hiddenCount() const { return int(m_all.size() - m_lines.size()); }
    bool logEmpty() const { return m_log.isEmpty(); }
    QString error() const { return m_error; }

    // What "today" is; the views' clock unless set.
    void setClock(platform::Clock clock);

    // Reads the log file again and rebuilds the lines.
    Q_INVOKABLE void reload();
    // The model id of a line; empty when out of range.
    Q_INVOKABLE QString modelIdAt(int row) const;
    // Whether a line's model is in the catalogue on show, so that it can be opened.
    Q_INVOKABLE bool listedAt(int row) const;

signals:
    void storeChanged();
    void watchedIdsChanged();
    void watchedOnlyChanged();
    void logPathChanged();
    void linesChanged();

private:
    // The lines from the log read last and the catalogue on show now.
    void rebuild();
    // The lines the choice shows, from m_all.
    void select();

    QPointer<ModelStore> m_store;
    QSet<QString> m_watched;
    bool m_watchedOnly = true;
    QString m_logPath;
    platform::Clock m_clock;
    // Created by QML and not complete yet: nothing is read before every property is set.
    bool m_pending = false;

    QList<changes::LoggedChange> m_log;
    QString m_error;
    QList<ui::ChangeLine> m_all;
    QList<ui::ChangeLine> m_lines;
};
