// One catalogue entry's pricing object, the part of the catalogue with the most rules: the
// extra prices and `pricing.overrides` (long-context tiers, time-of-day windows). The input is
// the pricing object; the target wraps it into a one-entry catalogue, so that the fuzzer's
// mutations land in the pricing rules rather than in the document around them. Both decoders
// must agree, the record must keep its promises, and the prices of a request must be the base
// prices overridden, key by key, by every tier entry that applies, later entries winning.

#include "CatalogueChecks.h"
#include "FuzzSupport.h"

#include "catalogue/Pricing.h"

namespace {

// The documented rule, straight from the decoded entries: what tiersOf and forPromptTokens
// must amount to.
TokenPrices expectedFor(const ORPricing& p, qint64 promptTokens) {
    TokenPrices prices{pricePerMillion(p.prompt), pricePerMillion(p.completion),
                       pricing::knownPrice(p.inputCacheRead, 6)};
    for (const OROverride& entry : p.overrides) {
        if (!entry.minPromptTokens || *entry.minPromptTokens >= promptTokens)
            continue;
        prices.input = pricing::knownPrice(entry.prices.prompt, 6).value_or(prices.input);
        prices.output = pricing::knownPrice(entry.prices.completion, 6).value_or(prices.output);
        if (const auto cacheRead = pricing::knownPrice(entry.prices.inputCacheRead, 6))
            prices.cacheRead = cacheRead;
    }
    return prices;
}

void checkTiers(const ORPricing& p, const AIModel& m) {
    QList<qint64> sizes{0, std::numeric_limits<qint64>::max()};
    for (const OROverride& entry : p.overrides) {
        if (!entry.minPromptTokens)
            continue;
        sizes.append(*entry.minPromptTokens);
        if (*entry.minPromptTokens < std::numeric_limits<qint64>::max())
            sizes.append(*entry.minPromptTokens + 1);
    }
    for (const qint64 n : sizes)
        FUZZ_CHECK(pricing::forPromptTokens(m, n) == expectedFor(p, n),
                   QStringLiteral("%1 prompt tokens").arg(n));
}

// Each window is open from its start, on a day it lists, until its end.
void checkWindows(const AIModel& m) {
    const QDate monday(2026, 8, 17);
    for (const PriceWindow& w : m.timeWindows) {
        const QDate day = monday.addDays(w.days ? w.days->first() - 1 : 0);
        const QDateTime start(day, QTime(w.utcStart / 100, w.utcStart % 100), Qt::UTC);
        FUZZ_CHECK(pricing::isOpen(w, start), pricing::hhmmText(w.utcStart));
        const qint64 minutes = (w.utcEnd / 100 * 60 + w.utcEnd % 100) -
                               (w.utcStart / 100 * 60 + w.utcStart % 100);
        const qint64 length = minutes <= 0 ? minutes + 1440 : minutes;
        FUZZ_CHECK(pricing::isOpen(w, start.addSecs((length * 60) - 1)),
                   pricing::hhmmText(w.utcEnd));
        if (length < 1440)
            FUZZ_CHECK(!pricing::isOpen(w, start.addSecs(length * 60)),
                       pricing::hhmmText(w.utcEnd));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = R"({"data":[{"id":"a/b","name":"A: B","pricing":)" +
                            fuzz::bytesOf(data, size) + "}]}";
    const auto decoded = decodeCatalogue(body);
    fuzz::checkAgreement(body, decoded);
    fuzz::checkReason(decoded);
    if (!decoded || !decoded.value().first().pricing)
        return 0;
    const ORModel& raw = decoded.value().first();
    const AIModel m = makeModel(raw, nullptr, false);
    fuzz::checkModel(m);
    if (!m.variablePrice)
        checkTiers(*raw.pricing, m);
    checkWindows(m);
    return 0;
}
