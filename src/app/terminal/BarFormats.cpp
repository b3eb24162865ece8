#include "app/terminal/BarFormats.h"

#include "app/terminal/GenmonFormat.h"
#include "catalogue/models/CatalogueMerge.h"
#include "text/Palette.h"
#include "text/StatusLabel.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace app {

namespace {

// Every line break and control character becomes a space: each bar reads its input line by
// line, so a newline inside a name would end the update early or start a property of its own.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return text;
}

// Pango markup's five entities, as GLib's own escaping writes them.
QString pangoEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '\'':
            escaped += QLatin1String("&#39;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Polybar reads "%{" as the start of a tag (an action tag runs a command when clicked), and it
// has no escape for a percent sign: "%%" shows both signs and still starts a tag with the second.
// An invisible WORD JOINER after every "%" keeps a catalogue string's "%{" from ever being
// read as one, also when our own closing tag follows the text.
QString polybarEscaped(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%\u2060"));
    return escaped;
}

QString shownLabel(const BarState& state) {
    return oneLine(state.freshness == Freshness::Offline ? noDataLabel : state.label);
}

// What a bar shows when it is short of room: the price alone, the star for a label without
// one, a dash without data.
QString shortText(const BarState& state) {
    if (state.freshness == Freshness::Offline)
        return QStringLiteral("—");
    return state.price.isEmpty() ? iconOnlyTitle : oneLine(state.price);
}

// The top models in columns, in a monospaced block: names padded to the longest (cut at a
// sensible width), prices right-aligned.
QString tooltipTable(const QList<BarRow>& rows) {
    constexpr qsizetype maxNameWidth = 28;
    qsizetype nameWidth = 0;
    qsizetype priceWidth = 0;
    for (const BarRow& row : rows) {
        nameWidth = std::max(nameWidth, std::min(oneLine(row.name).size(), maxNameWidth));
        priceWidth = std::max(priceWidth, oneLine(row.price).size());
    }
    QStringList lines;
    for (const BarRow& row : rows) {
        QString name = oneLine(row.name);
        if (name.size() > maxNameWidth)
            name = name.left(maxNameWidth - 1) + QStringLiteral("…");
        lines << pangoEscaped(name.leftJustified(nameWidth) + QStringLiteral("  ") +
                              oneLine(row.price).rightJustified(priceWidth) + QStringLiteral("  ") +
                              oneLine(row.prices));
    }
    return QStringLiteral("<tt>") + lines.join(QLatin1Char('\n')) + QStringLiteral("</tt>");
}

// The table, then how current the data is when it is not live, and why. Times are local: the
// line is printed once and read later, so an age ("3h ago") would soon be wrong.
QString waybarTooltip(const BarState& state) {
    QStringList parts;
    if (!state.top.isEmpty())
        parts << tooltipTable(state.top);
    if (state.freshness == Freshness::Stale)
        parts << QStringLiteral("Last updated ") +
                     state.fetchedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    else if (state.freshness == Freshness::Offline)
        parts << QStringLiteral("The model catalogue cannot be reached");
    if (!state.error.isEmpty())
        parts << pangoEscaped(oneLine(state.error));
    return parts.join(QLatin1Char('\n'));
}

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray waybarOutput(const BarState& state) {
    const QString freshness = freshnessName(state.freshness);
    // Waybar reads "text" as markup too, unless the module sets "escape": true.
    return jsonLine({
        {QStringLiteral("text"), pangoEscaped(shownLabel(state))},
        {QStringLiteral("tooltip"), waybarTooltip(state)},
        {QStringLiteral("alt"), freshness},
        {QStringLiteral("class"), freshness},
    });
}

QByteArray i3blocksOutput(const BarState& state) {
    return (shownLabel(state) + QLatin1Char('\n') + shortText(state) + QLatin1Char('\n') +
            barColour(state.freshness) + QLatin1Char('\n'))
        .toUtf8();
}

QByteArray i3blocksJsonLine(const BarState& state) {
    QJsonObject block{
        {QStringLiteral("full_text"), shownLabel(state)},
        {QStringLiteral("short_text"), shortText(state)},
    };
    const QString colour = barColour(state.freshness);
    if (!colour.isEmpty())
        block.insert(QStringLiteral("color"), colour);
    return jsonLine(block);
}

QByteArray polybarOutput(const BarState& state) {
    const QString label = polybarEscaped(shownLabel(state));
    const QString colour = barColour(state.freshness);
    if (colour.isEmpty())
        return (label + QLatin1Char('\n')).toUtf8();
    return QStringLiteral("%{F%1}%2%{F-}\n").arg(colour, label).toUtf8();
}

QByteArray statusJsonLine(const BarState& state) {
    QJsonObject status{
        {QStringLiteral("label"),
         state.freshness == Freshness::Offline ? noDataLabel : state.label},
        {QStringLiteral("fresh"), freshnessName(state.freshness)},
        {QStringLiteral("fetchedAt"),
         state.fetchedAt.isValid() ? QJsonValue(state.fetchedAt.toUTC().toString(Qt::ISODate))
                                   : QJsonValue()},
    };
    if (!state.error.isEmpty())
        status.insert(QStringLiteral("error"), state.error);
    return jsonLine(status);
}

} // namespace

QString barColour(Freshness freshness) {
    switch (freshness) {
    case Freshness::Live:
        break;
    case Freshness::Stale:
        return palette::colour(palette::Token::warn, true).name();
    case Freshness::Offline:
        return palette::colour(palette::Token::faint, true).name();
    }
    return {};
}

QByteArray barOutput(OutputFormat format, const BarState& state) {
    switch (format) {
    case OutputFormat::Waybar:
        return waybarOutput(state);
    case OutputFormat::I3blocks:
        return i3blocksOutput(state);
    case OutputFormat::Polybar:
        return polybarOutput(state);
    case OutputFormat::Genmon:
        return genmonOutput(state);
    case OutputFormat::Text:
    case OutputFormat::Json:
        break;
    }
    return {};
}

QByteArray watchLine(OutputFormat format, const BarState& state) {
    switch (format) {
    case OutputFormat::Text:
        return (shownLabel(state) + QLatin1Char('\n')).toUtf8();
    case OutputFormat::Json:
        return statusJsonLine(state);
    case OutputFormat::I3blocks:
        return i3blocksJsonLine(state);
    case OutputFormat::Waybar:
    case OutputFormat::Polybar:
    case OutputFormat::Genmon:
        break;
    }
    return barOutput(format, state);
}

QByteArray watchChangeKey(OutputFormat format, const BarState& state) {
    BarState withoutTime = state;
    withoutTime.fetchedAt = {};
    return watchLine(format, withoutTime);
}

} // namespace app
