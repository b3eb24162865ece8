#pragma once

#include "catalogue/wire/CatalogueWire.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What changed in the catalogue between two fetches, entry by entry: the facts the change log
// keeps. Everything here is about the catalogue as the wire gives it (every entry, curated or
// not), never about the curated list.
namespace changes {

enum class Kind {
    Added,
    Removed,
    // A ":free" listing left while the paid model it is a variant of stayed.
    FreeVariantEnded,
    Price,
    // The long-context tiers (prices over a prompt size) as a whole.
    Tiers,
    // The time-of-day windows as a whole.
    TimeWindows,
    BecameVariable,
    StoppedBeingVariable,
    Context,
    // `expiration_date` set, moved or dropped.
    Expiration,
};

// The prices a change can name, in the order the catalogue's pricing lists them.
enum class PriceKey {
    Input,
    Output,
    CacheRead,
    CacheWrite,
    CacheWrite1h,
    Reasoning,
    Request,
    Image,
    WebSearch,
};
inline constexpr int priceKeyCount = 9;

// "added", "removed", "free_variant_ended", "price", "tiers", "time_windows",
// "became_variable", "stopped_being_variable", "context", "expiration": the names the log
// file and the exports use.
QString kindName(Kind kind);
std::optional<Kind> kindFromName(const QString& name);
// "input", "output", "cache_read", "cache_write", "cache_write_1h", "reasoning", "request",
// "image", "web_search".
QString priceKeyName(PriceKey key);
std::optional<PriceKey> priceKeyFromName(const QString& name);
// Whether the key is priced per token (input … reasoning) rather than per request, image or
// search.
bool isTokenPrice(PriceKey key);

// One change of one model. Values are texts as the catalogue wrote them: prices in dollars per
// token (or per request, image, search) exactly as on the wire, the context in tokens, the
// expiration date as given ("2026-12-31"), a schedule as scheduleText writes it. Absent
// is a value too: a price that appears has no old value.
struct Change {
    Kind kind = Kind::Added;
    QString modelId;
    QString name;                // the catalogue's display name ("Anthropic: Claude Opus 4.1")
    std::optional<PriceKey> key; // for Kind::Price only
    std::optional<QString> oldValue;
    std::optional<QString> newValue;

    friend bool operator==(const Change&, const Change&) = default;
};

// One fetch's catalogue as the diff reads it.
struct CatalogueSnapshot {
    QList<ORModel> entries;
    // When it was fetched (UTC), which says which time window the top-level prices belong to.
    // Invalid when unknown: then no top-level price that any window sets is compared.
    QDateTime fetchedAt;
};

// The changes from `before` to `after`, entries matched by id (the first of duplicates): for
// each entry of `after` in its order, then the entries of `before` that left, in theirs. No
// change at all when either side has no entries: an empty catalogue is a failed fetch, and
// with no baseline there is nothing to compare against.
//
// Prices compare as decimal values ("0.00000045" and "4.5e-7" are equal). A reasoning, request,
// image or web-search price of 0 counts as none, which is how older catalogues wrote "none".
// Schedules compare as schedules: a top-level price set by a time window open at the fetch is
// the price in force then, not the model's price, and is never compared; the windows are.
QList<Change> diff(const CatalogueSnapshot& before, const CatalogueSnapshot& after);

// `text` as sign, significant digits and exponent ("0.000000450" → "45e-8", "-0" → "0"), so
// that equal decimal values in any spelling give equal texts. Nothing for text that is not a
// decimal number in the catalogue's grammar (see shiftedDecimal).
std::optional<QString> canonicalDecimal(const QString& text);

// A model's tiers or windows as one line of text, prices as the wire writes them:
// "over 128000: input 0.000001, output 0.000006" or "1000-0100 UTC Mon Tue: input …", entries
// joined by "; ". Empty when there are none.
QString scheduleText(const QList<OROverride>& entries);

} // namespace changes
