// The catalogue path of a refresh, on any body a server could send: decode (the fast decoder,
// checked against the QJsonDocument one, pricing notes included), merge with the curated
// list, find the new models, and check every record built, its prices and its JSON.
// Whatever the body, decoding either fails with a reason or yields entries that the later steps
// turn into lists keeping their promises.

#include "CatalogueChecks.h"
#include "FuzzSupport.h"

#include "catalogue/models/AIModel.h"
#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"

#include <QSet>

namespace {

// Curated entries that aim at the fuzzer's own ids: the exact id, and the "provider/family"
// form that only a family match can find.
QList<CuratedModel> curatedFor(const QList<ORModel>& catalogue) {
    QList<CuratedModel> curated = RemoteConfig::builtIn().curatedModels;
    for (qsizetype i = 0; i < catalogue.size() && i < 16; ++i) {
        CuratedModel exact;
        exact.id = catalogue.at(i).id;
        exact.tier = QStringLiteral("fast");
        exact.score = i;
        curated.append(exact);
        CuratedModel family = exact;
        family.id = catalogue.at(i).id.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-zz");
        curated.append(family);
    }
    return curated;
}

void checkMerged(const QList<ORModel>& catalogue, const QList<AIModel>& models) {
    QSet<QString> catalogueIds;
    for (const ORModel& entry : catalogue)
        catalogueIds.insert(entry.id);
    QSet<QString> seen;
    for (const AIModel& m : models) {
        FUZZ_CHECK(!seen.contains(m.id), QStringLiteral("listed twice: %1").arg(m.id));
        seen.insert(m.id);
        FUZZ_CHECK(catalogueIds.contains(m.id), m.id);
        FUZZ_CHECK(!m.isNew && m.tier.has_value(), m.id);
        fuzz::checkModel(m);
    }
}

void checkNew(const QList<AIModel>& models, const QDateTime& now) {
    FUZZ_CHECK(models.size() <= catalogue::newModelCap, QString::number(models.size()));
    const double cutoff =
        double(now.toMSecsSinceEpoch()) / 1000.0 - catalogue::newModelWindowSeconds;
    QSet<QString> bases;
    for (qsizetype i = 0; i < models.size(); ++i) {
        const AIModel& m = models.at(i);
        FUZZ_CHECK(m.isNew && !m.tier && m.tags.isEmpty() && !m.score, m.id);
        FUZZ_CHECK(!catalogue::isVariantId(m.id), m.id);
        // An absent time counts as 0, which only a clock in January 1970 finds recent.
        FUZZ_CHECK(m.created.value_or(0) > cutoff, m.id);
        const QString base = m.id.section(QLatin1Char(':'), 0, 0);
        FUZZ_CHECK(!bases.contains(base), base);
        bases.insert(base);
        if (i > 0)
            FUZZ_CHECK(models.at(i - 1).created.value_or(0) >= m.created.value_or(0), m.id);
        fuzz::checkModel(m);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    const auto decoded = decodeCatalogue(body);
    fuzz::checkAgreement(body, decoded);
    fuzz::checkReason(decoded);
    if (!decoded)
        return 0;
    const QList<ORModel>& entries = decoded.value();
    checkMerged(entries, catalogue::mergeCurated(entries, curatedFor(entries)));

    // A fixed clock, and one just after the newest entry so that recent entries count as new.
    QList<QDateTime> clocks{QDateTime(QDate(2026, 8, 20), QTime(0, 0), Qt::UTC)};
    double newest = 0;
    for (const ORModel& entry : entries)
        newest = std::max(newest, entry.created.value_or(0));
    if (newest > 0 && newest < 1e11)
        clocks.append(QDateTime::fromSecsSinceEpoch(qint64(newest) + 1, Qt::UTC));
    for (const QDateTime& now : clocks)
        checkNew(catalogue::findNewModels(entries, now), now);
    return 0;
}
