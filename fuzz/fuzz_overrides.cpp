// One catalogue entry's pricing object, the part of the catalogue with the most rules: the
// extra prices and `pricing.overrides` (long-context tiers, time-of-day windows). The input is
// the pricing object; the target wraps it into a one-entry catalogue, so that the fuzzer's
// mutations land in the pricing rules rather than in the document around them. Both decoders
// must agree, the record must keep its promises, and the prices of a request must be the base
// prices overridden, key by key, by every tier entry that applies, later entries winning; an
// entry that also names a time of day is a window over the tier prices at its threshold.

#include "CatalogueChecks.h"
#include "FuzzSupport.h"

#include "catalogue/models/Pricing.h"

#include <algorithm>

namespace {

// `prices` with each token price the entry gives replacing its own.
TokenPrices overlaid(TokenPrices prices, const ORPrices& entry) {
    prices.input = pricing::knownPrice(entry.prompt, 6).value_or(prices.input);
    prices.output = pricing::knownPrice(entry.completion, 6).value_or(prices.output);
    if (const auto cacheRead = pricing::knownPrice(entry.inputCacheRead, 6))
        prices.cacheRead = cacheRead;
    if (const auto cacheWrite = pricing::knownPrice(entry.inputCacheWrite, 6))
        prices.cacheWrite = cacheWrite;
    if (const auto cacheWrite1h = pricing::knownPrice(entry.inputCacheWrite1h, 6))
        prices.cacheWrite1h = cacheWrite1h;
    return prices;
}

// The documented rule, straight from the decoded entries: what tiersOf and forPromptTokens
// must amount to.
TokenPrices expectedFor(const ORPricing& p, qint64 promptTokens) {
    TokenPrices prices{pricePerMillion(p.prompt), pricePerMillion(p.completion),
                       pricing::knownPrice(p.inputCacheRead, 6),
                       pricing::knownPrice(p.inputCacheWrite, 6),
                       pricing::knownPrice(p.inputCacheWrite1h, 6)};
    for (const OROverride& entry : p.overrides) {
        if (!entry.minPromptTokens || entry.isTimeWindow() ||
            *entry.minPromptTokens >= promptTokens)
            continue;
        prices = overlaid(prices, entry.prices);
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

// Each time entry is one window in catalogue order; one that names a prompt size holds the
// tier prices just over it with the entry's own over them, and prices only the requests over
// that size while it is open.
void checkLongPromptWindows(const ORPricing& p, const AIModel& m) {
    QList<const OROverride*> timed;
    for (const OROverride& entry : p.overrides)
        if (entry.isTimeWindow())
            timed.append(&entry);
    FUZZ_CHECK(timed.size() == m.timeWindows.size(), QStringLiteral("windows lost"));
    for (qsizetype i = 0; i < timed.size() && i < m.timeWindows.size(); ++i) {
        const PriceWindow& w = m.timeWindows.at(i);
        FUZZ_CHECK(w.minPromptTokens == timed[i]->minPromptTokens, pricing::hhmmText(w.utcStart));
        if (!w.minPromptTokens || *w.minPromptTokens == std::numeric_limits<qint64>::max())
            continue;
        const qint64 over = *w.minPromptTokens + 1;
        FUZZ_CHECK(w.prices == overlaid(expectedFor(p, over), timed[i]->prices),
                   QStringLiteral("window %1").arg(i));
        FUZZ_CHECK(pricing::forRequest(m, over, QDateTime()) == expectedFor(p, over),
                   QStringLiteral("no time, window %1").arg(i));
        const QDate day = QDate(2026, 8, 17).addDays(w.days ? w.days->first() - 1 : 0);
        const QDateTime start(day, QTime(w.utcStart / 100, w.utcStart % 100), Qt::UTC);
        const auto longPrompts = std::count_if(
            m.timeWindows.cbegin(), m.timeWindows.cend(),
            [](const PriceWindow& other) { return other.minPromptTokens.has_value(); });
        if (longPrompts == 1) {
            FUZZ_CHECK(pricing::forRequest(m, over, start) == w.prices,
                       QStringLiteral("window %1 open").arg(i));
            FUZZ_CHECK(pricing::forRequest(m, *w.minPromptTokens, start) ==
                           pricing::forPromptTokens(m, *w.minPromptTokens),
                       QStringLiteral("window %1 at its threshold").arg(i));
        }
    }
}

// Each window is open from its start, on a day it lists, until its end.
void checkWindows(const AIModel& m) {
    const QDate monday(2026, 8, 17);
    for (const PriceWindow& w : m.timeWindows) {
        const QDate day = monday.addDays(w.days ? w.days->first() - 1 : 0);
        const QDateTime start(day, QTime(w.utcStart / 100, w.utcStart % 100), Qt::UTC);
        FUZZ_CHECK(pricing::isOpen(w, start), pricing::hhmmText(w.utcStart));
        const qint64 minutes =
            (w.utcEnd / 100 * 60 + w.utcEnd % 100) - (w.utcStart / 100 * 60 + w.utcStart % 100);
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
    const QByteArray body =
        R"({"data":[{"id":"a/b","name":"A: B","pricing":)" + fuzz::bytesOf(data, size) + "}]}";
    const auto decoded = decodeCatalogue(body);
    fuzz::checkAgreement(body, decoded);
    fuzz::checkReason(decoded);
    if (!decoded || !decoded.value().first().pricing)
        return 0;
    const ORModel& raw = decoded.value().first();
    const AIModel m = makeModel(raw, nullptr, false);
    fuzz::checkModel(m);
    if (!m.variablePrice) {
        checkTiers(*raw.pricing, m);
        checkLongPromptWindows(*raw.pricing, m);
    }
    checkWindows(m);
    return 0;
}
