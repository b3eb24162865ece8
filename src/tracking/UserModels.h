#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// The models the user keeps in the list beside the configuration's curated ones: catalogue
// ids in the order they were added, stored as a string list under "userModels". Ids of models
// that left the catalogue stay, so that a model that comes back is listed again.
class UserModels : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged)

public:
    static inline const QString key = QStringLiteral("userModels");

    explicit UserModels(QSettings& settings, QObject* parent = nullptr);
    static UserModels& shared();

    const QStringList& ids() const { return m_ids; }
    Q_INVOKABLE bool contains(const QString& id) const { return m_ids.contains(id); }
    // Appends `id` and writes the list; an id already listed (or empty) changes nothing.
    Q_INVOKABLE void add(const QString& id);
    // Removes `id` and writes the list; an id not listed changes nothing.
    Q_INVOKABLE void remove(const QString& id);

signals:
    void idsChanged();

private:
    void store();

    QSettings& m_settings;
    QStringList m_ids;
};
