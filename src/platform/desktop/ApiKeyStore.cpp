/*
 * Keeps the API key in the secret store through QtKeychain jobs and publishes the state, key, busy
 * flag and last error to views. Every request goes through begin(), which takes a new generation
 * number, checks on the bus that a store answers, then runs a read, write or delete job. finish()
 * applies the job's Outcome only if no later request has begun since. A settings mark records
 * whether a key was saved, and a bus watcher retries a read when a store appears late.
 */
#include "platform/desktop/ApiKeyStore.h"

#include "platform/core/Settings.h"
#include "platform/desktop/BusNames.h"

#include <QSettings>

#include <qt6keychain/keychain.h>

#include <algorithm>

namespace platform {

namespace {

// The bus names through which QtKeychain reaches a secret store: the Secret Service, or the
// daemon of KWallet's own interface.
const QStringList secretStoreNames{QStringLiteral("org.freedesktop.secrets"),
                                   QStringLiteral("org.kde.kwalletd5"),
                                   QStringLiteral("org.kde.kwalletd")};

// Counted in UTF-16 units after trimming, which for the printable ASCII that usableKey() accepts
// equals characters.
constexpr qsizetype maxKeyLength = 1024;

QString noStoreText(bool saving) {
    const QString text = QStringLiteral(
        "No secret store answers on this desktop (such as GNOME Keyring or KWallet), so the "
        "API key cannot be kept.");
    return saving ? text + QStringLiteral(" Nothing was saved.") : text;
}

} // namespace

// What one finished operation changes: the state, the key and the mark (each left alone when
// unset), and the error text (empty after a success).
struct ApiKeyStore::Outcome {
    std::optional<State> state;
    std::optional<QString> key;
    QString error;
    std::optional<bool> saved;

    static Outcome unavailable(const QString& why) {
        // The key is set to empty while the mark stays untouched, so a store that goes away does
        // not erase the record that a key was saved.
        return {State::Unavailable, QString(), why, {}};
    }
};

ApiKeyStore::ApiKeyStore(QSettings& settings, QString service, QString entry,
                         const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_service(std::move(service))
    , m_entry(std::move(entry))
    , m_bus(bus)
    , m_watcher(secretStoreNames.first(), bus, QDBusServiceWatcher::WatchForRegistration)
    , m_state(savedMark() ? State::HasKey : State::NoKey) {
    m_watcher.setWatchedServices(secretStoreNames);
    // A secret store that starts after the app (a keyring unlocked late at login) is used
    // as soon as it is there.
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // Not while busy: a new generation would cause the running operation's outcome to be
        // ignored.
        if (m_state == State::Unavailable && !busy())
            reload();
    });
}

ApiKeyStore& ApiKeyStore::shared() {
    static auto* store = new ApiKeyStore(appSettings());
    return *store;
}

