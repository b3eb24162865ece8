import QtQuick
import QtQuick.Window
import QtQml.Models
import QtQuick.Controls.Basic
import Pricelark

// The "Copy code" pull-down: one entry per example language; choosing one puts that example
// for the model on the clipboard.
Menu {
    id: menu
    property string modelId

    width: 150
    padding: 4
    // A press outside only closes the menu: being modal, it keeps that press from what lies
    // beneath. Nothing is dimmed.
    modal: true
    dim: false

    // A press outside closes it, but a click on another application is no press this window
    // sees: it closes as its window loses the focus or goes, or the application loses it.
    readonly property bool focusHere: parent !== null && parent.Window.active
                                      && parent.Window.visibility !== Window.Hidden
                                      && Qt.application.state === Qt.ApplicationActive
    onFocusHereChanged: if (!focusHere) close()

    background: Rectangle {
        implicitWidth: 150
        radius: 4
        color: Tokens.bg0
        border.width: 1
        border.color: Tokens.lineHi
    }

    Instantiator {
        model: ViewHelpers.snippetLanguages
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
        delegate: MenuItem {
            id: item
            required property string modelData
            text: modelData
            implicitHeight: 24
            onTriggered: Desktop.copyText(ViewHelpers.snippet(menu.modelId, modelData))
            contentItem: Text {
                leftPadding: 6
                text: item.text
                textFormat: Text.PlainText
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 11
                color: item.highlighted ? Tokens.onAccent : Tokens.text
            }
            background: Rectangle {
                radius: 2
                color: item.highlighted ? Tokens.accentFill : "transparent"
            }
        }
    }
}
