/*
 * Builds the inputs shared by the benchmarks, each kept in a function-local static so it is made
 * only on first use and then reused for the whole process. The catalogue bytes come either from a
 * fixture file or from a synthetic generator seeded with the built-in curated ids. Decoding
 * failures and missing files end the process instead of handing a benchmark empty data.
 */
#include "BenchData.h"

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"
#include "support/FaultCatalogue.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// Exits instead of returning empty bytes, so a benchmark never times an empty document.
QByteArray readFixture(const char* name) {
    QFile file(QStringLiteral(PRICELARK_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", name);
        std::exit(1);
    }
    return file.readAll();
}

QList<ORModel> decoded(int which) {
    auto result = decodeCatalogue(catalogueBytes(which));
    if (!result) {
        std::fprintf(stderr, "%s does not decode: %s\n", catalogueName(which),
                     qPrintable(result.error()));
        std::exit(1);
    }
    return std::move(result).value();
}

} // namespace

QDateTime fixtureNow() {
    // A fixed instant plus one hour, in UTC, so results never depend on the machine's clock.
    return QDateTime::fromSecsSinceEpoch(1'786'722'910 + 3600, Qt::UTC);
}

const QByteArray& catalogueBytes(int which) {
    // Both statics are built on the first call whichever catalogue is asked for, so that call also
    // generates the 20,000 synthetic entries.
    static const QByteArray fixture = readFixture("2026-08-19.json");
    static const QByteArray synthetic = [] {
        QStringList curatedIds;
        for (const CuratedModel& m : RemoteConfig::builtIn().curatedModels)
            curatedIds.append(m.id);
        return faults::syntheticCatalogue(20000, fixtureNow(), curatedIds);
    }();
    // Any value other than Fixture selects the synthetic catalogue.
    return which == Fixture ? fixture : synthetic;
}

const char* catalogueName(int which) {
    return which == Fixture ? "fixture 549" : "synthetic 20000";
}

const QList<AIModel>& curatedModels() {
    static const QList<AIModel> models =
        catalogue::mergeCurated(decoded(Fixture), RemoteConfig::builtIn().curatedModels);
    return models;
}

const QList<AIModel>& manyModels() {
    static const QList<AIModel> models = [] {
        static const QStringList tiers{QStringLiteral("frontier"), QStringLiteral("fast"),
                                       QStringLiteral("open")};
        static const QStringList tags{QStringLiteral("coding"), QStringLiteral("reasoning"),
                                      QStringLiteral("vision"), QStringLiteral("long-context"),
                                      QStringLiteral("cheap")};
        QList<AIModel> list;
        const QList<ORModel> entries = decoded(Synthetic);
        list.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            CuratedModel meta;
            meta.id = entries[i].id;
            meta.tier = tiers[i % tiers.size()];
            // Score stays in 40–79 and speed in 20–249; for i = 1, score is 40 + 39 = 79 and speed
            // is 20 + 79 = 99.
            meta.score = 40 + (i * 7919) % 40;
            meta.speed = 20 + (i * 104729) % 230;
            // For i = 7, tags are "vision" and "reasoning"; where both indices match, as for i =
            // 0, the tag repeats.
            meta.tags = {tags[i % tags.size()], tags[(i / 5) % tags.size()]};
            // Entries whose index is a multiple of three get no usage rank.
            if (i % 3)
                meta.usageRank = 1 + (i * 31) % 500;
            list.append(makeModel(entries[i], &meta, false));
        }
        return list;
    }();
    return models;
}

} // namespace bench
