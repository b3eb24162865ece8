import QtQuick
import Pricelark

// "🔥 #rank" for the ten most used models, with a trend arrow for moves of 3 or more.
Row {
    id: badge
    property var usageRank: null
    property var trend: null
    readonly property color tint: Tokens[ViewHelpers.usageColorToken(usageRank)]
    readonly property bool rising: trend !== null && trend !== undefined && trend >= 1

    spacing: 3

    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: "flame.fill"
        size: 9
        color: badge.tint
    }
    Text {
        objectName: "usageText"
        anchors.verticalCenter: parent.verticalCenter
        text: "#" + badge.usageRank
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.family: "monospace"
        color: badge.tint
    }
    Row {
        objectName: "trend"
        anchors.verticalCenter: parent.verticalCenter
        visible: ViewHelpers.showsTrend(badge.trend)
        spacing: 1

        Icon {
            objectName: "trendArrow"
            anchors.verticalCenter: parent.verticalCenter
            name: badge.rising ? "arrow.up.right" : "arrow.down.right"
            size: 8
            color: badge.rising ? Tokens.good : Tokens.warn
        }
        Text {
            objectName: "trendText"
            anchors.verticalCenter: parent.verticalCenter
            text: ViewHelpers.trendMagnitude(badge.trend)
            textFormat: Text.PlainText
            font.pixelSize: 9
            font.weight: Font.DemiBold
            font.family: "monospace"
            color: badge.rising ? Tokens.good : Tokens.warn
        }
    }
}
