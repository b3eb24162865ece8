#pragma once

// What must hold for any catalogue body, shared by the catalogue target (whole documents) and
// the overrides target (one entry's pricing object).

#include "FuzzSupport.h"

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Pricing.h"
#include "catalogue/wire/CatalogueWire.h"

#include <QJsonDocument>

#include <cmath>
#include <cstring>
#include <limits>

namespace fuzz {

inline bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    // Bit for bit: 0.0 and -0.0, or two different NaNs, would be a difference too.
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

// The fast decoder must give the QJsonDocument decoder's answer, value for value, error for
// error, down to the notes of what was read as absent.
inline void checkAgreement(const QByteArray& body, const platform::Decoded<QList<ORModel>>& fast) {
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
        FUZZ_CHECK(a[i].expirationDate == b[i].expirationDate, where);
        FUZZ_CHECK(a[i].pricing == b[i].pricing, where);
    }
}

// QJsonValue's == tells an integral number read back from text apart from the double it was
// written from once it is beyond 2^53, although both hold the same value; compare values.
inline bool sameJson(const QJsonValue& a, const QJsonValue& b) {
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!sameJson(*it, y.value(it.key())))
                return false;
        return true;
    }
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i)))
                return false;
        return true;
    }
    return a == b;
}

inline bool isTimeOfDay(int hhmm, bool isEnd) {
    return (hhmm >= 0 && hhmm <= 2359 && hhmm % 100 <= 59) || (isEnd && hhmm == 2400);
}

inline bool isPrice(double p) {
    return std::isfinite(p) && p >= 0;
}

inline bool isPrice(const std::optional<double>& p) {
    return !p || isPrice(*p);
}

inline bool arePrices(const TokenPrices& p) {
    return isPrice(p.input) && isPrice(p.output) && isPrice(p.cacheRead);
}

// A record keeps the promises of its type, and survives what --print --json and QML make of
// it.
inline void checkModel(const AIModel& m) {
    FUZZ_CHECK(isPrice(m.inputPrice) && isPrice(m.outputPrice) && isPrice(m.blendedPrice),
               QStringLiteral("%1: prices %2 %3").arg(m.id).arg(m.inputPrice).arg(m.outputPrice));
    FUZZ_CHECK(m.blendedPrice == blendedPriceOf(m.inputPrice, m.outputPrice), m.id);
    FUZZ_CHECK(m.provider == providerOf(m.id), m.id);
    const ExtraPrices& e = m.extraPrices;
    FUZZ_CHECK(isPrice(e.cacheRead) && isPrice(e.cacheWrite) && isPrice(e.cacheWrite1h) &&
                   isPrice(e.reasoning) && isPrice(e.request) && isPrice(e.image) &&
                   isPrice(e.webSearch),
               m.id);
    if (m.variablePrice)
        FUZZ_CHECK(m.inputPrice == 0 && m.outputPrice == 0 && m.tiers.isEmpty() &&
                       m.timeWindows.isEmpty() && !m.isFree(),
                   m.id);
    if (m.isFree())
        FUZZ_CHECK(m.blendedPrice == 0 && m.basisBlendedPrice() == 0, m.id);

    for (qsizetype i = 0; i < m.tiers.size(); ++i) {
        const PriceTier& tier = m.tiers.at(i);
        FUZZ_CHECK(tier.minPromptTokens >= 0 && arePrices(tier.prices), m.id);
        if (i > 0)
            FUZZ_CHECK(m.tiers.at(i - 1).minPromptTokens < tier.minPromptTokens, m.id);
        // A request just over the threshold is priced at the tier, one at it below.
        FUZZ_CHECK(pricing::forPromptTokens(m, tier.minPromptTokens) ==
                       (i > 0 ? m.tiers.at(i - 1).prices : pricing::topLevel(m)),
                   m.id);
        if (tier.minPromptTokens < std::numeric_limits<qint64>::max())
            FUZZ_CHECK(pricing::forPromptTokens(m, tier.minPromptTokens + 1) == tier.prices, m.id);
    }
    for (const PriceWindow& w : m.timeWindows) {
        FUZZ_CHECK(isTimeOfDay(w.utcStart, false) && isTimeOfDay(w.utcEnd, true), m.id);
        FUZZ_CHECK(arePrices(w.prices), m.id);
        if (w.days) {
            FUZZ_CHECK(!w.days->isEmpty(), m.id);
            for (qsizetype i = 0; i < w.days->size(); ++i)
                FUZZ_CHECK(w.days->at(i) >= 1 && w.days->at(i) <= 7 &&
                               (i == 0 || w.days->at(i - 1) < w.days->at(i)),
                           m.id);
        }
        // The basis is at least every price the model can have at some hour (long prompts
        // aside, as with the tiers).
        FUZZ_CHECK(w.minPromptTokens || (m.basisInputPrice() >= w.prices.input &&
                                         m.basisOutputPrice() >= w.prices.output),
                   m.id);
        FUZZ_CHECK(!w.minPromptTokens || *w.minPromptTokens >= 0, m.id);
    }
    FUZZ_CHECK(m.basisInputPrice() >= m.inputPrice && m.basisOutputPrice() >= m.outputPrice &&
                   std::isfinite(m.basisBlendedPrice()),
               m.id);

    const QJsonObject json = modelToJson(m);
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    QJsonParseError error{};
    const QJsonDocument back = QJsonDocument::fromJson(text, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError, QString::fromUtf8(text));
    FUZZ_CHECK(sameJson(back.object(), json), QString::fromUtf8(text));

    AIModel fromMap = m;
    fromMap.variablePrice = fromMap.otherCharges = false;
    fromMap.extraPrices = {};
    fromMap.tiers.clear();
    fromMap.timeWindows.clear();
    priceDetailsFromMap(modelToVariantMap(m), fromMap);
    FUZZ_CHECK(fromMap == m, QString::fromUtf8(text));
}

} // namespace fuzz
