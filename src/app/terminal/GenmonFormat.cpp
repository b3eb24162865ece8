#include "app/terminal/GenmonFormat.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace app {

QByteArray genmonOutput(const BarState& state) {
    // genmon reads Pango markup where waybar does: the text and the tool tip are waybar's, so
    // both bars escape the catalogue's strings by one rule and list the same models.
    const QJsonObject waybar =
        QJsonDocument::fromJson(barOutput(OutputFormat::Waybar, state)).object();
    QString text = waybar.value(QLatin1String("text")).toString();
    // genmon has no classes for a style sheet to colour: the colour goes into the markup.
    const QString colour = barColour(state.freshness);
    if (!colour.isEmpty())
        text = QStringLiteral("<span foreground='%1'>%2</span>").arg(colour, text);
    return (QStringLiteral("<txt>") + text + QStringLiteral("</txt><tool>") +
            waybar.value(QLatin1String("tooltip")).toString() +
            QStringLiteral("</tool><txtclick>") + genmonClickCommand +
            QStringLiteral("</txtclick>\n"))
        .toUtf8();
}

} // namespace app
