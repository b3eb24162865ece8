/*
 * Builds catalogue model records from decoded API entries and curated facts, and converts them to
 * and from the JSON and variant maps that QML reads. makeModel turns price texts into per-million
 * prices and treats negative prices as a router's variable price. It builds tiers and time windows
 * from the top-level prices, and addCuratedFacts copies the curated fields over. modelToJson
 * writes every field with nulls for absent values, and priceDetailsFromMap reads the price details
 * back. qHash combines every field, while the basis prices and isFree summarise the whole price
 * structure.
 */
#include "catalogue/models/AIModel.h"

#include "catalogue/models/Pricing.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace {

template <typename T> size_t hashOptional(const std::optional<T>& o) {
    // All empty optionals hash to the same fixed constant, whatever T is.
    return o ? qHash(*o) : size_t(0x9e3779b9);
}

} // namespace

// In the records' own (global) namespace, where qHash of a QList of them looks.
static size_t qHash(const TokenPrices& p, size_t seed = 0) {
    return qHashMulti(seed, p.input, p.output, hashOptional(p.cacheRead),
                      hashOptional(p.cacheWrite), hashOptional(p.cacheWrite1h));
}
static size_t qHash(const PriceTier& t, size_t seed = 0) {
    return qHashMulti(seed, t.minPromptTokens, t.prices);
}
static size_t qHash(const PriceWindow& w, size_t seed = 0) {
    return qHashMulti(seed, w.utcStart, w.utcEnd, hashOptional(w.days), w.prices,
                      hashOptional(w.minPromptTokens));
}
static size_t qHash(const ExtraPrices& e, size_t seed = 0) {
    return qHashMulti(seed, hashOptional(e.cacheRead), hashOptional(e.cacheWrite),
                      hashOptional(e.cacheWrite1h), hashOptional(e.reasoning),
                      hashOptional(e.request), hashOptional(e.image), hashOptional(e.webSearch));
}

size_t qHash(const AIModel& m, size_t seed) {
    // Each field is folded into the seed in a fixed order; a field added to AIModel needs a line
    // here too, or records that differ only in it will hash alike.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, m.id);
    seed = combine(seed, m.name);
    seed = combine(seed, m.provider);
    seed = combine(seed, hashOptional(m.context));
    seed = combine(seed, m.inputPrice);
    seed = combine(seed, m.outputPrice);
    seed = combine(seed, m.blendedPrice);
    seed = combine(seed, m.description);
    seed = combine(seed, hashOptional(m.tier));
    seed = combine(seed, m.tags);
    seed = combine(seed, hashOptional(m.score));
    seed = combine(seed, hashOptional(m.speed));
    seed = combine(seed, hashOptional(m.created));
    seed = combine(seed, m.isNew);
    seed = combine(seed, hashOptional(m.usageRank));
    seed = combine(seed, hashOptional(m.usageTrend7d));
    seed = combine(seed, m.variablePrice);
    seed = combine(seed, m.extraPrices);
    seed = combine(seed, m.otherCharges);
    seed = combine(seed, m.tiers);
    seed = combine(seed, m.timeWindows);
    // QDate has its own qHash; an absent date contributes 0.
    seed = combine(seed, m.expirationDate ? qHash(*m.expirationDate) : 0);
    return seed;
}

bool AIModel::isFree() const {
    // Absent counts as zero, so a price that is not given does not stop a model being free.
    const auto zero = [](const std::optional<double>& p) { return !p || *p == 0; };
    const auto zeroTokens = [&](const TokenPrices& p) {
        return p.input == 0 && p.output == 0 && zero(p.cacheRead) && zero(p.cacheWrite) &&
               zero(p.cacheWrite1h);
    };
    const ExtraPrices& e = extraPrices;
    // A model is free only when no part could cost anything: no variable price, no other charges,
    // zero top-level token prices, zero extras, and zero prices in every tier and time window. A
    // single nonzero cache-write price in one tier makes the model not free.
    return !variablePrice && !otherCharges && zeroTokens(pricing::topLevel(*this)) &&
           zero(e.reasoning) && zero(e.request) && zero(e.image) && zero(e.webSearch) &&
           std::all_of(tiers.cbegin(), tiers.cend(),
                       [&](const PriceTier& t) { return zeroTokens(t.prices); }) &&
           std::all_of(timeWindows.cbegin(), timeWindows.cend(),
                       [&](const PriceWindow& w) { return zeroTokens(w.prices); });
}

