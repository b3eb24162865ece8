#include "catalogue/wire/CatalogueWirePricing.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <array>

namespace catalogue::detail {

using platform::jsonPath;

namespace {

struct PriceKey {
    QLatin1String wire;
    std::optional<QString> ORPrices::*member;
};

// Every price the app reads, at the top level and in override entries alike.
constexpr std::array<PriceKey, 9> priceKeys{{
    {QLatin1String("prompt"), &ORPrices::prompt},
    {QLatin1String("completion"), &ORPrices::completion},
    {QLatin1String("input_cache_read"), &ORPrices::inputCacheRead},
    {QLatin1String("input_cache_write"), &ORPrices::inputCacheWrite},
    {QLatin1String("input_cache_write_1h"), &ORPrices::inputCacheWrite1h},
    {QLatin1String("internal_reasoning"), &ORPrices::internalReasoning},
    {QLatin1String("request"), &ORPrices::request},
    {QLatin1String("image"), &ORPrices::image},
    {QLatin1String("web_search"), &ORPrices::webSearch},
}};

template <typename Key> std::optional<QString> ORPrices::*memberFor(const Key& key) {
    const auto it = std::find_if(priceKeys.begin(), priceKeys.end(),
                                 [&](const PriceKey& k) { return k.wire == key; });
    return it == priceKeys.end() ? nullptr : it->member;
}

// A lenient price text: a string is kept, null is absent, anything else is absent and noted.
void readPriceText(const QJsonValue& v, const QString& where, std::optional<QString>& out,
                   QStringList& ignored) {
    if (v.isString())
        out = v.toString();
    else if (!v.isNull() && !v.isUndefined())
        ignored.append(where + QStringLiteral(": expected a string or null"));
}

// HHMM: hours 00-23 and minutes 00-59; an end may also be 2400, the end of the day.
std::optional<int> timeOfDay(const QJsonValue& v, bool isEnd) {
    const std::optional<qint64> hhmm = platform::JsonReader::asInteger(v);
    if (!hhmm)
        return std::nullopt;
    if (isEnd && *hhmm == 2400)
        return 2400;
    if (*hhmm < 0 || *hhmm > 2359 || *hhmm % 100 > 59)
        return std::nullopt;
    return int(*hhmm);
}

// ISO weekday numbers 1-7 or English day names ("mon", "Monday"), in any letter case. Sorted,
// each once; nothing when the list is empty or holds anything else.
std::optional<QList<int>> weekdays(const QJsonValue& v) {
    static const std::array<QLatin1String, 7> names{
        QLatin1String("monday"),   QLatin1String("tuesday"), QLatin1String("wednesday"),
        QLatin1String("thursday"), QLatin1String("friday"),  QLatin1String("saturday"),
        QLatin1String("sunday")};
    if (!v.isArray() || v.toArray().isEmpty())
        return std::nullopt;
    QList<int> days;
    for (const QJsonValue& day : v.toArray()) {
        std::optional<int> number;
        if (const auto n = platform::JsonReader::asInteger(day); n && *n >= 1 && *n <= 7)
            number = int(*n);
        const QString name = day.toString().toLower();
        for (int i = 0; i < 7 && !number && name.size() >= 3; ++i)
            if (name == names[i] || name == names[i].left(3))
                number = i + 1;
        if (!number)
            return std::nullopt;
        if (!days.contains(*number))
            days.append(*number);
    }
    std::sort(days.begin(), days.end());
    return days;
}

// One override entry, or nothing (with the reason noted) when the app cannot apply it.
std::optional<OROverride> decodeOverride(const QJsonObject& o, const QString& path,
                                         QStringList& ignored) {
    const auto skip = [&](const QString& where, const QString& why) {
        ignored.append(where + QStringLiteral(": ") + why + QStringLiteral("; entry left out"));
        return std::nullopt;
    };
    OROverride entry;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString& key = it.key();
        const QJsonValue v = it.value();
        const QString where = jsonPath(path, key);
        if (const auto member = memberFor(key)) {
            readPriceText(v, where, entry.prices.*member, ignored);
        } else if (v.isNull()) {
            continue;
        } else if (key == QLatin1String("min_prompt_tokens")) {
            const auto tokens = platform::JsonReader::asInteger(v);
            if (!tokens || *tokens < 0)
                return skip(where, QStringLiteral("expected a whole number of tokens"));
            entry.minPromptTokens = *tokens;
        } else if (key == QLatin1String("utc_start") || key == QLatin1String("utc_end")) {
            const bool isEnd = key == QLatin1String("utc_end");
            const auto time = timeOfDay(v, isEnd);
            if (!time)
                return skip(where, QStringLiteral("expected a time of day as HHMM"));
            (isEnd ? entry.utcEnd : entry.utcStart) = *time;
        } else if (key == QLatin1String("utc_days")) {
            entry.utcDays = weekdays(v);
            if (!entry.utcDays)
                return skip(where, QStringLiteral("expected a list of weekdays"));
        } else if (!v.isString() || !shiftedDecimal(v.toString(), 0)) {
            // Prices are decimal texts; anything else is a condition, and one this app does
            // not know could make the entry apply where it does not.
            return skip(where, QStringLiteral("a condition this app does not know"));
        }
        // Else a price the app does not itemise (audio, input_audio_cache, …).
    }
    if (entry.utcStart.has_value() != entry.utcEnd.has_value())
        return skip(path, QStringLiteral("utc_start and utc_end come together"));
    if (entry.utcDays && !entry.utcStart) {
        // Days alone: all day on those days.
        entry.utcStart = 0;
        entry.utcEnd = 0;
    }
    if (!entry.minPromptTokens && !entry.utcStart)
        return skip(path, QStringLiteral("no condition"));
    // With both a prompt size and a time, the entry applies where both hold.
    return entry;
}

} // namespace

std::optional<QString> ORPrices::*priceMember(QLatin1String key) {
    return memberFor(key);
}

bool isOtherCharge(const QString& text) {
    return shiftedDecimal(text, 0).value_or(0) > 0;
}

QList<OROverride> decodeOverrides(const QJsonValue& v, const QString& path, QStringList& ignored) {
    QList<OROverride> overrides;
    if (v.isNull() || v.isUndefined())
        return overrides;
    if (!v.isArray()) {
        ignored.append(path + QStringLiteral(": expected an array"));
        return overrides;
    }
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = jsonPath(path, i);
        if (!array.at(i).isObject())
            ignored.append(where + QStringLiteral(": expected an object"));
        else if (auto entry = decodeOverride(array.at(i).toObject(), where, ignored))
            overrides.append(std::move(*entry));
    }
    return overrides;
}

bool decodePricing(platform::JsonReader& reader, const QJsonObject& object, const QString& path,
                   ORPricing& out) {
    if (!reader.optionalString(object, QStringLiteral("prompt"), path, out.prompt) ||
        !reader.optionalString(object, QStringLiteral("completion"), path, out.completion))
        return false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString& key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("prompt") || key == QLatin1String("completion"))
            continue;
        if (key == QLatin1String("overrides"))
            out.overrides = decodeOverrides(v, jsonPath(path, key), out.ignored);
        else if (const auto member = memberFor(key))
            readPriceText(v, jsonPath(path, key), out.*member, out.ignored);
        else if (v.isString() && isOtherCharge(v.toString()))
            out.otherCharges = true;
    }
    return true;
}

} // namespace catalogue::detail
