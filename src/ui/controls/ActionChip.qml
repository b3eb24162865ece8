import QtQuick
import QtQuick.Layouts
import Pricelark

// One of the expanded row's action buttons: symbol and title on a small outlined box.
// `confirmed` turns it into the green "done" form.
Rectangle {
    id: chip
    property string icon
    property string title
    property bool confirmed: false
    readonly property color tint: confirmed ? Tokens.good : Tokens.text
    signal clicked()

    implicitHeight: Math.max(26, content.implicitHeight + 8)
    implicitWidth: content.implicitWidth + 16
    radius: 2
    color: confirmed ? Qt.rgba(Tokens.good.r, Tokens.good.g, Tokens.good.b, 0.1) : Tokens.chipBg
    border.width: 1
    border.color: confirmed ? Qt.rgba(Tokens.good.r, Tokens.good.g, Tokens.good.b, 0.3) : Tokens.line

    RowLayout {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 8)
        spacing: 5

        Icon {
            visible: chip.icon !== ""
            name: chip.icon
            size: 11
            color: chip.tint
        }
        Text {
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth) // layouts round down; a fraction short would elide
            text: chip.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 11
            font.weight: Font.Medium
            color: chip.tint
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
