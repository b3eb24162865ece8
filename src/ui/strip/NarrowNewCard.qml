import QtQuick
import QtQuick.Layouts
import Pricelark

// One recently added model in the strip: short name, price and age, with a NEW badge for
// models the catalogue store marked new. A tap asks for the model's web page.
Rectangle {
    id: card
    // A model map of the catalogue store (the AIModel fields by name).
    property var model: ({})
    signal clicked()

    readonly property bool isNew: model.isNew === true

    implicitHeight: content.implicitHeight + 16
    implicitWidth: content.implicitWidth + 18
    radius: 2
    color: Qt.rgba(Tokens.accentFill.r, Tokens.accentFill.g, Tokens.accentFill.b, 0.1)
    border.width: 1
    border.color: Tokens.lineHi

    ColumnLayout {
        id: content
        x: 9
        y: 8
        width: card.width - 18
        spacing: 3

        Text {
            objectName: "cardName"
            Layout.fillWidth: true
            Layout.rightMargin: card.isNew ? 30 : 0
            text: StripSupport.shortName(card.model.name || "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Tokens.text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "cardPrice"
                text: ViewHelpers.headlinePrice(card.model)
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.family: "monospace"
                color: Tokens.text
            }
            Text {
                objectName: "cardAge"
                Layout.fillWidth: true
                text: "· " + StripSupport.ago(card.model.created)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 9
                color: Tokens.faint
            }
        }
    }

    Rectangle {
        objectName: "newBadge"
        visible: card.isNew
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.rightMargin: 4
        implicitWidth: badgeText.implicitWidth + 8
        implicitHeight: badgeText.implicitHeight + 2
        radius: 1
        color: Tokens.accentFill

        Text {
            id: badgeText
            anchors.centerIn: parent
            text: "NEW"
            textFormat: Text.PlainText
            font.pixelSize: 8
            font.weight: Font.Bold
            font.letterSpacing: 0.4
            color: Tokens.onAccent
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
