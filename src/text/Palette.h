#pragma once

#include <QColor>

// The colours everything Pricelark draws or writes comes from. Most carry a dark and a light
// variant; the views resolve them by theme (ui/theme/Tokens.h), and the terminal modes colour
// a status bar's label with the dark ones (bars are usually dark).
namespace palette {

enum class Token { bg0, line, lineHi, text, dim, faint, accent, good, warn, panel, chipBg };

QColor colour(Token token, bool dark);

// The fixed colours: the accent's fill, and what is drawn on it.
QColor accentFill();
QColor onAccent();

} // namespace palette
