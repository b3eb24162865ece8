#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>

// The app's panel icon: a four-pointed star drawn by code, so that it never depends on a font
// or an installed icon theme. The status notifier item sends its images; the tray fallback
// shows the same icon.
namespace platform {

// The star's fill, the palette's fixed accent fill (lime), and the thin dark rim that keeps
// it visible on light panels (the palette's onAccent).
QColor starFillColour();
QColor starRimColour();

// A four-pointed star with concave sides filling `box` (points touch the box's edges).
QPainterPath fourPointedStar(const QRectF& box);

// The star on a transparent square of `size` × `size` pixels.
QImage starImage(int size);

// The sizes panels ask for, smallest first.
QList<int> starIconSizes();

// The star at every size of starIconSizes().
QIcon starIcon();

} // namespace platform
