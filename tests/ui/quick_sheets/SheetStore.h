#pragma once

#include "catalogue/store/ModelStore.h"
#include "config/RemoteConfig.h"
#include "platform/core/Http.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// A real catalogue store for view tests, fed from a catalogue document in a temporary file
// (the store reads file:// addresses like any other), so that each publish goes through the
// store's own fetch, decode and merge.
class SheetStore {
public:
    struct Entry {
        Entry(QString id, QString name, QString prompt = QStringLiteral("0.000001"),
              QString completion = QStringLiteral("0.000002"),
              std::optional<qint64> context = std::nullopt,
              std::optional<double> created = std::nullopt)
            : id(std::move(id))
            , name(std::move(name))
            , prompt(std::move(prompt))
            , completion(std::move(completion))
            , context(context)
            , created(created) {}

        QString id;
        QString name;
        QString prompt;     // dollars per token
        QString completion; // dollars per token
        std::optional<qint64> context;
        std::optional<double> created;
        // More keys of the entry's pricing object ("input_cache_read", "request", ...).
        QJsonObject morePricing = {};
        // The day the catalogue says the entry leaves it ("2026-12-31").
        std::optional<QString> expirationDate = std::nullopt;
    };

    explicit SheetStore(QList<CuratedModel> curated,
                        platform::Clock clock = platform::systemClock())
        : m_curated(std::move(curated)) {
        m_store = std::make_unique<ModelStore>(
            m_http, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("models.json"))),
            [this] { return m_curated; }, std::move(clock));
    }

    ModelStore& store() { return *m_store; }

    // Serves `entries` as the catalogue and waits for the store to publish them.
    [[nodiscard]] bool publish(const QList<Entry>& entries) {
        QJsonArray data;
        for (const Entry& e : entries) {
            QJsonObject pricing = e.morePricing;
            pricing.insert(QStringLiteral("prompt"), e.prompt);
            pricing.insert(QStringLiteral("completion"), e.completion);
            QJsonObject o{{QStringLiteral("id"), e.id},
                          {QStringLiteral("name"), e.name},
                          {QStringLiteral("pricing"), pricing}};
            if (e.context)
                o.insert(QStringLiteral("context_length"), *e.context);
            if (e.created)
                o.insert(QStringLiteral("created"), *e.created);
            if (e.expirationDate)
                o.insert(QStringLiteral("expiration_date"), *e.expirationDate);
            data.append(o);
        }
        QFile file(m_dir.filePath(QStringLiteral("models.json")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson());
        file.close();
        bool done = false;
        m_store->refresh([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 5000) &&
               m_store->lastErrorText().isEmpty();
    }

    static CuratedModel curated(const QString& id, const QString& tier, qint64 score = 50,
                                qint64 speed = 100, const QStringList& tags = {}) {
        CuratedModel c;
        c.id = id;
        c.tier = tier;
        c.score = score;
        c.speed = speed;
        c.tags = tags;
        return c;
    }

private:
    QTemporaryDir m_dir;
    QNetworkAccessManager m_manager;
    platform::HttpClient m_http{&m_manager};
    QList<CuratedModel> m_curated;
    std::unique_ptr<ModelStore> m_store;
};
