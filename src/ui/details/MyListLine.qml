import QtQuick
import QtQuick.Layouts
import Pricelark

// The details' line about the user's own list: a catalogue model can be added to it (it then
// takes part in everything a curated model does), a model of the list removed.
RowLayout {
    id: line
    // "add" or "remove".
    property string action
    signal requested()

    readonly property bool listed: action === "remove"

    spacing: 6

    Icon {
        Layout.preferredWidth: 14
        name: line.listed ? "bookmark.fill" : "bookmark"
        size: 11
        color: line.listed ? Tokens.accent : Tokens.faint
    }
    Text {
        objectName: "myListText"
        text: line.listed ? "In My List" : "Not in My List"
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: line.listed ? Tokens.text : Tokens.dim
    }
    Item { Layout.fillWidth: true }
    LinkButton {
        objectName: "myListButton"
        text: line.listed ? "Remove from My List" : "Add to My List"
        onClicked: line.requested()
    }
}
