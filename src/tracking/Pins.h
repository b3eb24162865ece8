#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QSettings;

// The set of pinned model ids, stored as a string array under "Pricelark.pinnedModelIds".
class Pins : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList ids READ idList NOTIFY idsChanged)

public:
    static inline const QString key = QStringLiteral("Pricelark.pinnedModelIds");

    explicit Pins(QSettings& settings, QObject* parent = nullptr);
    static Pins& shared();

    const QSet<QString>& ids() const { return m_ids; }
    QStringList idList() const;
    Q_INVOKABLE bool contains(const QString& id) const { return m_ids.contains(id); }
    // Adds or removes `id`, then writes the whole set.
    Q_INVOKABLE void toggle(const QString& id);

signals:
    void idsChanged();

private:
    QSettings& m_settings;
    QSet<QString> m_ids;
};
