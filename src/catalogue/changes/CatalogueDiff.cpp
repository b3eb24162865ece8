#include "catalogue/changes/CatalogueDiff.h"

#include "catalogue/models/Pricing.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>

namespace changes {

namespace {

struct KeyInfo {
    PriceKey key;
    QLatin1String name;
    std::optional<QString> ORPrices::*member;
    // Older catalogues wrote "0" where they meant "no such price"; the app reads it so.
    bool zeroIsNone;
};

const std::array<KeyInfo, priceKeyCount>& keyTable() {
    static const std::array<KeyInfo, priceKeyCount> table{{
        {PriceKey::Input, QLatin1String("input"), &ORPrices::prompt, false},
        {PriceKey::Output, QLatin1String("output"), &ORPrices::completion, false},
        {PriceKey::CacheRead, QLatin1String("cache_read"), &ORPrices::inputCacheRead, false},
        {PriceKey::CacheWrite, QLatin1String("cache_write"), &ORPrices::inputCacheWrite, false},
        {PriceKey::CacheWrite1h, QLatin1String("cache_write_1h"), &ORPrices::inputCacheWrite1h,
         false},
        {PriceKey::Reasoning, QLatin1String("reasoning"), &ORPrices::internalReasoning, true},
        {PriceKey::Request, QLatin1String("request"), &ORPrices::request, true},
        {PriceKey::Image, QLatin1String("image"), &ORPrices::image, true},
        {PriceKey::WebSearch, QLatin1String("web_search"), &ORPrices::webSearch, true},
    }};
    return table;
}

const std::array<QLatin1String, 10>& kindNames() {
    // In the order of Kind.
    static const std::array<QLatin1String, 10> names{QLatin1String("added"),
                                                     QLatin1String("removed"),
                                                     QLatin1String("free_variant_ended"),
                                                     QLatin1String("price"),
                                                     QLatin1String("tiers"),
                                                     QLatin1String("time_windows"),
                                                     QLatin1String("became_variable"),
                                                     QLatin1String("stopped_being_variable"),
                                                     QLatin1String("context"),
                                                     QLatin1String("expiration")};
    return names;
}

const ORPricing& pricingOf(const ORModel& entry) {
    static const ORPricing unpriced;
    return entry.pricing ? *entry.pricing : unpriced;
}

// As makeModel decides it: a negative input or output price means the price depends on the
// model a router picks.
bool isVariable(const ORPricing& p) {
    return pricePerMillion(p.prompt) < 0 || pricePerMillion(p.completion) < 0;
}

// A form of a price text in which equal prices are equal texts. Text that is no number stays
// itself (marked, so that it never meets a canonical form).
std::optional<QString> comparable(const std::optional<QString>& text, bool zeroIsNone) {
    if (!text)
        return std::nullopt;
    std::optional<QString> canonical = canonicalDecimal(*text);
    if (!canonical)
        return QLatin1Char('?') + *text;
    if (zeroIsNone && *canonical == QLatin1String("0"))
        return std::nullopt;
    return canonical;
}

bool samePrice(const std::optional<QString>& a, const std::optional<QString>& b, bool zeroIsNone) {
    // Nearly every price is spelt the same at both fetches.
    return a == b || comparable(a, zeroIsNone) == comparable(b, zeroIsNone);
}

// Whether the top-level price under `member` was set by a time window (for every prompt) open
// when the catalogue was fetched, or might have been when that time is unknown.
bool setByWindow(const ORPricing& p, std::optional<QString> ORPrices::*member,
                 const QDateTime& fetchedAt) {
    for (const OROverride& entry : p.overrides) {
        if (!entry.isTimeWindow() || entry.minPromptTokens || !(entry.prices.*member))
            continue;
        if (!fetchedAt.isValid())
            return true;
        const PriceWindow window{
            *entry.utcStart, entry.utcEnd.value_or(0), entry.utcDays, {}, std::nullopt};
        if (pricing::isOpen(window, fetchedAt))
            return true;
    }
    return false;
}

// One schedule entry with its prices in comparable form.
struct EntryForm {
    std::optional<qint64> minPromptTokens;
    std::optional<int> utcStart;
    std::optional<int> utcEnd;
    std::optional<QList<int>> utcDays;
    std::array<std::optional<QString>, priceKeyCount> prices;