QString ApiKeyStore::stateName() const {
    switch (m_state) {
    case State::NoKey:
        return QStringLiteral("noKey");
    case State::HasKey:
        return QStringLiteral("hasKey");
    case State::Unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

std::optional<QString> ApiKeyStore::usableKey(const QString& text) {
    const QString key = text.trimmed();
    // Each UTF-16 unit must lie in 0x21..0x7e; for example "sk abc" fails on its inner space,
    // while "  sk-abc\n" trims to "sk-abc" and passes.
    const bool printable = std::all_of(
        key.begin(), key.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
    if (key.isEmpty() || key.size() > maxKeyLength || !printable)
        return std::nullopt;
    return key;
}

bool ApiKeyStore::savedMark() const {
    return m_settings.value(savedMarkKey).toBool();
}

void ApiKeyStore::setSavedMark(bool saved) {
    m_settings.setValue(savedMarkKey, saved);
}

void ApiKeyStore::readIfSaved() {
    if (savedMark() && !m_read && !busy())
        reload();
}

void ApiKeyStore::lookForSavedKey() {
    // contains() rather than the value: a false mark still counts as known, so a key looked for
    // and not found is not looked for again.
    if (!m_settings.contains(savedMarkKey) && !m_read && !busy())
        reload();
}

void ApiKeyStore::reload() {
    begin(Operation::Read);
}

void ApiKeyStore::save(const QString& key) {
    // A blank text is a removal, not an invalid key, so it sets no error.
    if (key.trimmed().isEmpty()) {
        forget();
        return;
    }
    const std::optional<QString> usable = usableKey(key);
    if (!usable) {
        setLastError(QStringLiteral("An API key is one word of letters, digits and punctuation; "
                                    "this one was not saved."));
        return;
    }
    begin(Operation::Write, *usable);
}

void ApiKeyStore::forget() {
    begin(Operation::Delete);
}

void ApiKeyStore::begin(Operation operation, const QString& key) {
    // Taken before the asynchronous bus check, so a request made while another is pending causes
    // the earlier one's outcome to be ignored.
    const quint64 generation = ++m_generation;
    // finish() lowers this again on every path, the unavailable one included.
    setPending(m_pending + 1);
    askWhetherServiceAnswers(
        m_bus, secretStoreNames, this, [this, generation, operation, key](bool answers) {
            if (answers)
                runJob(generation, operation, key);
            else
                finish(generation,
                       Outcome::unavailable(noStoreText(operation == Operation::Write)));
        });
}

void ApiKeyStore::runJob(quint64 generation, Operation operation, const QString& key) {
    // The jobs have no parent: the secret store's callbacks hold on to them until they end,
    // and they delete themselves then.
    QKeychain::Job* job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Operation::Write: {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(key);
        job = write;
        break;
    }
    case Operation::Delete:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // All three job types use the same service and entry, so a write replaces, and a delete
    // removes, the one entry a read finds.
    job->setKey(m_entry);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this,
            [this, generation, operation, key](QKeychain::Job* done) {
                finish(generation, outcomeOf(operation, *done, key));
            });
    job->start();
}

ApiKeyStore::Outcome ApiKeyStore::outcomeOf(Operation operation, const QKeychain::Job& job,
                                            const QString& key) {
    const QKeychain::Error error = job.error();
    const QString why = job.errorString();
    // Checked before the per-operation cases, so any operation on a desktop without a backend ends
    // as Unavailable.
    if (error == QKeychain::NoBackendAvailable)
        return Outcome::unavailable(noStoreText(operation == Operation::Write));
    switch (operation) {
    case Operation::Read:
        // A key removed behind the app's back (a keyring manager, say) takes its mark along.
        if (error == QKeychain::EntryNotFound)
            return {State::NoKey, QString(), {}, false};
        if (error != QKeychain::NoError)
            return Outcome::unavailable(
                QStringLiteral("The secret store did not give the API key: %1").arg(why));
        // A stored text that usableKey() rejects is treated as no key and clears the mark, so
        // readIfSaved() does not keep reading it.
        if (const auto stored =
                usableKey(static_cast<const QKeychain::ReadPasswordJob&>(job).textData()))
            return {State::HasKey, *stored, {}, true};
        return {State::NoKey, QString(),
                QStringLiteral("The saved API key is not usable; enter it again."), false};
    case Operation::Write:
        if (error == QKeychain::NoError)
            return {State::HasKey, key, {}, true};
        // A failed write changes no state, key or mark, so an earlier saved key stays usable.
        return {{}, {}, QStringLiteral("The API key was not saved: %1").arg(why), {}};
    case Operation::Delete:
        if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
            return {State::NoKey, QString(), {}, false};
        return {{}, {}, QStringLiteral("The API key was not removed: %1").arg(why), {}};
    }
    return {};
}

void ApiKeyStore::finish(quint64 generation, const Outcome& outcome) {
    // A later operation decides what is shown; this one only stops counting as under way.
    if (generation == m_generation) {
        // Setting the mark also counts as having read, since the outcome's key is then what the
        // store holds.
        if (outcome.saved) {
            setSavedMark(*outcome.saved);
            m_read = true;
        }
        // Emits only on a real change; a read that returns the key already held emits nothing.
        if (outcome.key && *outcome.key != m_key) {
            m_key = *outcome.key;
            emit keyChanged();
        }
        if (outcome.state && *outcome.state != m_state) {
            m_state = *outcome.state;
            emit stateChanged();
        }
        setLastError(outcome.error);
    }
    // Outside the check, so superseded operations still lower the count, and busy ends only when
    // the last one finishes.
    setPending(m_pending - 1);
}

void ApiKeyStore::setPending(int pending) {
    const bool wasBusy = busy();
    m_pending = pending;
    // Fires only when the count crosses zero: 0 to 1 and 1 to 0, not 1 to 2.
    if (wasBusy != busy())
        emit busyChanged();
}

void ApiKeyStore::setLastError(const QString& text) {
    if (text == m_lastError)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}

} // namespace platform
