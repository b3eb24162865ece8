import QtQuick
import Pricelark

// A 22 × 22 outlined square holding one icon: the header's search and refresh controls.
Rectangle {
    id: button
    property alias icon: glyph.name
    property alias iconColor: glyph.color
    // Turns the icon (not the frame), in degrees.
    property alias iconRotation: turner.rotation
    readonly property alias iconItem: turner
    signal clicked()

    implicitWidth: 22
    implicitHeight: 22
    radius: 2
    color: "transparent"
    border.width: 1

    Item {
        id: turner
        anchors.fill: parent

        Icon {
            id: glyph
            anchors.centerIn: parent
            size: 10
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
