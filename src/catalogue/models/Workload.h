#pragma once

#include "platform/core/Json.h"

#include <QString>

// The user's workload: one typical call to a model, which prices every model for the way the
// user actually calls them (long cached prompts, short outputs) instead of the blended mix.
// The numbers and their ranges are the cost calculator's, so one set of inputs can serve both.
namespace catalogue {

// How long the prompt cache keeps what a call writes to it. The two lifetimes are priced
// apart: a one-hour write costs about twice the input price, a five-minute write about 1.25×.
enum class CacheLifetime { none, fiveMinutes, oneHour };

struct Workload {
    // Tokens per call; fractions are allowed, as in the calculator's fields.
    double inputTokens = 5000;
    double outputTokens = 1500;
    // The share of the input tokens read from the prompt cache, percent.
    double cachedPercent = 0;
    // The share of the input tokens written to the prompt cache, percent. Only a call with a
    // cache lifetime writes; cached and written shares add up to at most the whole input.
    double writtenPercent = 0;
    CacheLifetime cacheLifetime = CacheLifetime::none;

    friend bool operator==(const Workload&, const Workload&) = default;
};

// The calculator's field range: tokens per call from 0 to ten million, shares from 0 to 100.
inline constexpr double maximumTokens = 10'000'000;
inline constexpr double maximumPercent = 100;

struct ClampedWorkload {
    Workload workload;
    bool changed = false; // something was out of range; the caller logs one line
};

// Every number brought into its range: tokens into [0, maximumTokens] and shares into
// [0, maximumPercent] (NaN takes the field's default, an infinity the nearer bound), the written
// share cut to what the cached share leaves of the input, and to 0 without a cache lifetime. An
// unknown lifetime (a stored number from elsewhere) reads as none.
ClampedWorkload clamped(const Workload& workload);

// Reads the command line's workload text, "in=50k,out=2k,cached=80", also "write=10" and
// "ttl=5m" or "ttl=1h". Keys in any order, each once, case ignored; blanks around parts are
// ignored. Token counts take the suffixes k (thousand) and M (million); shares may end in "%".
// Missing keys keep the defaults of Workload (the calculator's: 5000 in, 1500 out, nothing
// cached or written, no cache lifetime). Refused, with a message that names the bad part: an
// empty text or part, a part without "=", an unknown or repeated key, a value that is not a
// plain decimal number (no sign, no exponent), a value out of range, cached and written shares
// above the whole input, a written share without a lifetime, and a call of no tokens at all.
platform::Decoded<Workload> parseWorkload(const QString& text);

// The text parseWorkload reads back to the same workload: "in=50k,out=2k,cached=80", with
// "write" and "ttl" only when the call writes or has a lifetime. Token counts use k or M where
// that is exact and needs at most two decimals ("1.5k", "1.05M"), the plain number otherwise.
QString workloadText(const Workload& workload);

// A short description for the interface: "50k in · 2k out · 80 % cached", then
// "· 10 % written (5 min)" or "(1 h)" when the call writes. Counts are rounded for reading.
QString workloadDescription(const Workload& workload);

} // namespace catalogue