    friend bool operator==(const EntryForm&, const EntryForm&) = default;
};

QList<EntryForm> formsOf(const QList<OROverride>& entries) {
    QList<EntryForm> forms;
    forms.reserve(entries.size());
    for (const OROverride& e : entries) {
        EntryForm form{e.minPromptTokens, e.utcStart, e.utcEnd, e.utcDays, {}};
        for (size_t i = 0; i < keyTable().size(); ++i)
            form.prices[i] = comparable(e.prices.*keyTable()[i].member, keyTable()[i].zeroIsNone);
        forms.append(std::move(form));
    }
    return forms;
}

bool sameSchedule(const QList<OROverride>& a, const QList<OROverride>& b) {
    return a == b || formsOf(a) == formsOf(b);
}

// Tiers by threshold (entries of one threshold keep their order: the later one wins there).
QList<OROverride> tierEntries(const ORPricing& p) {
    QList<OROverride> tiers;
    for (const OROverride& e : p.overrides)
        if (e.minPromptTokens && !e.isTimeWindow())
            tiers.append(e);
    std::stable_sort(tiers.begin(), tiers.end(), [](const OROverride& a, const OROverride& b) {
        return *a.minPromptTokens < *b.minPromptTokens;
    });
    return tiers;
}

// Windows in catalogue order, which decides which of two overlapping windows applies.
QList<OROverride> windowEntries(const ORPricing& p) {
    QList<OROverride> windows;
    for (const OROverride& e : p.overrides)
        if (e.isTimeWindow())
            windows.append(e);
    return windows;
}

std::optional<QString> textOf(const std::optional<qint64>& number) {
    return number ? std::optional<QString>(QString::number(*number)) : std::nullopt;
}

std::optional<QString> scheduleValue(const QList<OROverride>& entries) {
    return entries.isEmpty() ? std::nullopt : std::optional<QString>(scheduleText(entries));
}

class Differ {
public:
    Differ(const CatalogueSnapshot& before, const CatalogueSnapshot& after)
        : m_before(before)
        , m_after(after) {}

    QList<Change> run() {
        if (m_before.entries.isEmpty() || m_after.entries.isEmpty())
            return {};
        const QHash<QString, const ORModel*> before = index(m_before.entries);
        const QHash<QString, const ORModel*> after = index(m_after.entries);
        for (const ORModel& entry : m_after.entries) {
            if (after.value(entry.id) != &entry)
                continue; // a later duplicate
            if (const ORModel* old = before.value(entry.id))
                compare(*old, entry);
            else
                add(Kind::Added, entry);
        }
        for (const ORModel& entry : m_before.entries) {
            if (before.value(entry.id) != &entry || after.contains(entry.id))
                continue;
            add(freeVariantEnded(entry.id, after) ? Kind::FreeVariantEnded : Kind::Removed, entry);
        }
        return std::move(m_changes);
    }

private:
    static QHash<QString, const ORModel*> index(const QList<ORModel>& entries) {
        QHash<QString, const ORModel*> byId;
        byId.reserve(entries.size());
        for (const ORModel& entry : entries)
            if (!byId.contains(entry.id))
                byId.insert(entry.id, &entry);
        return byId;
    }

    static bool freeVariantEnded(const QString& id, const QHash<QString, const ORModel*>& after) {
        static const QLatin1String suffix(":free");
        return id.endsWith(suffix, Qt::CaseInsensitive) &&
               after.contains(id.chopped(suffix.size()));
    }

    void add(Kind kind, const ORModel& entry, std::optional<PriceKey> key = std::nullopt,
             std::optional<QString> oldValue = std::nullopt,
             std::optional<QString> newValue = std::nullopt) {
        m_changes.append(
            {kind, entry.id, entry.name, key, std::move(oldValue), std::move(newValue)});
    }

    void compare(const ORModel& old, const ORModel& now) {
        const ORPricing& p0 = pricingOf(old);
        const ORPricing& p1 = pricingOf(now);
        // Reading the numbers is most of the work; the same texts are the same state.
        const bool sameTokenTexts = p0.prompt == p1.prompt && p0.completion == p1.completion;
        const bool variable0 = !sameTokenTexts && isVariable(p0);
        const bool variable1 = !sameTokenTexts && isVariable(p1);
        if (variable0 != variable1)
            add(variable1 ? Kind::BecameVariable : Kind::StoppedBeingVariable, now);

        for (const KeyInfo& k : keyTable()) {
            const std::optional<QString>& a = p0.*k.member;
            const std::optional<QString>& b = p1.*k.member;
            // The token prices of a variable price stand for nothing.
            if ((variable0 || variable1) && (k.key == PriceKey::Input || k.key == PriceKey::Output))
                continue;
            if (samePrice(a, b, k.zeroIsNone))
                continue;
            if (setByWindow(p0, k.member, m_before.fetchedAt) ||
                setByWindow(p1, k.member, m_after.fetchedAt))
                continue;
            add(Kind::Price, now, k.key, a, b);
        }

        if (p0.overrides != p1.overrides)
            compareSchedules(now, p0, p1);

        if (old.contextLength != now.contextLength)
            add(Kind::Context, now, std::nullopt, textOf(old.contextLength),
                textOf(now.contextLength));

        if (old.expirationDate != now.expirationDate)
            add(Kind::Expiration, now, std::nullopt, old.expirationDate, now.expirationDate);
    }

