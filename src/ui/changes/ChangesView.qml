import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark
import Pricelark.Stores

// What changed in the catalogue: the models that leave it soon, then the change log by day;
// the content of the Changes sheet. The watched models' lines by default, every model's on
// request. A line of a model the catalogue lists opens it in the popover.
//
// The keyboard starts in the list: Up and Down walk the lines, Return (or Space) opens one,
// Tab reaches the Watched / All models choice (Left, Right or Space there), Escape or
// Ctrl+Escape closes the sheet.
Rectangle {
    id: view
    property var store
    // Done, Escape or Ctrl+Escape was pressed.
    signal done()
    // A line was chosen: the popover is to show this model.
    signal openRequested(string modelId)

    readonly property alias changes: changes
    readonly property alias list: list

    implicitWidth: 520
    implicitHeight: 560
    color: Tokens.bg0

    Component.onCompleted: list.forceActiveFocus()

    ChangesModel {
        id: changes
        store: view.store
        // The list on show (curated and the user's own), pinned models, models with an alert.
        watchedIds: {
            const ids = []
            for (const m of (view.store ? view.store.models : []))
                ids.push(m.id)
            for (const alert of NotificationService.alerts)
                ids.push(alert.modelId)
            return ids.concat(Pins.ids)
        }
    }

    function openLine(row) {
        if (changes.listedAt(row))
            view.openRequested(changes.modelIdAt(row))
    }

    // Unlike Compare and the calculator, nothing here is lost to a stray Escape.
    Shortcut {
        sequence: "Escape"
        onActivated: view.done()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CompareView.SheetHeader {
            Layout.fillWidth: true
            title: "Changes"
            onDone: view.done()
        }

        Divider { Layout.fillWidth: true }

        // Whose changes: the watched models' or every model's.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            Item {
                id: toggle
                objectName: "watchedToggle"
                Layout.preferredWidth: chips.implicitWidth
                Layout.preferredHeight: chips.implicitHeight
                activeFocusOnTab: true
                Keys.onLeftPressed: changes.watchedOnly = true
                Keys.onRightPressed: changes.watchedOnly = false
                Keys.onSpacePressed: changes.watchedOnly = !changes.watchedOnly
                Keys.onReturnPressed: changes.watchedOnly = !changes.watchedOnly

                Row {
                    id: chips
                    spacing: 5
                    FilterChip {
                        objectName: "watchedChip"
                        label: "Watched"
                        selected: changes.watchedOnly
                        onClicked: changes.watchedOnly = true
                    }
                    FilterChip {
                        objectName: "allChip"
                        label: "All models"
                        selected: !changes.watchedOnly
                        onClicked: changes.watchedOnly = false
                    }
                }

                // Where the keyboard is, when it is here.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -3
                    visible: toggle.activeFocus
                    radius: 3
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.6)
                }
            }

            Item { Layout.fillWidth: true }

            Text {
                objectName: "hiddenText"
                text: changes.watchedOnly && changes.hiddenCount > 0
                      ? changes.hiddenCount + " more for other models" : ""
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Tokens.faint
            }
        }

        Divider { Layout.fillWidth: true }

        // A log that cannot be read is kept aside by the app at its next write; until then
        // the view says why it shows no changes.
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 8
            visible: changes.error !== ""
            text: "The change log cannot be read: " + changes.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.warn
        }

        ListView {
            id: list
            objectName: "changesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: changes
            focus: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            // The first line is current whenever the lines are new (opening, the choice).
            onCountChanged: currentIndex = count > 0 ? 0 : -1
            Component.onCompleted: currentIndex = count > 0 ? 0 : -1
            Keys.onReturnPressed: view.openLine(currentIndex)
            Keys.onEnterPressed: view.openLine(currentIndex)
            Keys.onSpacePressed: view.openLine(currentIndex)
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            delegate: Item {
                id: line
                required property int index
                required property string group
                required property bool firstInGroup
                required property string modelId
                required property string name
                required property string changeText
                required property string when
                required property string tone
                required property bool listed

                objectName: "changeLine"
                width: ListView.view.width
                implicitHeight: column.implicitHeight

                Column {
                    id: column
                    width: parent.width

                    Text {
                        objectName: "groupHeading"
                        visible: line.firstInGroup
                        leftPadding: 18
                        topPadding: line.index === 0 ? 10 : 14
                        bottomPadding: 4
                        text: line.group.toUpperCase()
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1
                        color: Tokens.faint
                    }

                    Rectangle {
                        objectName: "lineBody"
                        width: parent.width
                        height: lineRow.implicitHeight + 12
                        readonly property bool current: line.ListView.isCurrentItem && list.activeFocus
                        color: current ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.12)
                             : hover.hovered && line.listed
                               ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.06)
                               : "transparent"

                        RowLayout {
                            id: lineRow
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 18
                            anchors.rightMargin: 18
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10

                            Text {
                                objectName: "lineName"
                                // One column for the names, so that what changed lines up.
                                Layout.preferredWidth: 180
                                Layout.maximumWidth: 180
                                text: line.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Tokens.text
                            }
                            Text {
                                objectName: "lineText"
                                Layout.fillWidth: true
                                text: line.changeText
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 11
                                color: Tokens[line.tone]
                            }
                            Text {
                                visible: line.when !== ""
                                text: line.when
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                color: Tokens.faint
                            }
                        }

                        HoverHandler {
                            id: hover
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: line.listed ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: {
                                list.currentIndex = line.index
                                list.forceActiveFocus()
                                view.openLine(line.index)
                            }
                        }
                        ToolTip.visible: hover.hovered && !line.listed
                        ToolTip.delay: 600
                        ToolTip.text: "No longer in the catalogue"
                    }
                }
            }

            Text {
                objectName: "emptyText"
                visible: list.count === 0 && changes.error === ""
                x: 24
                y: 40
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                text: changes.logEmpty
                        ? "No changes yet. Pricelark compares each catalogue with the one before and lists here what changed."
                        : "No changes to the models you watch."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.faint
            }
        }
    }
}
