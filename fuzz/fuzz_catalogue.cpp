// The catalogue path of a refresh, on any body a server could send: decode (the fast decoder,
// checked against the QJsonDocument one), merge with the curated list, find the new models.
// Whatever the body, decoding either fails with a reason or yields entries that the later steps
// turn into lists keeping their promises.

#include "FuzzSupport.h"

#include "catalogue/AIModel.h"
#include "catalogue/CatalogueMerge.h"
#include "catalogue/CatalogueWire.h"
#include "config/RemoteConfig.h"

#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <cstring>

namespace {

bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    // Bit for bit: 0.0 and -0.0, or two different NaNs, would be a difference too.
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

bool samePricing(const std::optional<ORPricing>& a, const std::optional<ORPricing>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->prompt == b->prompt && a->completion == b->completion));
}

// The fast decoder must give the QJsonDocument decoder's answer, value for value, error for
// error.
void checkAgreement(const QByteArray& body, const platform::Decoded<QList<ORModel>>& fast) {
    const auto reference = decodeCatalogueWithQt(body);
    FUZZ_CHECK(fast.ok() == reference.ok(),
               QStringLiteral("fast %1, QJsonDocument %2")
                   .arg(fast.ok() ? QStringLiteral("accepts") : fast.error(),
                        reference.ok() ? QStringLiteral("accepts") : reference.error()));
    if (!fast) {
        FUZZ_CHECK(fast.error() == reference.error(), fast.error());
        return;
    }
    const QList<ORModel>& a = fast.value();
    const QList<ORModel>& b = reference.value();
    FUZZ_CHECK(a.size() == b.size(),
               QStringLiteral("%1 vs %2 entries").arg(a.size()).arg(b.size()));
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString where = QStringLiteral("entry %1 (%2)").arg(i).arg(b.at(i).id);
        FUZZ_CHECK(a[i].id == b[i].id && a[i].name == b[i].name, where);
        FUZZ_CHECK(a[i].contextLength == b[i].contextLength, where);
        FUZZ_CHECK(sameNumber(a[i].created, b[i].created), where);
        FUZZ_CHECK(a[i].description == b[i].description, where);
        FUZZ_CHECK(samePricing(a[i].pricing, b[i].pricing), where);
    }
}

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

// QJsonValue's == tells an integral number read back from text apart from the double it was
// written from once it is beyond 2^53, although both hold the same value; compare values.
bool sameJson(const QJsonObject& a, const QJsonObject& b) {
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QJsonValue other = b.value(it.key());
        if (it->isDouble() && other.isDouble() ? it->toDouble() != other.toDouble() : *it != other)
            return false;
    }
    return true;
}

void checkModel(const AIModel& m) {
    FUZZ_CHECK(std::isfinite(m.inputPrice) && std::isfinite(m.outputPrice) &&
                   std::isfinite(m.blendedPrice),
               QStringLiteral("%1: prices %2 %3").arg(m.id).arg(m.inputPrice).arg(m.outputPrice));
    FUZZ_CHECK(m.blendedPrice == 0.75 * m.inputPrice + 0.25 * m.outputPrice, m.id);
    FUZZ_CHECK(m.provider == providerOf(m.id), m.id);
    // What --print --json writes must read back as the same record.
    const QByteArray json = QJsonDocument(modelToJson(m)).toJson(QJsonDocument::Compact);
    QJsonParseError error{};
    const QJsonDocument back = QJsonDocument::fromJson(json, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError, QString::fromUtf8(json));
    FUZZ_CHECK(sameJson(back.object(), modelToJson(m)), QString::fromUtf8(json));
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
        checkModel(m);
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
        checkModel(m);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    const auto decoded = decodeCatalogue(body);
    checkAgreement(body, decoded);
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
