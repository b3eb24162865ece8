/*
 * Keeps the spending figures of the current API key and offers them to QML as properties.
 * setApiKey clears the figures, the error and the time of the last fetch, then asks at once
 * through refresh unless the key is empty. refresh drops any request in flight by deleting its
 * context object and starts a new one with getWithKey. finish decodes the answer into m_info or
 * records why it failed, so a failed refresh keeps the last figures beside the failed state.
 */
#include "catalogue/keyed/KeyStatusStore.h"

#include "catalogue/keyed/ApiRoutes.h"
#include "catalogue/keyed/KeyedRequest.h"
#include "platform/core/Format.h"
#include "platform/core/Logging.h"

namespace {

// An absent figure becomes a null variant, so QML sees null rather than 0.
QVariant orNull(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

QString dollars(double value) {
    return QStringLiteral("$") + platform::fixed(value, 2);
}

} // namespace

// m_url is built from apiModelsUrl before m_apiModelsUrl takes it by move; the order in which the
// members are declared guarantees this.
KeyStatusStore::KeyStatusStore(platform::HttpClient& http, QUrl apiModelsUrl, platform::Clock clock,
                               QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_url(keyInfoUrl(apiModelsUrl))
    , m_apiModelsUrl(std::move(apiModelsUrl))
    , m_clock(std::move(clock)) {}

QString KeyStatusStore::stateName() const {
    return keyedStateName(m_state);
}

QVariant KeyStatusStore::limit() const {
    return orNull(m_info ? m_info->limit : std::nullopt);
}

QVariant KeyStatusStore::limitRemaining() const {
    return orNull(m_info ? m_info->limitRemaining : std::nullopt);
}

QString KeyStatusStore::limitReset() const {
    return m_info ? m_info->limitReset.value_or(QString()) : QString();
}

QVariant KeyStatusStore::usageDaily() const {
    return orNull(m_info ? m_info->usageDaily : std::nullopt);
}

QVariant KeyStatusStore::usageWeekly() const {
    return orNull(m_info ? m_info->usageWeekly : std::nullopt);
}

QVariant KeyStatusStore::usageMonthly() const {
    return orNull(m_info ? m_info->usageMonthly : std::nullopt);
}

// With a limit but no remaining amount, a usage of 25.5 and a limit of 100 read "$25.50 spent ·
// limit $100.00".
QString KeyStatusStore::summary() const {
    if (!m_info)
        return {};
    const QString spent = dollars(m_info->usage) + QStringLiteral(" spent · ");
    if (!m_info->limit)
        return spent + QStringLiteral("no limit");
    if (!m_info->limitRemaining)
        return spent + QStringLiteral("limit ") + dollars(*m_info->limit);
    return spent + dollars(*m_info->limitRemaining) + QStringLiteral(" of ") +
           dollars(*m_info->limit) + QStringLiteral(" left");
}

void KeyStatusStore::setApiKey(const QString& key) {
    if (key == m_key)
        return;
    m_key = key;
    // Deleting the context abandons the old key's request, so its answer can never land on the new
    // key's state.
    delete m_request;
    // The figures of one key say nothing of another.
    m_info.reset();
    m_lastError.clear();
    m_lastFetch = {};
    m_state = State::NoKey;
    if (m_key.isEmpty())
        emit changed();
    else
        refresh();
}

void KeyStatusStore::refresh() {
    if (m_key.isEmpty())
        return;
    delete m_request;
    m_request = new QObject(this);
    m_state = State::Loading;
    emit changed();
    getWithKey(m_http, m_url, m_apiModelsUrl, m_key, m_timeout, m_request,
               [this](const KeyedAnswer& answer) { finish(answer); });
}

void KeyStatusStore::finish(const KeyedAnswer& answer) {
    // The context is deleted later rather than at once, since finish runs inside the answer
    // delivered for it.
    m_request->deleteLater();
    m_request = nullptr;
    QString why = answer.why;
    if (answer.kind == KeyedAnswer::Kind::Body) {
        auto decoded = decodeKeyInfo(answer.body);
        if (decoded) {
            m_info = std::move(decoded).value();
            m_lastFetch = m_clock();
            m_lastError.clear();
            m_state = State::Loaded;
            emit changed();
            return;
        }
        // A body that does not decode falls through as Failed, never as KeyRefused.
        why = decoded.error();
    }
    const bool refused = answer.kind == KeyedAnswer::Kind::KeyRefused;
    // A refusal's why is already a full sentence for the user; other failures are wrapped as "The
    // key's spending could not be loaded: ...".
    m_lastError = refused ? why : loadFailure(QStringLiteral("The key's spending"), why);
    qCInfo(lcCatalogue).noquote() << m_lastError;
    m_state = refused ? State::KeyRefused : State::Failed;
    emit changed();
}
