#include "platform/panel/PriceBadge.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <optional>

namespace platform {

namespace {

// Seven rows of cells: digits and capitals in rows 1 to 5, "$" one row beyond them.
constexpr int gridRows = 7;

struct Glyph {
    char16_t character;
    int width;
    std::array<const char*, gridRows> rows; // '#' inks a cell
};

// clang-format off
const std::array glyphs{
    Glyph{u'0', 3, {"...", "###", "#.#", "#.#", "#.#", "###", "..."}},
    Glyph{u'1', 1, {".",   "#",   "#",   "#",   "#",   "#",   "."}},
    Glyph{u'2', 3, {"...", "###", "..#", "###", "#..", "###", "..."}},
    Glyph{u'3', 3, {"...", "###", "..#", ".##", "..#", "###", "..."}},
    Glyph{u'4', 3, {"...", "#.#", "#.#", "###", "..#", "..#", "..."}},
    Glyph{u'5', 3, {"...", "###", "#..", "###", "..#", "###", "..."}},
    Glyph{u'6', 3, {"...", "###", "#..", "###", "#.#", "###", "..."}},
    Glyph{u'7', 3, {"...", "###", "..#", "..#", "..#", "..#", "..."}},
    Glyph{u'8', 3, {"...", "###", "#.#", "###", "#.#", "###", "..."}},
    Glyph{u'9', 3, {"...", "###", "#.#", "###", "..#", "###", "..."}},
    Glyph{u'$', 3, {".#.", "###", "#..", "###", "..#", "###", ".#."}},
    Glyph{u'¢', 3, {"...", ".#.", "###", "#..", "###", ".#.", "..."}},
    Glyph{u'<', 3, {"...", "..#", ".#.", "#..", ".#.", "..#", "..."}},
    Glyph{u'+', 3, {"...", "...", ".#.", "###", ".#.", "...", "..."}},
    Glyph{u'?', 3, {"...", "###", "..#", ".##", "...", ".#.", "..."}},
    Glyph{u'.', 1, {".",   ".",   ".",   ".",   ".",   "#",   "."}},
    Glyph{u'—', 5, {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    Glyph{u'F', 2, {"..",  "##",  "#.",  "##",  "#.",  "#.",  ".."}},
    Glyph{u'R', 3, {"...", "##.", "#.#", "##.", "#.#", "#.#", "..."}},
    Glyph{u'E', 2, {"..",  "##",  "#.",  "##",  "#.",  "##",  ".."}},
    Glyph{u'V', 3, {"...", "#.#", "#.#", "#.#", "#.#", ".#.", "..."}},
    Glyph{u'A', 3, {"...", ".#.", "#.#", "###", "#.#", "#.#", "..."}},
    Glyph{u'K', 3, {"...", "#.#", "#.#", "##.", "#.#", "#.#", "..."}},
};
// clang-format on

const Glyph* glyphFor(QChar c) {
    const char16_t wanted = c.toUpper().unicode();
    for (const Glyph& g : glyphs) {
        if (g.character == wanted)
            return &g;
    }
    return nullptr;
}

QList<const Glyph*> glyphsOf(const QString& text) {
    QList<const Glyph*> out;
    for (const QChar c : text) {
        if (const Glyph* g = glyphFor(c))
            out.append(g);
    }
    return out;
}

// The text's extent in cells: its width with one empty column between glyphs, and the rows
// from the first to the last that any glyph inks.
struct Extent {
    int width = 0;
    int top = gridRows;
    int bottom = -1;
    int rows() const { return bottom < top ? 0 : bottom - top + 1; }
};

Extent extentOf(const QList<const Glyph*>& text) {
    Extent e;
    for (const Glyph* g : text) {
        e.width += (e.width ? 1 : 0) + g->width;
        for (int r = 0; r < gridRows; ++r) {
            if (QByteArrayView(g->rows[std::size_t(r)]).contains('#')) {
                e.top = std::min(e.top, r);
                e.bottom = std::max(e.bottom, r);
            }
        }
    }
    return e;
}

} // namespace

bool badgeCanDraw(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return glyphFor(c); });
}

int badgeInkCells(const QString& text) {
    int cells = 0;
    for (const Glyph* g : glyphsOf(text)) {
        for (const char* row : g->rows)
            cells += int(QByteArrayView(row).count('#'));
    }
    return cells;
}

namespace {

// The cells of `e` at the largest size that fits `width` × `height`, glyphs at most twice as
// tall as drawn; none when they do not fit at `minimum` pixels per cell.
std::optional<QSize> largestCells(const Extent& e, int width, int height, int minimum) {
    std::optional<QSize> best;
    for (int cw = minimum; cw * e.width <= width; ++cw) {
        // Only glyphs of full height grow taller; a dash stays a line.
        const int ch = std::min(e.rows() >= 5 ? 2 * cw : cw, height / e.rows());
        if (ch >= cw && (!best || cw * ch > best->width() * best->height()))
            best = QSize(cw, ch);
    }
    return best;
}

// What may go where the whole text does not fit: the dot of an abbreviation ("var."), then the
// dollar sign of an amount of three digits or more ("$150").
QStringList shorterForms(const QString& text) {
    QStringList forms{text};
    if (text.size() > 2 && text.endsWith(QLatin1Char('.')))
        forms.append(text.chopped(1));
    if (text.size() > 3 && text.startsWith(QLatin1Char('$')))
        forms.append(text.mid(1));
    return forms;
}

} // namespace

BadgeLayout priceBadgeLayout(int size, const QString& text) {
    BadgeLayout layout;
    layout.badge = QRect(0, 0, size, size);
    layout.outline = std::max(1, size / 24);
    const int o = layout.outline;
    layout.interior = layout.badge.adjusted(o, o, -o, -o);
    layout.shown = text;
    // The largest cells that leave a margin of fill around the text, for the whole text or,
    // failing that, a shorter form of it; as a last resort the text may touch the outline at
    // its sides.
    const int margin = std::max(1, size / 16);
    // IconPixmap carries no scale: an image of 32 pixels or more may be what a host at 2×
    // shows for 16 or more, where one pixel per cell would make glyphs half as big as at 1×.
    const int minimum = size >= 32 ? 2 : 1;
    const int width = layout.interior.width();
    const int height = layout.interior.height() - 2 * margin;
    std::optional<QSize> cells;
    Extent e;
    for (const int m : {margin, 0}) {
        for (const QString& form : shorterForms(text)) {
            e = extentOf(glyphsOf(form));
            if (e.width == 0 || e.rows() == 0) {
                layout.text = QRect(layout.interior.center(), QSize(0, 0));
                layout.fits = true;
                return layout;
            }
            cells = largestCells(e, width - 2 * m, height, m > 0 ? minimum : 1);
            if (cells) {
                layout.shown = form;
                break;
            }
        }
        if (cells)
            break;
    }
    layout.fits = cells.has_value();
    if (!cells) {
        e = extentOf(glyphsOf(text));
        cells = QSize(1, 1);
    }
    layout.cellWidth = cells->width();
    layout.cellHeight = cells->height();
    const QSize textSize(e.width * layout.cellWidth, e.rows() * layout.cellHeight);
    const QRect& in = layout.interior;
    layout.text = QRect(QPoint(in.left() + (in.width() - textSize.width()) / 2,
                               in.top() + (in.height() - textSize.height()) / 2),
                        textSize);
    return layout;
}

QImage priceBadgeImage(int size, const QString& text, const BadgeColours& colours) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const BadgeLayout layout = priceBadgeLayout(size, text);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The outline as a ring of its own width: a stroked pen would straddle the edge and blur
    // it at one pixel.
    const qreal radius = size * 0.2;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(layout.badge), radius, radius);
    QPainterPath inner;
    const qreal innerRadius = std::max<qreal>(0, radius - layout.outline);
    inner.addRoundedRect(QRectF(layout.interior), innerRadius, innerRadius);
    painter.fillPath(outer.subtracted(inner), colours.outline);
    painter.fillPath(inner, colours.fill);

    // The glyphs on whole pixels, without smoothing: each cell a sharp block.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QList<const Glyph*> text_ = glyphsOf(layout.shown);
    const Extent e = extentOf(text_);
    int column = 0;
    for (const Glyph* g : text_) {
        for (int r = e.top; r <= e.bottom; ++r) {
            const char* row = g->rows[std::size_t(r)];
            for (int c = 0; c < g->width; ++c) {
                if (row[c] != '#')
                    continue;
                painter.fillRect(QRect(layout.text.left() + (column + c) * layout.cellWidth,
                                       layout.text.top() + (r - e.top) * layout.cellHeight,
                                       layout.cellWidth, layout.cellHeight),
                                 colours.text);
            }
        }
        column += g->width + 1;
    }
    painter.end();
    return image;
}

QList<int> badgeIconSizes() {
    QList<int> sizes;
    for (const int size : {16, 22, 24, 32, 48}) {
        for (const int scale : {1, 2}) {
            if (!sizes.contains(size * scale))
                sizes.append(size * scale);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

SniIconPixmaps priceBadgePixmaps(const QString& text, const BadgeColours& colours) {
    SniIconPixmaps pixmaps;
    for (const int size : badgeIconSizes())
        pixmaps.append(toSniIconPixmap(priceBadgeImage(size, text, colours)));
    return pixmaps;
}

QIcon priceBadgeIcon(const QString& text, const BadgeColours& colours) {
    QIcon icon;
    for (const int size : badgeIconSizes())
        icon.addPixmap(QPixmap::fromImage(priceBadgeImage(size, text, colours)));
    return icon;
}

} // namespace platform
