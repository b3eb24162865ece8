#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

namespace ui {

// The sparkline's points within a w × h box (y grows downwards): evenly spaced from the left
// edge to the right, the highest value on the top edge, the lowest on the bottom. Spreads
// below 0.0001 count as 0.0001. Fewer than two values give a flat line across the middle.
QList<QPointF> sparkPoints(const QSizeF& size, const QList<double>& values);

// The same points as an open path.
QPainterPath sparkPath(const QSizeF& size, const QList<double>& values);

} // namespace ui
