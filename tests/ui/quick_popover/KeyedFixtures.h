#pragma once

#include "support/LoopbackServer.h"

#include <QObject>
#include <QString>

// What the popover tests need for the parts read with an API key: a loopback server standing
// in for OpenRouter, whose answers the tests set, and real provider and key-status stores that
// read from it.
class KeyedFixtures : public QObject {
    Q_OBJECT

public:
    explicit KeyedFixtures(QObject* parent = nullptr);

    // Answers `path` (e.g. "/api/v1/key") with `status` and `body`, after `delayMs`.
    Q_INVOKABLE void serve(const QString& path, int status, const QString& body, int delayMs = 0);
    // The same with the text of tests/fixtures/<name>.
    Q_INVOKABLE void serveFixture(const QString& path, const QString& name);
    // The path of a model's providers on the server.
    Q_INVOKABLE QString endpointsPath(const QString& modelId) const;
    Q_INVOKABLE int requestCount(const QString& path) const;

    // New stores over the server with `key` (none when empty); the fixtures keep them.
    Q_INVOKABLE QObject* providerStore(const QString& key);
    Q_INVOKABLE QObject* keyStatus(const QString& key);

private:
    LoopbackServer m_server;
};
