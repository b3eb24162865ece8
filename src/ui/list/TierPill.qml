import QtQuick
import Pricelark

// The model's tier in capitals on a tinted box, coloured by tier ("—" without a tier).
Rectangle {
    id: pill
    property var tier: null
    readonly property color tint: Tokens[ViewHelpers.tierColorToken(tier)]

    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 2
    radius: 1
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    Text {
        id: label
        objectName: "tierText"
        anchors.centerIn: parent
        text: (pill.tier === null || pill.tier === undefined ? "—" : pill.tier).toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.weight: Font.DemiBold
        font.family: "monospace"
        font.letterSpacing: 0.4
        color: pill.tint
    }
}
