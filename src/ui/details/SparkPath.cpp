/*
 * Maps a series of values onto a box for a sparkline, scaled to the series' own minimum and
 * maximum. sparkPath strings those same points into one open path.
 */
#include "ui/details/SparkPath.h"

#include <algorithm>

namespace ui {

QList<QPointF> sparkPoints(const QSizeF& size, const QList<double>& values) {
    const double w = size.width();
    const double h = size.height();
    const qsizetype n = values.size();
    if (n < 2)
        return {QPointF(0, h / 2), QPointF(w, h / 2)};
    const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
    // The floor keeps the division finite when all values are equal; each point then has y = h and
    // sits on the bottom edge.
    const double range = std::max(*hi - *lo, 0.0001);
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // With three values and w = 100, x runs 0, 50, 100.
        const double x = double(i) / double(n - 1) * w;
        const double y = (1 - (values.at(i) - *lo) / range) * h;
        points.append(QPointF(x, y));
    }
    return points;
}

QPainterPath sparkPath(const QSizeF& size, const QList<double>& values) {
    const QList<QPointF> points = sparkPoints(size, values);
    // first() always has a point, because sparkPoints returns at least two.
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    return path;
}

} // namespace ui
