import QtQuick
import QtQuick.Controls.Basic
import Pricelark

// An icon and a text in the footer; a button when `clickable`, with an optional hover help.
Item {
    id: label
    property string icon
    property string text
    property color color: Tokens.dim
    property bool bold: false
    property bool clickable: false
    property string toolTip
    signal clicked()

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    Row {
        id: content
        spacing: 4

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: label.icon !== ""
            name: label.icon
            size: 10.5
            color: label.color
        }
        Text {
            objectName: "labelText"
            anchors.verticalCenter: parent.verticalCenter
            text: label.text
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.weight: label.bold ? Font.DemiBold : Font.Normal
            color: label.color
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: label.toolTip !== ""
        enabled: label.clickable || label.toolTip !== ""
        cursorShape: label.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (label.clickable) label.clicked()
        ToolTip.visible: label.toolTip !== "" && containsMouse
        ToolTip.delay: 600
        ToolTip.text: label.toolTip
    }
}
