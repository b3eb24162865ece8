#include "PopoverFixtures.h"

#include "app/common/TrackingWiring.h"
#include "config/RemoteConfig.h"
#include "platform/core/Http.h"
#include "support/TestEnv.h"
#include "tracking/UserModels.h"
#include "ui/ViewHelpers.h"
#include "ui/theme/Desktop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QList<CuratedModel> curateFirst(const QByteArray& catalogue, int count) {
    static const QStringList tiers{QStringLiteral("frontier"), QStringLiteral("fast"),
                                   QStringLiteral("open")};
    const QJsonArray entries =
        QJsonDocument::fromJson(catalogue).object().value(QLatin1String("data")).toArray();
    QList<CuratedModel> curated;
    for (int i = 0; i < count && i < entries.size(); ++i) {
        CuratedModel entry;
        entry.id = entries.at(i).toObject().value(QLatin1String("id")).toString();
        entry.tier = tiers.at(i % tiers.size());
        entry.score = 99 - i % 90;
        // Odd entries fast, even ones slow: sorting by speed parts neighbours.
        entry.speed = i % 2 ? 200 - i : 40 + i;
        curated.append(entry);
    }
    return curated;
}

} // namespace

PopoverFixtures::PopoverFixtures(QObject* parent)
    : QObject(parent) {
    Desktop::shared().setUrlOpener([this](const QUrl& url) {
        m_opened.append(url.toString());
        emit openedUrlsChanged();
        return true;
    });
}

PopoverFixtures::~PopoverFixtures() {
    Desktop::shared().setUrlOpener([](const QUrl&) { return false; });
}

QObject* PopoverFixtures::loadStore(const QString& name, const QDateTime& fetchTime) {
    return load(
        name, [] { return RemoteConfig::builtIn().curatedModels; }, fetchTime);
}

QObject* PopoverFixtures::loadStoreCurating(const QString& name, int count,
                                            const QDateTime& fetchTime) {
    const QList<CuratedModel> curated = curateFirst(testenv::fixture(name), count);
    return load(
        name, [curated] { return curated; }, fetchTime);
}

QObject* PopoverFixtures::load(const QString& name, ModelStore::CuratedSource curated,
                               const QDateTime& fetchTime) {
    auto* store = new ModelStore(
        platform::HttpClient::shared(), QUrl::fromLocalFile(testenv::fixturePath(name)),
        std::move(curated), [fetchTime] { return fetchTime; }, this);
    app::connectUserList(*store, UserModels::shared());
    store->refresh();
    return store;
}

void PopoverFixtures::pinClock(const QDateTime& now) {
    ViewHelpers::shared().setClock([now] { return now; });
}

void PopoverFixtures::releaseClock() {
    ViewHelpers::shared().setClock(platform::systemClock());
}

void PopoverFixtures::clearOpenedUrls() {
    m_opened.clear();
    emit openedUrlsChanged();
}
