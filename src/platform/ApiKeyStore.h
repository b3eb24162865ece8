#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <optional>

namespace QKeychain {
class Job;
}

namespace platform {

// The user's OpenRouter API key, kept in the desktop's secret store through QtKeychain: the
// Secret Service (GNOME Keyring, KeePassXC, ...) on GNOME, XFCE and tiling desktops, KWallet on
// KDE. Nowhere else: not in the settings file, not in a log line, and where no secret store
// answers nothing is saved at all (there is no plain-text fallback).
//
// Reading, saving and removing are asynchronous; `state` says what the views can count on.
class ApiKeyStore : public QObject {
    Q_OBJECT
    // "loading" until the first read ends, then "noKey", "hasKey" or "unavailable".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY stateChanged)
    // A read, save or removal is under way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Why the last operation failed, or why no key can be kept; empty after a success.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // The key itself is deliberately no property: no view ever shows it.

public:
    enum class State { Loading, NoKey, HasKey, Unavailable };

    // The names the key is filed under in the secret store.
    static QString defaultService() { return QStringLiteral("Pricelark"); }
    static QString defaultEntry() { return QStringLiteral("openrouter-api-key"); }

    // Starts in `Loading` and reads nothing until reload().
    explicit ApiKeyStore(QString service = defaultService(), QString entry = defaultEntry(),
                         const QDBusConnection& bus = QDBusConnection::sessionBus(),
                         QObject* parent = nullptr);

    // The process-wide store over the session bus; it starts reading the key when created.
    static ApiKeyStore& shared();

    State state() const { return m_state; }
    QString stateName() const;
    bool hasKey() const { return m_state == State::HasKey; }
    bool busy() const { return m_pending > 0; }
    QString lastError() const { return m_lastError; }

    // The key for the requests that need it; empty without one.
    const QString& key() const { return m_key; }

    // Reads the key from the secret store.
    Q_INVOKABLE void reload();
    // Saves `key` (blanks around it trimmed) in place of any earlier one. An empty text
    // removes the key; one that cannot be a key is refused with a reason in `lastError`.
    Q_INVOKABLE void save(const QString& key);
    // Removes the key from the secret store.
    Q_INVOKABLE void forget();

    // `text` trimmed, when it can be sent as a key: printable ASCII without blanks, at most
    // 1,024 characters. Nothing otherwise (an empty text included).
    static std::optional<QString> usableKey(const QString& text);

signals:
    void stateChanged();
    void busyChanged();
    void lastErrorChanged();
    // The key that requests carry was set, replaced or removed.
    void keyChanged();

private:
    enum class Operation { Read, Write, Delete };
    struct Outcome;

    // Runs `operation` when a secret store is on the bus; says so and does nothing otherwise.
    void begin(Operation operation, const QString& key = {});
    void runJob(quint64 generation, Operation operation, const QString& key);
    static Outcome outcomeOf(Operation operation, const QKeychain::Job& job, const QString& key);
    void finish(quint64 generation, const Outcome& outcome);
    void setPending(int pending);
    void setLastError(const QString& text);

    QString m_service;
    QString m_entry;
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;

    State m_state = State::Loading;
    QString m_key;
    QString m_lastError;
    int m_pending = 0;
    quint64 m_generation = 0; // of the latest operation; only its outcome is published
};

} // namespace platform
