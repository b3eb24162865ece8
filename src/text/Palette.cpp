/*
 * Gives each theme token its colour for a dark or a light theme, from one table of dark and light
 * pairs indexed by the token's value, so the rows must stay in Token's order, one for each of its
 * eleven members. accentFill repeats the dark accent, and onAccent the light text colour.
 */
#include "text/Palette.h"

#include <array>

namespace palette {

namespace {

// Components run from 0 to 1, as QColor::fromRgbF takes them.
QColor rgba(double r, double g, double b, double a) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

QColor colour(Token token, bool dark) {
    struct Pair {
        QColor dark;
        QColor light;
    };
    // In the order of Token.
    static const std::array<Pair, 11> pairs{{
        {rgba(0.086, 0.2, 0.255, 1.0), rgba(0.957, 0.953, 0.933, 1.0)},   // bg0
        {rgba(0.784, 0.863, 1.0, 0.14), rgba(0.055, 0.055, 0.047, 0.14)}, // line
        {rgba(0.784, 0.863, 1.0, 0.24), rgba(0.055, 0.055, 0.047, 0.26)}, // lineHi
        {rgba(0.918, 0.933, 0.961, 1.0), rgba(0.055, 0.055, 0.047, 1.0)}, // text
        {rgba(0.604, 0.651, 0.741, 1.0), rgba(0.455, 0.455, 0.424, 1.0)}, // dim
        {rgba(0.42, 0.467, 0.569, 1.0), rgba(0.604, 0.604, 0.573, 1.0)},  // faint
        {rgba(0.831, 0.976, 0.235, 1.0), rgba(0.435, 0.549, 0.0, 1.0)},   // accent
        {rgba(0.235, 0.976, 0.478, 1.0), rgba(0.047, 0.561, 0.247, 1.0)}, // good
        {rgba(1.0, 0.69, 0.18, 1.0), rgba(0.604, 0.416, 0.0, 1.0)},       // warn
        {rgba(0.0, 0.0, 0.0, 0.35), rgba(0.914, 0.91, 0.882, 1.0)},       // panel
        {rgba(0.784, 0.863, 1.0, 0.06), rgba(0.914, 0.91, 0.886, 1.0)},   // chipBg
    }};
    // The token's enum value is its row.
    const Pair& p = pairs[std::size_t(token)];
    return dark ? p.dark : p.light;
}

QColor accentFill() {
    return rgba(0.831, 0.976, 0.235, 1.0);
}

QColor onAccent() {
    return rgba(0.055, 0.055, 0.047, 1.0);
}

} // namespace palette
