/*
 * Reads, checks, brings into range and writes back the description of one typical model call.
 * parseWorkload splits the text on commas, reads each value through tokenCount, percent or
 * lifetime, then applies rules that span fields. workloadText writes with exactTokenText and
 * shortest so that parseWorkload reads the same workload back, while workloadDescription rounds
 * through readableTokenText for display. clamped forces any Workload into the same ranges.
 */
#include "catalogue/models/Workload.h"

#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace catalogue {

namespace {

using Parsed = platform::Decoded<Workload>;

// The keys as parseWorkload matches them after lowering and as workloadText writes them.
const QString inKey = QStringLiteral("in");
const QString outKey = QStringLiteral("out");
const QString cachedKey = QStringLiteral("cached");
const QString writeKey = QStringLiteral("write");
const QString ttlKey = QStringLiteral("ttl");

// `value` kept within [low, high]; a NaN has no nearer bound and takes `fallback`. Negative
// zero becomes zero, so it never reads "-0".
double within(double value, double low, double high, double fallback) {
    // Checked first because std::clamp would pass a NaN through unchanged; an infinity clamps to
    // the nearer bound.
    if (std::isnan(value))
        return fallback;
    const double kept = std::clamp(value, low, high);
    // -0.0 compares equal to 0, so it is replaced by a positive zero.
    return kept == 0 ? 0.0 : kept;
}

bool isKnown(CacheLifetime lifetime) {
    switch (lifetime) {
    case CacheLifetime::none:
    case CacheLifetime::fiveMinutes:
    case CacheLifetime::oneHour:
        return true;
    }
    // Reached only by a value cast from a number no enumerator holds.
    return false;
}

// A plain decimal number: digits with an optional fraction, no sign, no exponent.
bool isPlainDecimal(const QString& text) {
    // "12" and "1.5" match; "1.", ".5", "-1", "1e3" and the empty text do not.
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return plain.match(text).hasMatch();
}

// "50000", "50k", "1.5M": the number is scaled by moving its decimal point, so "1.1k" is
// exactly 1100 and not 1.1 times a rounding error.
std::optional<double> tokenCount(QString text) {
    int shift = 0;
    // Lowercase or uppercase k, but only uppercase M: "1.5m" keeps its m and fails the decimal
    // test.
    if (text.endsWith(QLatin1Char('k')) || text.endsWith(QLatin1Char('K')))
        shift = 3;
    else if (text.endsWith(QLatin1Char('M')))
        shift = 6;
    if (shift > 0)
        text.chop(1);
    // Nothing is trimmed after the suffix is cut, so "50 k" is refused.
    if (!isPlainDecimal(text))
        return std::nullopt;
    return shiftedDecimal(text, shift);
}

// "80" or "80%".
std::optional<double> percent(QString text) {
    if (text.endsWith(QLatin1Char('%')))
        text = text.chopped(1).trimmed();
    if (!isPlainDecimal(text))
        return std::nullopt;
    return shiftedDecimal(text, 0);
}

std::optional<CacheLifetime> lifetime(const QString& text) {
    // Lowered first, so "5M", "1H" and "None" are accepted.
    const QString word = text.toLower();
    if (word == QLatin1String("none"))
        return CacheLifetime::none;
    if (word == QLatin1String("5m"))
        return CacheLifetime::fiveMinutes;
    if (word == QLatin1String("1h"))
        return CacheLifetime::oneHour;
    return std::nullopt;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The shortest text that reads back as exactly `value`, in fixed notation.
QString shortest(double value) {
    // Fixed notation writes 1e7 as "10000000", which the token and percent readers accept, unlike
    // an exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString decimalsDropped(QString text) {
    // Without a point every zero is significant: "100" stays whole, while "12.50" becomes "12.5"
    // and "3.00" becomes "3".
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// `value` rounded to `decimals`, without the zeros the rounding leaves at the end.
QString rounded(double value, int decimals) {
    return decimalsDropped(platform::fixed(value, decimals));
}

// "50k", "1.05M", "1234": a suffix only where the count is exactly the short form and that
// needs at most two decimals, so the text always reads back as the same number.
QString exactTokenText(double tokens) {
    const struct {
        double unit;
        int shift;
        QChar suffix;
    } scales[] = {{1e6, 6, QLatin1Char('M')}, {1e3, 3, QLatin1Char('k')}};
    // Millions are tried before thousands. 1050000 gives "1.05" and reads back exactly, so
    // "1.05M"; 1234 gives "1.234", three decimals, and stays "1234"; 1000500 fails as "1.0005" M
    // but passes as "1000.5k".
    for (const auto& scale : scales) {
        if (tokens < scale.unit)
            continue;
        const QString mantissa = shortest(tokens / scale.unit);
        const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
        const bool fewDecimals = point < 0 || mantissa.size() - point - 1 <= 2;
        // Comparing the shifted text with the count catches any mantissa that would not read back
        // as the same number.
        if (fewDecimals && shiftedDecimal(mantissa, scale.shift) == tokens)
            return mantissa + scale.suffix;
    }
    return shortest(tokens);
}

// "850", "1.5k", "1.05M": for reading, so rounded; a count that rounds to a thousand of one
// scale is written in the next ("1k", not "1000").
QString readableTokenText(double tokens) {
    const struct {
        double unit;
        int decimals;
        const char* suffix;
    } scales[] = {{1, 1, ""}, {1e3, 1, "k"}, {1e6, 2, "M"}};
    const qsizetype last = std::size(scales) - 1;
    for (qsizetype i = 0;; ++i) {
        const QString text = rounded(tokens / scales[i].unit, scales[i].decimals);
        // A count at or above the next unit, or one whose rounding reaches 1000, moves on: 999.96
        // rounds to "1000" and so becomes "1k". The last scale always returns.
        if (i < last && (tokens >= scales[i + 1].unit || text.toDouble() >= 1000))
            continue;
        return text + QLatin1String(scales[i].suffix);
    }
}

QString lifetimeText(CacheLifetime lifetime) {
    // workloadText calls this only for a lifetime other than none, so anything but oneHour is
    // written as 5m.
    return lifetime == CacheLifetime::oneHour ? QStringLiteral("1h") : QStringLiteral("5m");
}

} // namespace

ClampedWorkload clamped(const Workload& workload) {
    // A default Workload supplies what a NaN field becomes: 5000 in, 1500 out, 0 for the shares.
    const Workload defaults;
    Workload kept;
    kept.inputTokens = within(workload.inputTokens, 0, maximumTokens, defaults.inputTokens);
    kept.outputTokens = within(workload.outputTokens, 0, maximumTokens, defaults.outputTokens);
    kept.cachedPercent = within(workload.cachedPercent, 0, maximumPercent, defaults.cachedPercent);
    kept.cacheLifetime =
        isKnown(workload.cacheLifetime) ? workload.cacheLifetime : CacheLifetime::none;
    // Without a lifetime nothing is written; with one, at most what the cache reads leave.
    const double room =
        kept.cacheLifetime == CacheLifetime::none ? 0 : maximumPercent - kept.cachedPercent;
    // cached=80 and write=30 with a lifetime leave room 20, so 30 becomes 20; without a lifetime
    // the room is 0 and any write becomes 0.
    kept.writtenPercent = within(workload.writtenPercent, 0, room, defaults.writtenPercent);
    // A NaN field never equals itself, so it always counts as changed; a negative zero equals the
    // zero kept, so alone it does not.
    return {kept, !(kept == workload)};
}

platform::Decoded<Workload> parseWorkload(const QString& text) {
    if (text.trimmed().isEmpty())
        return Parsed::failure(
            QStringLiteral("The workload is empty: write it as in=50k,out=2k,cached=80"));
    Workload workload;
    QSet<QString> seen;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString part = piece.trimmed();
        // A leading, trailing or doubled comma leaves an empty part: "in=5k," is refused.
        if (part.isEmpty())
            return Parsed::failure(QStringLiteral("The workload %1 has an empty part between "
                                                  "commas")
                                       .arg(quoted(text)));
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            return Parsed::failure(
                QStringLiteral("%1 is not key=value (for example in=50k)").arg(quoted(part)));
        const QString key = part.left(equals).trimmed().toLower();
        // Only the first '=' splits, so "in=5=3" has the value "5=3", which fails the number test.
        const QString value = part.mid(equals + 1).trimmed();
        // Keys are compared lowered, so "IN=1,in=2" is a repeat.
        if (seen.contains(key))
            return Parsed::failure(
                QStringLiteral("%1: the key %2 is given twice").arg(quoted(part), quoted(key)));
        seen.insert(key);

        if (key == inKey || key == outKey) {
            const std::optional<double> tokens = tokenCount(value);
            if (!tokens)
                return Parsed::failure(QStringLiteral("%1: %2 is not a number of tokens (write "
                                                      "it as 50000, 50k or 1.5M)")
                                           .arg(quoted(part), quoted(value)));
            // No lower bound is needed: the plain-decimal test already refuses a sign.
            if (*tokens > maximumTokens)
                return Parsed::failure(
                    QStringLiteral("%1 is out of range: tokens per call run from 0 to 10M")
                        .arg(quoted(part)));
            (key == inKey ? workload.inputTokens : workload.outputTokens) = *tokens;
        } else if (key == cachedKey || key == writeKey) {
            const std::optional<double> share = percent(value);
            if (!share)
                return Parsed::failure(QStringLiteral("%1: %2 is not a percentage (write it as "
                                                      "80 or 80%)")
                                           .arg(quoted(part), quoted(value)));
            if (*share > maximumPercent)
                return Parsed::failure(
                    QStringLiteral("%1 is out of range: a share of the input runs from 0 to 100")
                        .arg(quoted(part)));
            (key == cachedKey ? workload.cachedPercent : workload.writtenPercent) = *share;
        } else if (key == ttlKey) {
            const std::optional<CacheLifetime> ttl = lifetime(value);
            if (!ttl)
                return Parsed::failure(
                    QStringLiteral("%1: the cache lifetime is 5m, 1h or none").arg(quoted(part)));
            workload.cacheLifetime = *ttl;
        } else {
            return Parsed::failure(
                QStringLiteral("%1: unknown key %2 (the keys are in, out, cached, write and ttl)")
                    .arg(quoted(part), quoted(key)));
        }
    }

    // The same test as clamped()'s, so that what this accepts clamping leaves alone.
    if (workload.writtenPercent > maximumPercent - workload.cachedPercent)
        return Parsed::failure(
            QStringLiteral("cached=%1 and write=%2 make more than the whole "
                           "input (100 %)")
                .arg(shortest(workload.cachedPercent), shortest(workload.writtenPercent)));
    // Reached only once cached and written shares fit together; a cached share needs no lifetime,
    // only a written one does.
    if (workload.writtenPercent > 0 && workload.cacheLifetime == CacheLifetime::none)
        return Parsed::failure(QStringLiteral("write=%1 needs a cache lifetime: add ttl=5m or "
                                              "ttl=1h")
                                   .arg(shortest(workload.writtenPercent)));
    // in=0,out=0 is refused; either one alone at 0 is accepted.
    if (workload.inputTokens + workload.outputTokens == 0)
        return Parsed::failure(QStringLiteral("A call needs at least one token: in and out are "
                                              "both 0"));
    return workload;
}

QString workloadText(const Workload& workload) {
    // cached is always written, even as 0: the default workload reads "in=5k,out=1.5k,cached=0".
    QStringList parts{
        inKey + QLatin1Char('=') + exactTokenText(workload.inputTokens),
        outKey + QLatin1Char('=') + exactTokenText(workload.outputTokens),
        cachedKey + QLatin1Char('=') + shortest(workload.cachedPercent),
    };
    if (workload.writtenPercent > 0)
        parts.append(writeKey + QLatin1Char('=') + shortest(workload.writtenPercent));
    if (workload.cacheLifetime != CacheLifetime::none)
        parts.append(ttlKey + QLatin1Char('=') + lifetimeText(workload.cacheLifetime));
    return parts.join(QLatin1Char(','));
}

QString workloadDescription(const Workload& workload) {
    const QString dot = QStringLiteral(" · ");
    // The default workload reads "5k in · 1.5k out".
    QString text = readableTokenText(workload.inputTokens) + QStringLiteral(" in") + dot +
                   readableTokenText(workload.outputTokens) + QStringLiteral(" out");
    if (workload.cachedPercent > 0)
        text += dot + rounded(workload.cachedPercent, 1) + QStringLiteral(" % cached");
    // Unlike workloadText, a written share is shown only together with a lifetime.
    if (workload.writtenPercent > 0 && workload.cacheLifetime != CacheLifetime::none)
        text += dot + rounded(workload.writtenPercent, 1) + QStringLiteral(" % written (") +
                (workload.cacheLifetime == CacheLifetime::oneHour ? QStringLiteral("1 h")
                                                                  : QStringLiteral("5 min")) +
                QLatin1Char(')');
    return text;
}

} // namespace catalogue