    void compareSchedules(const ORModel& now, const ORPricing& p0, const ORPricing& p1) {
        const QList<OROverride> tiers0 = tierEntries(p0);
        const QList<OROverride> tiers1 = tierEntries(p1);
        if (!sameSchedule(tiers0, tiers1))
            add(Kind::Tiers, now, std::nullopt, scheduleValue(tiers0), scheduleValue(tiers1));
        const QList<OROverride> windows0 = windowEntries(p0);
        const QList<OROverride> windows1 = windowEntries(p1);
        if (!sameSchedule(windows0, windows1))
            add(Kind::TimeWindows, now, std::nullopt, scheduleValue(windows0),
                scheduleValue(windows1));
    }

    const CatalogueSnapshot& m_before;
    const CatalogueSnapshot& m_after;
    QList<Change> m_changes;
};

QString weekdayName(int day) {
    static const std::array<QLatin1String, 7> names{
        QLatin1String("Mon"), QLatin1String("Tue"), QLatin1String("Wed"), QLatin1String("Thu"),
        QLatin1String("Fri"), QLatin1String("Sat"), QLatin1String("Sun")};
    return day >= 1 && day <= 7 ? QString(names[size_t(day - 1)]) : QString::number(day);
}

} // namespace

QString kindName(Kind kind) {
    return kindNames()[size_t(kind)];
}

std::optional<Kind> kindFromName(const QString& name) {
    const auto& names = kindNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i])
            return Kind(i);
    return std::nullopt;
}

QString priceKeyName(PriceKey key) {
    return keyTable()[size_t(key)].name;
}

std::optional<PriceKey> priceKeyFromName(const QString& name) {
    for (const KeyInfo& k : keyTable())
        if (name == k.name)
            return k.key;
    return std::nullopt;
}

bool isTokenPrice(PriceKey key) {
    return key <= PriceKey::Reasoning;
}

QList<Change> diff(const CatalogueSnapshot& before, const CatalogueSnapshot& after) {
    return Differ(before, after).run();
}

std::optional<QString> canonicalDecimal(const QString& text) {
    // The grammar of shiftedDecimal: an optional "-", digits with an optional point (at least
    // one digit), an optional exponent.
    qsizetype i = 0;
    const qsizetype size = text.size();
    const auto digitAt = [&](qsizetype at) {
        return at < size && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };
    const bool negative = size > 0 && text.at(0) == QLatin1Char('-');
    if (negative)
        ++i;
    QString digits;
    qint64 exponent = 0;
    for (; digitAt(i); ++i)
        digits.append(text.at(i));
    if (i < size && text.at(i) == QLatin1Char('.')) {
        for (++i; digitAt(i); ++i) {
            digits.append(text.at(i));
            --exponent;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (i < size && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        const bool negativeExponent = i < size && text.at(i) == QLatin1Char('-');
        if (i < size && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
            ++i;
        if (!digitAt(i))
            return std::nullopt;
        qint64 written = 0;
        // Far beyond any price either way; the cap only keeps the sum in range.
        for (; digitAt(i); ++i)
            written = std::min<qint64>(written * 10 + (text.at(i).unicode() - '0'), 1'000'000);
        exponent += negativeExponent ? -written : written;
    }
    if (i != size)
        return std::nullopt;

    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    if (first == digits.size())
        return QStringLiteral("0");
    qsizetype end = digits.size();
    while (digits.at(end - 1) == QLatin1Char('0')) {
        --end;
        ++exponent;
    }
    return (negative ? QStringLiteral("-") : QString()) + digits.mid(first, end - first) +
           QLatin1Char('e') + QString::number(exponent);
}

QString scheduleText(const QList<OROverride>& entries) {
    QStringList parts;
    for (const OROverride& e : entries) {
        QString head;
        if (e.isTimeWindow()) {
            head = pricing::hhmmText(*e.utcStart) + QLatin1Char('-') +
                   pricing::hhmmText(e.utcEnd.value_or(0)) + QStringLiteral(" UTC");
            for (const int day : e.utcDays.value_or(QList<int>()))
                head += QLatin1Char(' ') + weekdayName(day);
            if (e.minPromptTokens)
                head += QStringLiteral(" over %1").arg(*e.minPromptTokens);
        } else {
            head = QStringLiteral("over %1").arg(e.minPromptTokens.value_or(0));
        }
        QStringList prices;
        for (const KeyInfo& k : keyTable())
            if (const std::optional<QString>& price = e.prices.*k.member)
                prices.append(k.name + QLatin1Char(' ') + *price);
        parts.append(
            head + QStringLiteral(": ") +
            (prices.isEmpty() ? QStringLiteral("no prices") : prices.join(QStringLiteral(", "))));
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace changes
