#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

class QSettings;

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
// The secret store is touched only when it has to be: opening it can have the desktop ask the
// user something (KWallet offers to create a wallet), and a tray that merely starts has no
// business doing that. The settings file keeps a mark of whether a key was saved (never the
// key itself), so a start, and a popover opened without a key, read nothing: the key is read
// only when a key was saved and a feature that sends it asks (readIfSaved()), and the user's
// own Save and Remove write and delete it.
//
// Keys saved before the mark existed have none; such a key is looked for once, when the user
// first goes to the key field in Preferences (lookForSavedKey()), and the mark is set from
// what was found, so later starts know without looking.
//
// Reading, saving and removing are asynchronous; `state` says what the views can count on.
class ApiKeyStore : public QObject {
    Q_OBJECT
    // "noKey", "hasKey" (a key was saved; it is read when first needed) or "unavailable" (the
    // last operation found no secret store).
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY stateChanged)
    // A read, save or removal is under way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Why the last operation failed, or why no key can be kept; empty after a success.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // The key itself is deliberately no property: no view ever shows it.

public:
    enum class State { NoKey, HasKey, Unavailable };

    // The names the key is filed under in the secret store.
    static QString defaultService() { return QStringLiteral("Pricelark"); }
    static QString defaultEntry() { return QStringLiteral("openrouter-api-key"); }

    // The settings key of the mark: true once a key was saved, false once it was removed (or
    // looked for and not found); absent when nothing is known, as before the mark existed.
    static inline const QString savedMarkKey = QStringLiteral("Pricelark.apiKey.saved");

    // Starts as the mark in `settings` says, and touches the secret store only when asked to.
    explicit ApiKeyStore(QSettings& settings, QString service = defaultService(),
                         QString entry = defaultEntry(),
                         const QDBusConnection& bus = QDBusConnection::sessionBus(),
                         QObject* parent = nullptr);

    // The process-wide store over the session bus and the app's settings; it reads nothing
    // when created.
    static ApiKeyStore& shared();

    State state() const { return m_state; }
    QString stateName() const;
    bool hasKey() const { return m_state == State::HasKey; }
    bool busy() const { return m_pending > 0; }
    QString lastError() const { return m_lastError; }

    // The key for the requests that need it; empty without one, and until it is read.
    const QString& key() const { return m_key; }
    // Whether the mark says a key was saved.
    bool savedMark() const;

    // Reads the key from the secret store, when the mark says one was saved and it was not
    // read yet; does nothing otherwise. What needs the key itself calls this.
    void readIfSaved();
    // Looks once for a key saved before the mark existed, when nothing is known yet; does
    // nothing once the mark says either way. The key field in Preferences calls this when the
    // user goes to it.
    Q_INVOKABLE void lookForSavedKey();
    // Reads the key from the secret store, whatever the mark says.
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
    void setSavedMark(bool saved);

    QSettings& m_settings;
    QString m_service;
    QString m_entry;
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;

    State m_state = State::NoKey;
    QString m_key;
    bool m_read = false; // the key was read, saved or removed: `m_key` is what is stored
    QString m_lastError;
    int m_pending = 0;
    quint64 m_generation = 0; // of the latest operation; only its outcome is published
};

} // namespace platform
