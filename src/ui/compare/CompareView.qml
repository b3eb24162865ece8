import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark
import Pricelark.Stores

// Side-by-side comparison of the selected models; the content of the compare sheet. Columns
// follow the store's order, and the grid follows the store live: a refresh updates the figures
// and a model that left the catalogue drops its column.
Rectangle {
    id: view
    property var store
    // Ids picked with the rows' compare toggles.
    property var selectedIds: []
    // Done (or Ctrl+Escape) was pressed.
    signal done()

    implicitWidth: 600
    implicitHeight: 480
    color: Tokens.bg0

    // The title bar of a sheet: title, and a Done button that also answers Ctrl+Escape (and
    // not Escape alone). The cost calculator uses it too.
    component SheetHeader: RowLayout {
        id: header
        property string title
        signal done()

        spacing: 0

        Text {
            Layout.leftMargin: 18
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            text: header.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Tokens.text
        }

        Item { Layout.fillWidth: true }

        Button {
            id: doneButton
            objectName: "doneButton"
            Layout.rightMargin: 18
            text: "Done"
            focusPolicy: Qt.NoFocus
            leftPadding: 12
            rightPadding: 12
            topPadding: 3
            bottomPadding: 3
            onClicked: header.done()

            contentItem: Text {
                text: doneButton.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Tokens.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 22
                radius: 4
                color: doneButton.down ? Tokens.line : Tokens.chipBg
                border.width: 1
                border.color: Tokens.lineHi
            }
        }

        Shortcut {
            sequence: "Ctrl+Escape"
            onActivated: header.done()
        }
    }

    CompareTable {
        id: table
        models: view.store ? view.store.models : []
        selectedIds: view.selectedIds ? view.selectedIds : []
        // While the user prices models for their workload, a row gives its price.
        workload: WorkloadSettings.appliedText
    }

    // The grid's cells in reading order: the heading row, the divider, then each property
    // row's label and values.
    readonly property var cells: {
        const out = [{ kind: "corner", text: "" }]
        for (const name of table.headings)
            out.push({ kind: "heading", text: name })
        out.push({ kind: "divider", text: "" })
        for (const row of table.rows) {
            out.push({ kind: "label", text: row.label })
            for (const value of row.values)
                out.push({ kind: "value", text: value })
        }
        return out
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: "Compare"
            onDone: view.done()
        }

        Divider { Layout.fillWidth: true }

        Text {
            objectName: "emptyText"
            visible: table.columnCount === 0
            Layout.fillWidth: true
            Layout.margins: 40
            horizontalAlignment: Text.AlignHCenter
            text: "No models selected."
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.dim
        }

        Flickable {
            id: scroller
            objectName: "compareScroller"
            visible: table.columnCount > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: grid.implicitHeight + 36
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn
                                                                 : ScrollBar.AlwaysOff
            }

            GridLayout {
                id: grid
                objectName: "compareGrid"
                x: 18
                y: 18
                columns: table.columnCount + 1
                columnSpacing: 20
                rowSpacing: 8

                // Value columns share what the label column leaves, so long names and tag
                // lists wrap instead of running off the sheet.
                readonly property real valueWidth: table.columnCount > 0
                    ? (scroller.width - 36 - labelWidth - columnSpacing * table.columnCount)
                      / table.columnCount
                    : 0
                readonly property real labelWidth: 80

                Repeater {
                    model: view.cells
                    Text {
                        required property var modelData
                        readonly property bool isDivider: modelData.kind === "divider"
                        readonly property bool isLabel: modelData.kind === "label"
                            || modelData.kind === "corner"

                        Layout.columnSpan: isDivider ? grid.columns : 1
                        Layout.fillWidth: isDivider
                        Layout.preferredHeight: isDivider ? 1 : -1
                        Layout.maximumWidth: isDivider ? Number.POSITIVE_INFINITY
                                           : isLabel ? grid.labelWidth : grid.valueWidth
                        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                        text: isDivider ? "" : modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: modelData.kind === "corner" ? 10
                                      : modelData.kind === "label" ? 11 : 12
                        font.weight: modelData.kind === "heading" ? Font.DemiBold : Font.Normal
                        color: isLabel ? Tokens.dim : Tokens.text

                        Rectangle {
                            visible: parent.isDivider
                            anchors.fill: parent
                            color: Tokens.line
                            opacity: 0.6
                        }
                    }
                }
            }
        }

        // Keeps the empty text at the top when there is nothing to compare.
        Item {
            visible: table.columnCount === 0
            Layout.fillHeight: true
        }
    }
}
