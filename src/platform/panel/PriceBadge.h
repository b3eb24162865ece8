#pragma once

#include "platform/panel/DBusTypes.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// The price drawn in the status item's icon, for panels that draw no label beside it.
//
// The whole icon is the badge: a rounded square with a fill and an outline of its own, so it
// reads on any panel colour, and the text centred on it in glyphs drawn by code on a pixel
// grid. A font would make the icon depend on what is installed (a fallback face can be far
// wider, and few faces stay legible at 5 pixels); the grid keeps every stroke on whole pixels at
// every size. Digits are 3 × 5 cells, the smallest that stays readable; "$" reaches one cell
// above and below them. Letters are drawn as capitals.
namespace platform {

// The colours of one state of the badge (the caller takes them from the palette).
struct BadgeColours {
    QColor fill;
    QColor text;
    QColor outline;

    friend bool operator==(const BadgeColours&, const BadgeColours&) = default;
};

// A badge to show: its text and the colours of its state.
struct PriceBadge {
    QString text;
    BadgeColours colours;

    friend bool operator==(const PriceBadge&, const PriceBadge&) = default;
};

// Where the parts of a badge of `size` × `size` pixels go.
struct BadgeLayout {
    QRect badge;    // the rounded square, outline included
    QRect interior; // inside the outline
    QRect text;     // the glyphs' cells, ink from edge to edge
    QString shown;  // the text drawn: the whole text, or where it does not fit a shorter form
    int outline = 1;
    int cellWidth = 1;  // pixels per grid cell, across
    int cellHeight = 1; // and down (up to twice the width: tall, narrow glyphs fit more)
    bool fits = false;  // false when the text cannot be drawn at one pixel per cell
};

// The layout of `text` on a badge of `size` × `size` pixels: the largest glyph cells that fit
// with a margin of fill all round, at least one pixel per cell, and two from 32 pixels up (the
// image a host at 2× shows for 16). Where the whole text does not fit (four glyphs on the
// smallest icon), an abbreviation's dot goes ("var" for "var."), then the dollar sign of an
// amount of three digits or more ("150" for "$150"); only when even that does not fit may the
// text touch the outline at its sides.

// The characters the badge can draw: digits, "$", "¢", "<", "+", "?", ".", "—" and the
// letters of "free", "var." and "K" (either case).
bool badgeCanDraw(const QString& text);

BadgeLayout priceBadgeLayout(int size, const QString& text);

// The badge with `text` on a transparent square of `size` × `size` pixels. Characters it cannot
// draw are left out.
QImage priceBadgeImage(int size, const QString& text, const BadgeColours& colours);

// The sizes the status item publishes, in pixels, smallest first: the sizes hosts ask for (16,
// 22, 24, 32, 48) and their doubles for scaled screens. IconPixmap carries no scale, so a host
// at 2× picks the image of twice its size.
QList<int> badgeIconSizes();

// The badge at every size of badgeIconSizes(), as IconPixmap sends it.
SniIconPixmaps priceBadgePixmaps(const QString& text, const BadgeColours& colours);

// The badge at every size of badgeIconSizes(), for the tray icon where no status notifier
// host runs.
QIcon priceBadgeIcon(const QString& text, const BadgeColours& colours);

// How many cells of the glyph grid `text` inks: what a drawing of it at one pixel per cell
// fills.
int badgeInkCells(const QString& text);

} // namespace platform
