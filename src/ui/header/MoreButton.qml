import QtQuick
import Pricelark

// The chip that opens the More popover. It reads "More", or names the filter chosen from the
// popover, and is tinted while such a filter is active; its chevron turns up while open.
Rectangle {
    id: button
    property string label: "More"
    property bool active: false
    property bool open: false
    readonly property color tint: active ? Tokens.accent : Tokens.dim
    signal clicked()

    implicitWidth: content.implicitWidth + 18
    implicitHeight: content.implicitHeight + 8
    radius: 2
    color: active ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.14) : Tokens.chipBg
    border.width: 1
    border.color: active ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.35) : Tokens.line

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 3

        Text {
            objectName: "moreLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: button.active ? Font.DemiBold : Font.Medium
            color: button.tint
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: chevron.implicitWidth
            height: chevron.implicitHeight
            objectName: "moreChevron"
            rotation: button.open ? 180 : 0
            Behavior on rotation {
                NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
            }
            Icon {
                id: chevron
                anchors.centerIn: parent
                name: "chevron.down"
                size: 7
                color: button.tint
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
