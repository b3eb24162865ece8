#pragma once

#include "catalogue/store/ModelStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// What the popover tests need from C++: real catalogue stores loaded from the fixture
// documents, and a record of the pages the views ask the browser to open.
class PopoverFixtures : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)

public:
    explicit PopoverFixtures(QObject* parent = nullptr);
    ~PopoverFixtures() override;

    // A store that reads tests/fixtures/<name> with the built-in curated list, and the user's
    // list as the app merges it; its clock stands still at `fetchTime`, so that is what
    // `lastFetch` becomes. The fetch is started; wait for `models` to fill. The fixtures keep
    // it (JavaScript does not own it).
    Q_INVOKABLE QObject* loadStore(const QString& name, const QDateTime& fetchTime);
    // The same, with a curated list that names the catalogue's first `count` models (tiers
    // taking turns, scores falling, odd entries fast and even ones slow), for lists longer
    // than the built-in curated list gives.
    Q_INVOKABLE QObject* loadStoreCurating(const QString& name, int count,
                                           const QDateTime& fetchTime);

    // Stops the clock the views measure ages with at `now`; releaseClock restarts it.
    Q_INVOKABLE void pinClock(const QDateTime& now);
    Q_INVOKABLE void releaseClock();

    QStringList openedUrls() const { return m_opened; }
    Q_INVOKABLE void clearOpenedUrls();

signals:
    void openedUrlsChanged();

private:
    QObject* load(const QString& name, ModelStore::CuratedSource curated,
                  const QDateTime& fetchTime);

    QStringList m_opened;
};