double AIModel::basisInputPrice() const {
    double price = inputPrice;
    // Time windows gated by a prompt-token minimum are left out, and of the rest the highest input
    // price wins. With an input price of 2 and windows at 3 (no minimum) and 5 (with a minimum),
    // the basis is 3.
    for (const PriceWindow& w : timeWindows)
        if (!w.minPromptTokens)
            price = std::max(price, w.prices.input);
    return price;
}

double AIModel::basisOutputPrice() const {
    double price = outputPrice;
    // The same rule as basisInputPrice, applied to output prices.
    for (const PriceWindow& w : timeWindows)
        if (!w.minPromptTokens)
            price = std::max(price, w.prices.output);
    return price;
}

double AIModel::basisBlendedPrice() const {
    return blendedPriceOf(basisInputPrice(), basisOutputPrice());
}

double blendedPriceOf(double input, double output) {
    // Three quarters input, one quarter output: an input of 2 and an output of 8 blend to 3.5.
    return 0.75 * input + 0.25 * output;
}

QString providerOf(const QString& id) {
    // Empty pieces are skipped, so "/vendor/model" still gives "vendor". An id without a slash is
    // its own provider, and an empty id gives an empty string.
    const QStringList pieces = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString shortName(const QString& name) {
    // Only the first colon counts, and the text after it is trimmed of spaces and tabs. So
    // "Vendor: Model X " gives "Model X", and a name without a colon comes back unchanged.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return name;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = colon + 1;
    qsizetype end = name.size();
    while (begin < end && blank(name.at(begin)))
        ++begin;
    while (end > begin && blank(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

AIModel makeModel(const ORModel& raw, const CuratedModel* meta, bool isNew) {
    // An entry without pricing is read through one shared, default-constructed ORPricing.
    static const ORPricing unpriced;
    const ORPricing& pricing = raw.pricing ? *raw.pricing : unpriced;
    AIModel m;
    m.id = raw.id;
    m.name = raw.name;
    m.provider = providerOf(raw.id);
    m.context = raw.contextLength;
    m.created = raw.created;
    m.inputPrice = pricePerMillion(pricing.prompt);
    m.outputPrice = pricePerMillion(pricing.completion);
    // Cache and reasoning prices are read with 6, and request, image and web-search prices with 0.
    // They are listed in the order of ExtraPrices's fields, which this brace initialisation
    // depends on.
    m.extraPrices = {
        pricing::knownPrice(pricing.inputCacheRead, 6),
        pricing::knownPrice(pricing.inputCacheWrite, 6),
        pricing::knownPrice(pricing.inputCacheWrite1h, 6),
        pricing::knownPrice(pricing.internalReasoning, 6),
        pricing::knownPrice(pricing.request, 0),
        pricing::knownPrice(pricing.image, 0),
        pricing::knownPrice(pricing.webSearch, 0),
    };
    m.otherCharges = pricing.otherCharges;
    // A negative price is the catalogue's way of saying that the price depends on the model a
    // router picks.
    m.variablePrice = m.inputPrice < 0 || m.outputPrice < 0;
    // A variable-priced model gets no tiers or time windows, and its blended price comes out as 0
    // below.
    if (m.variablePrice) {
        m.inputPrice = 0;
        m.outputPrice = 0;
    } else {
        // The tiers and windows are built against the final top-level prices, so this must follow
        // the assignments above.
        const TokenPrices base = pricing::topLevel(m);
        m.tiers = pricing::tiersOf(pricing, base);
        m.timeWindows = pricing::windowsOf(pricing, base);
    }
    m.blendedPrice = blendedPriceOf(m.inputPrice, m.outputPrice);
    m.description = raw.description.value_or(QString());
    if (raw.expirationDate) {
        // A day, or a time whose day is what counts.
        const QDate day = QDate::fromString(raw.expirationDate->left(10), Qt::ISODate);
        if (day.isValid())
            m.expirationDate = day;
    }
    // Curated facts are copied before isNew, which always comes from the caller.
    if (meta)
        addCuratedFacts(m, *meta);
    m.isNew = isNew;
    return m;
}

void addCuratedFacts(AIModel& model, const CuratedModel& meta) {
    model.tier = meta.tier;
    model.tags = meta.tags;
    model.score = meta.score;
    model.speed = meta.speed;
    model.usageRank = meta.usageRank;
    model.usageTrend7d = meta.usageTrend7d;
}

namespace {

template <typename T> QJsonValue orNull(const std::optional<T>& o) {
    return o ? QJsonValue(*o) : QJsonValue(QJsonValue::Null);
}

// Index 0 is Monday; days are numbered 1 for Monday through 7 for Sunday, so the lookups here
// subtract or add one.
const std::array<QString, 7>& weekdayNames() {
    static const std::array<QString, 7> names{
        QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
        QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
    return names;
}

QJsonObject tokenPricesToJson(const TokenPrices& p) {
    return {{QStringLiteral("inputPrice"), p.input},
            {QStringLiteral("outputPrice"), p.output},
            {QStringLiteral("cacheRead"), orNull(p.cacheRead)},
            {QStringLiteral("cacheWrite"), orNull(p.cacheWrite)},
            {QStringLiteral("cacheWrite1h"), orNull(p.cacheWrite1h)}};
}

QJsonArray tiersToJson(const QList<PriceTier>& tiers) {
    QJsonArray array;
    for (const PriceTier& t : tiers) {
        QJsonObject o = tokenPricesToJson(t.prices);
        o.insert(QStringLiteral("minPromptTokens"), t.minPromptTokens);
        array.append(o);
    }
    return array;
}

QJsonArray windowsToJson(const QList<PriceWindow>& windows) {
    QJsonArray array;
    for (const PriceWindow& w : windows) {
        QJsonObject o = tokenPricesToJson(w.prices);
        o.insert(QStringLiteral("utcStart"), pricing::hhmmText(w.utcStart));
        o.insert(QStringLiteral("utcEnd"), pricing::hhmmText(w.utcEnd));
        // Absent days stay null in the JSON, while a set of days becomes a list of names, such as
        // ["Mon", "Fri"] for days 1 and 5.
        QJsonValue days(QJsonValue::Null);
        if (w.days) {
            QJsonArray names;
            for (const int day : *w.days)
                names.append(weekdayNames().at(day - 1));
            days = names;
        }
        o.insert(QStringLiteral("days"), days);
        o.insert(QStringLiteral("minPromptTokens"), orNull(w.minPromptTokens));
        array.append(o);
    }
    return array;
}

QJsonObject extraPricesToJson(const ExtraPrices& e) {
    return {
        {QStringLiteral("cacheRead"), orNull(e.cacheRead)},
        {QStringLiteral("cacheWrite"), orNull(e.cacheWrite)},
        {QStringLiteral("cacheWrite1h"), orNull(e.cacheWrite1h)},
        {QStringLiteral("reasoning"), orNull(e.reasoning)},
        {QStringLiteral("request"), orNull(e.request)},
        {QStringLiteral("image"), orNull(e.image)},
        {QStringLiteral("webSearch"), orNull(e.webSearch)},
    };
}

// Readers of modelToVariantMap's values, which QML may hand back with other numeric types.
std::optional<double> numberIn(const QVariant& v) {
    bool ok = false;
    // A null variant leaves ok false and gives nullopt, as does any value that does not convert;
    // an int 3 from QML gives 3.0.
    const double number = v.isNull() ? 0 : v.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

TokenPrices tokenPricesFrom(const QVariantMap& map) {
    // Missing input or output prices read as 0, while missing cache prices stay absent.
    return {numberIn(map.value(QStringLiteral("inputPrice"))).value_or(0),
            numberIn(map.value(QStringLiteral("outputPrice"))).value_or(0),
            numberIn(map.value(QStringLiteral("cacheRead"))),
            numberIn(map.value(QStringLiteral("cacheWrite"))),
            numberIn(map.value(QStringLiteral("cacheWrite1h")))};
}

} // namespace

QJsonObject modelToJson(const AIModel& m) {
    const auto price = [&](double p) {
        // Variable-priced models show null prices rather than the zeros they are stored with.
        return m.variablePrice ? QJsonValue(QJsonValue::Null) : QJsonValue(p);
    };
    return QJsonObject{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("name"), m.name},
        {QStringLiteral("provider"), m.provider},
        {QStringLiteral("context"), orNull(m.context)},
        {QStringLiteral("inputPrice"), price(m.inputPrice)},
        {QStringLiteral("outputPrice"), price(m.outputPrice)},
        {QStringLiteral("blendedPrice"), price(m.blendedPrice)},
        {QStringLiteral("description"), m.description},
        {QStringLiteral("tier"), orNull(m.tier)},
        {QStringLiteral("tags"), QJsonArray::fromStringList(m.tags)},
        {QStringLiteral("score"), orNull(m.score)},
        {QStringLiteral("speed"), orNull(m.speed)},
        {QStringLiteral("created"), orNull(m.created)},
        {QStringLiteral("isNew"), m.isNew},
        {QStringLiteral("usageRank"), orNull(m.usageRank)},
        {QStringLiteral("usageTrend7d"), orNull(m.usageTrend7d)},
        {QStringLiteral("variablePrice"), m.variablePrice},
        {QStringLiteral("otherCharges"), m.otherCharges},
        {QStringLiteral("extraPrices"), extraPricesToJson(m.extraPrices)},
        {QStringLiteral("tiers"), tiersToJson(m.tiers)},
        {QStringLiteral("timeWindows"), windowsToJson(m.timeWindows)},
        {QStringLiteral("expirationDate"), m.expirationDate
                                               ? QJsonValue(m.expirationDate->toString(Qt::ISODate))
                                               : QJsonValue(QJsonValue::Null)},
    };
}

QVariantMap modelToVariantMap(const AIModel& model) {
    // Goes through the JSON form, so QML sees the same names and nulls that modelToJson writes.
    return modelToJson(model).toVariantMap();
}

// Reads back only the price details that modelToJson wrote (variablePrice, otherCharges, extras,
// tiers and windows) and replaces those of m; the model's other fields stay as they are.
void priceDetailsFromMap(const QVariantMap& map, AIModel& m) {
    m.variablePrice = map.value(QStringLiteral("variablePrice")).toBool();
    m.otherCharges = map.value(QStringLiteral("otherCharges")).toBool();
    const QVariantMap extra = map.value(QStringLiteral("extraPrices")).toMap();
    const auto extraPrice = [&](const char* key) {
        return numberIn(extra.value(QLatin1String(key)));
    };
    m.extraPrices = {extraPrice("cacheRead"), extraPrice("cacheWrite"), extraPrice("cacheWrite1h"),
                     extraPrice("reasoning"), extraPrice("request"),    extraPrice("image"),
                     extraPrice("webSearch")};
    // Tiers and windows are cleared first, so the map's lists replace the model's lists rather
    // than extend them.
    m.tiers.clear();
    for (const QVariant& entry : map.value(QStringLiteral("tiers")).toList()) {
        const QVariantMap tier = entry.toMap();
        m.tiers.append(
            {tier.value(QStringLiteral("minPromptTokens")).toLongLong(), tokenPricesFrom(tier)});
    }
    m.timeWindows.clear();
    for (const QVariant& entry : map.value(QStringLiteral("timeWindows")).toList()) {
        const QVariantMap window = entry.toMap();
        PriceWindow w{window.value(QStringLiteral("utcStart")).toString().toInt(),
                      window.value(QStringLiteral("utcEnd")).toString().toInt(), std::nullopt,
                      tokenPricesFrom(window)};
        // A null minimum leaves the window ungated, as it was in the JSON.
        if (const QVariant tokens = window.value(QStringLiteral("minPromptTokens"));
            !tokens.isNull())
            w.minPromptTokens = tokens.toLongLong();
        const QVariant days = window.value(QStringLiteral("days"));
        // A non-null days value gives a list even if it is empty. Names other than Mon to Sun are
        // dropped, and each one found is stored as 1 to 7.
        if (!days.isNull()) {
            w.days.emplace();
            for (const QVariant& day : days.toList()) {
                const auto& names = weekdayNames();
                const auto it = std::find(names.begin(), names.end(), day.toString());
                if (it != names.end())
                    w.days->append(int(it - names.begin()) + 1);
            }
        }
        m.timeWindows.append(w);
    }
}
