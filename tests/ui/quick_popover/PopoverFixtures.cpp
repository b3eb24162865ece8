#include "PopoverFixtures.h"

#include "config/RemoteConfig.h"
#include "platform/Http.h"
#include "support/TestEnv.h"
#include "ui/Desktop.h"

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
    auto* store = new ModelStore(
        platform::HttpClient::shared(), QUrl::fromLocalFile(testenv::fixturePath(name)),
        [] { return RemoteConfig::builtIn().curatedModels; }, [fetchTime] { return fetchTime; },
        this);
    store->refresh();
    return store;
}

void PopoverFixtures::clearOpenedUrls() {
    m_opened.clear();
    emit openedUrlsChanged();
}
