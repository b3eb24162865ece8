#include "KeyedFixtures.h"

#include "catalogue/keyed/KeyStatusStore.h"
#include "catalogue/keyed/ProviderStore.h"
#include "platform/core/Http.h"
#include "support/TestEnv.h"

namespace {

const QByteArray cataloguePath = "/api/v1/models";

} // namespace

KeyedFixtures::KeyedFixtures(QObject* parent)
    : QObject(parent) {}

void KeyedFixtures::serve(const QString& path, int status, const QString& body, int delayMs) {
    LoopbackServer::Response answer = LoopbackServer::statusAnswer(status, body.toUtf8());
    answer.delayMs = delayMs;
    m_server.setResponse(path.toUtf8(), answer);
}

void KeyedFixtures::serveFixture(const QString& path, const QString& name) {
    m_server.setResponse(path.toUtf8(), 200, testenv::fixture(name));
}

QString KeyedFixtures::endpointsPath(const QString& modelId) const {
    return QString::fromLatin1(cataloguePath) + QLatin1Char('/') + modelId +
           QStringLiteral("/endpoints");
}

int KeyedFixtures::requestCount(const QString& path) const {
    return m_server.requestCount(path.toUtf8());
}

QObject* KeyedFixtures::providerStore(const QString& key) {
    auto* store = new ProviderStore(platform::HttpClient::shared(), m_server.url(cataloguePath),
                                    platform::systemClock(), this);
    store->setApiKey(key);
    return store;
}

QObject* KeyedFixtures::keyStatus(const QString& key) {
    auto* store = new KeyStatusStore(platform::HttpClient::shared(), m_server.url(cataloguePath),
                                     platform::systemClock(), this);
    store->setApiKey(key);
    return store;
}
