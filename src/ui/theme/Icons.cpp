/*
 * Maps symbol names to codepoints in a bundled icon font, with an optional rotation per glyph, and
 * serves them to QML through one shared instance. The table is built once, at the first lookup.
 * glyph turns a symbol into a one-character string for that font and rotation gives its turn,
 * while the constructor loads the font and records its family. An unknown symbol gives an empty
 * string with a warning from glyph and a rotation of 0.
 */
#include "ui/theme/Icons.h"

#include "platform/core/Logging.h"

#include <QFontDatabase>
#include <QHash>
#include <QQmlEngine>

namespace {

using Glyph = Icons::Glyph;

// Symbol name -> Material Icons codepoint (the font's own names in the comments).
const QHash<QString, Glyph>& table() {
    // Entries with a second value carry a rotation that rotation() returns, 90 for the two
    // split-square symbols.
    static const QHash<QString, Glyph> glyphs = {
        {QStringLiteral("magnifyingglass"), {0xe8b6}},           // search
        {QStringLiteral("arrow.clockwise"), {0xe5d5}},           // refresh
        {QStringLiteral("star"), {0xe83a}},                      // star_border
        {QStringLiteral("star.fill"), {0xe838}},                 // star
        {QStringLiteral("bell"), {0xe7f5}},                      // notifications_none
        {QStringLiteral("bell.fill"), {0xe7f4}},                 // notifications
        {QStringLiteral("bookmark"), {0xe867}},                  // bookmark_border
        {QStringLiteral("bookmark.fill"), {0xe866}},             // bookmark
        {QStringLiteral("square.split.2x1"), {0xf06d, 90}},      // splitscreen
        {QStringLiteral("square.split.2x1.fill"), {0xe8e9, 90}}, // view_agenda
        {QStringLiteral("chevron.down"), {0xe5cf}},              // expand_more
        {QStringLiteral("chevron.up"), {0xe5ce}},                // expand_less
        {QStringLiteral("chevron.left"), {0xe5cb}},              // chevron_left
        {QStringLiteral("chevron.right"), {0xe5cc}},             // chevron_right
        {QStringLiteral("xmark.circle.fill"), {0xe5c9}},         // cancel
        {QStringLiteral("xmark"), {0xe5cd}},                     // close
        {QStringLiteral("checkmark"), {0xe5ca}},                 // check
        {QStringLiteral("flame.fill"), {0xef55}},                // local_fire_department
        {QStringLiteral("arrow.up.right"), {0xf1e1}},            // north_east
        {QStringLiteral("arrow.down.right"), {0xf1e4}},          // south_east
        {QStringLiteral("doc.on.doc"), {0xe14d}},                // content_copy
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), {0xe86f}}, // code
        {QStringLiteral("arrow.up.right.square"), {0xe89e}},                   // open_in_new
        {QStringLiteral("function"), {0xe24a}},                                // functions
        {QStringLiteral("key"), {0xe0da}},                                     // vpn_key
        {QStringLiteral("clock.arrow.circlepath"), {0xe889}},                  // history
        {QStringLiteral("hourglass"), {0xe88b}},                               // hourglass_empty
        {QStringLiteral("slider.horizontal.3"), {0xe429}},                     // tune
    };
    return glyphs;
}

} // namespace

QString Icons::fontResource() {
    return QStringLiteral(":/qt/qml/Pricelark/fonts/MaterialIcons-Regular.ttf");
}

std::optional<Icons::Glyph> Icons::lookup(const QString& symbol) {
    const auto it = table().constFind(symbol);
    if (it == table().constEnd())
        return std::nullopt;
    // The glyph is copied out, so callers hold no reference into the static table.
    return *it;
}

QStringList Icons::symbols() {
    // QHash keys come in no fixed order, and sorting makes the list stable across runs.
    QStringList names = table().keys();
    names.sort();
    return names;
}

Icons::Icons(QObject* parent)
    : QObject(parent) {
    // This runs once, since shared() is a function-local static. A failed load returns -1 and an
    // empty family list, so the warning branch is taken.
    const int id = QFontDatabase::addApplicationFont(fontResource());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        qCWarning(lcUi) << "Could not load the icon font" << fontResource();
    else
        m_family = families.first();
}

Icons& Icons::shared() {
    static Icons icons;
    return icons;
}

Icons* Icons::create(QQmlEngine*, QJSEngine*) {
    // C++ ownership keeps the QML engine from deleting the static instance.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

QString Icons::glyph(const QString& symbol) const {
    const auto found = lookup(symbol);
    if (!found) {
        qCWarning(lcUi) << "No icon for the symbol" << symbol;
        return {};
    }
    // Every codepoint in the table is below 0x10000, so one QChar holds it: "star" gives the
    // single character U+E83A.
    return QString(QChar(found->codepoint));
}

int Icons::rotation(const QString& symbol) const {
    const auto found = lookup(symbol);
    // Unlike glyph, an unknown symbol here is silent and is simply left unrotated.
    return found ? found->rotation : 0;
}
