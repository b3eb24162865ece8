#include "ui/CostCalculator.h"

#include "platform/Format.h"

#include <algorithm>
#include <cmath>

namespace calc {

QList<Row> costRows(const QList<AIModel>& models, const Workload& workload) {
    QList<Row> rows;
    for (const AIModel& m : models) {
        const double perCall =
            (m.inputPrice * workload.inputTokens + m.outputPrice * workload.outputTokens) /
            1'000'000.0;
        const double monthly = perCall * workload.callsPerMonth;
        if (!(monthly > 0))
            continue;
        rows.append(
            {m.id, shortName(m.name), m.tier.value_or(QStringLiteral("—")), monthly, perCall});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.monthlyCost < b.monthlyCost; });
    return rows;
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

double stepped(double value, int direction) {
    const double next = value + (direction >= 0 ? 1 : -1) * stepFor(value);
    return std::clamp(next, minimumValue, maximumValue);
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
