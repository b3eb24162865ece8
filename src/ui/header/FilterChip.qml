import QtQuick
import Pricelark

// One filter chip: filled with the accent when selected, outlined otherwise.
Rectangle {
    id: chip
    property string label
    property bool selected: false
    signal clicked()

    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 8
    radius: 2
    color: selected ? Tokens.accentFill : "transparent"
    border.width: selected ? 0 : 1
    border.color: Tokens.line

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: chip.selected ? Font.DemiBold : Font.Medium
        color: chip.selected ? Tokens.onAccent : Tokens.dim
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
