import QtQuick
import Pricelark

// A text button drawn like a link.
Text {
    id: link
    signal clicked()

    textFormat: Text.PlainText
    font.pixelSize: 10
    font.underline: area.containsMouse
    color: Tokens.accent

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -3
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
