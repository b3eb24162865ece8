import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark

// The More popover: the filters that have no chip, under the titles "Tier" and "Best for",
// then the way to the Changes sheet.
Popup {
    id: popover
    // The current filter's raw value.
    property string current
    // A filter was picked (its raw value).
    signal chosen(string raw)
    // "Changes" was picked.
    signal changesRequested()

    width: 200
    padding: 6
    // A press outside, on the More button too, only closes the popover: being modal, it keeps
    // that press from the row, chip or button beneath. Nothing is dimmed.
    modal: true
    dim: false
    // It takes the keyboard while open, so that Escape closes it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // A press outside closes it, but a click on another application is no press this window
    // sees: it closes as its window loses the focus or goes, or the application loses it.
    readonly property bool focusHere: parent !== null && parent.Window.active
                                      && parent.Window.visibility !== Window.Hidden
                                      && Qt.application.state === Qt.ApplicationActive
    onFocusHereChanged: if (!focusHere) close()

    background: Rectangle {
        radius: 6
        color: Tokens.bg0
        border.width: 1
        border.color: Tokens.lineHi
    }

    contentItem: ColumnLayout {
        spacing: 1

        SectionTitle { title: "Tier" }
        Repeater {
            model: ViewHelpers.tierFilters
            delegate: item
        }
        Divider {
            Layout.fillWidth: true
            Layout.margins: 4
        }
        SectionTitle { title: "Best for" }
        Repeater {
            model: ViewHelpers.bestForFilters
            delegate: item
        }
        Divider {
            Layout.fillWidth: true
            Layout.margins: 4
        }
        Item {
            objectName: "moreItem_changes"
            Layout.fillWidth: true
            implicitHeight: changesRow.implicitHeight + 14

            RowLayout {
                id: changesRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                Icon {
                    name: "clock.arrow.circlepath"
                    size: 10
                    color: Tokens.text
                }
                Text {
                    text: "Changes"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Tokens.text
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: "Ctrl+H"
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    color: Tokens.faint
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: popover.changesRequested()
            }
        }
    }

    Component {
        id: item
        Rectangle {
            required property string modelData
            readonly property bool isCurrent: popover.current === modelData
            objectName: "moreItem_" + modelData
            Layout.fillWidth: true
            implicitHeight: itemRow.implicitHeight + 14
            radius: 2
            color: isCurrent ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.08)
                             : "transparent"

            RowLayout {
                id: itemRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                Text {
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: isCurrent ? Font.DemiBold : Font.Normal
                    color: isCurrent ? Tokens.accent : Tokens.text
                }
                Item { Layout.fillWidth: true }
                Icon {
                    visible: isCurrent
                    name: "checkmark"
                    size: 10
                    color: Tokens.accent
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: popover.chosen(modelData)
            }
        }
    }

    component SectionTitle: Text {
        property string title
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        topPadding: 4
        bottomPadding: 2
        text: title.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.weight: Font.DemiBold
        font.letterSpacing: 1
        color: Tokens.faint
    }
}
