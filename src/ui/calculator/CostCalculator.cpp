#include "ui/calculator/CostCalculator.h"

#include "catalogue/models/Pricing.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace calc {

std::optional<Row> costRow(const AIModel& m, const Workload& w) {
    if (m.isFree() || !(w.callsPerMonth > 0))
        return std::nullopt;
    Row row;
    row.id = m.id;
    row.name = shortName(m.name);
    row.tier = m.tier.value_or(QStringLiteral("—"));
    row.context = m.context;
    if (m.context && double(*m.context) < w.inputTokens + w.outputTokens) {
        row.fit = Fit::exceedsContext;
        return row;
    }
    if (m.variablePrice) {
        row.fit = Fit::varies;
        return row;
    }
    // The whole request is priced at the tier its prompt selects.
    const TokenPrices prices = pricing::forRequest(m, qint64(std::ceil(w.inputTokens)), w.when);
    const double cachedShare = std::clamp(w.cachedPercent, 0.0, maximumPercent);
    const double cached = w.inputTokens * cachedShare / 100.0;
    row.noCachePrice = cached > 0 && !prices.cacheRead;
    const double cachedPrice = prices.cacheRead.value_or(prices.input);
    const bool writes = w.cacheLifetime != catalogue::CacheLifetime::none;
    const double written =
        writes ? w.inputTokens * std::clamp(w.writtenPercent, 0.0, maximumPercent - cachedShare) /
                     100.0
               : 0.0;
    const std::optional<double> writePrice = w.cacheLifetime == catalogue::CacheLifetime::oneHour
                                                 ? prices.cacheWrite1h
                                                 : prices.cacheWrite;
    row.noCacheWritePrice = written > 0 && !writePrice;
    const double writtenPrice = writePrice.value_or(prices.input);
    row.perCall = ((w.inputTokens - cached - written) * prices.input + cached * cachedPrice +
                   written * writtenPrice + w.outputTokens * prices.output) /
                      1'000'000.0 +
                  m.extraPrices.request.value_or(0);
    row.monthlyCost = row.perCall * w.callsPerMonth;
    return row;
}

QList<Row> costRows(const QList<AIModel>& models, const Workload& workload) {
    QList<Row> priced;
    QList<Row> exceeding;
    QList<Row> varying;
    for (const AIModel& m : models) {
        const std::optional<Row> row = costRow(m, workload);
        if (!row)
            continue;
        switch (row->fit) {
        case Fit::priced:
            if (row->monthlyCost > 0)
                priced.append(*row);
            break;
        case Fit::exceedsContext:
            exceeding.append(*row);
            break;
        case Fit::varies:
            varying.append(*row);
            break;
        }
    }
    std::stable_sort(priced.begin(), priced.end(),
                     [](const Row& a, const Row& b) { return a.monthlyCost < b.monthlyCost; });
    return priced + exceeding + varying;
}

QString money(double value) {
    if (value < 0.01)
        return QStringLiteral("$") + platform::fixed(value, 4);
    if (value < 1)
        return QStringLiteral("$") + platform::fixed(value, 3);
    if (value < 1000)
        return QStringLiteral("$") + platform::fixed(value, 2);
    return QStringLiteral("$") + platform::fixed(value, 0);
}

double stepFor(double value) {
    if (value < 100)
        return 10;
    if (value < 1'000)
        return 50;
    if (value < 10'000)
        return 100;
    if (value < 100'000)
        return 1'000;
    return 10'000;
}

double stepped(double value, int direction, double maximum) {
    const double next = value + (direction >= 0 ? 1 : -1) * stepFor(value);
    return std::clamp(next, minimumValue, maximum);
}

QString formatNumber(double value, const QLocale& locale) {
    QString text = locale.toString(value, 'f', 3);
    const QString point = locale.decimalPoint();
    const qsizetype dot = text.lastIndexOf(point);
    if (dot < 0)
        return text;
    // Drop the zeros a whole or short fraction does not need ("5,000.000" -> "5,000").
    qsizetype end = text.size();
    while (end > dot + point.size() && text.at(end - 1) == locale.zeroDigit().at(0))
        --end;
    if (end == dot + point.size())
        end = dot;
    text.truncate(end);
    return text;
}

std::optional<double> parseNumber(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value == 0 ? 0.0 : value; // "-0" is plain zero
}

} // namespace calc
