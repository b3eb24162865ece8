import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark

// Monthly cost of a workload across the curated models; the content of the calculator sheet.
// The workload numbers are the user's settings, saved as they are edited; the call itself is
// the user's workload, which Preferences edits too. While that workload is in use across the
// app, the calculator also takes the share written to the prompt cache and its lifetime.
Rectangle {
    id: view
    property var store
    // Where the workload lives; tests hand in one over a private settings file.
    property QtObject settings: CalculatorSettings
    // Done (or Ctrl+Escape) was pressed.
    signal done()

    // The whole workload (WorkloadSettings), with its switch.
    readonly property QtObject workload: settings.workload
    readonly property bool writesShown: workload.inUse

    implicitWidth: 460
    implicitHeight: layout.implicitHeight
    color: Tokens.bg0

    CostCalculatorTable {
        id: table
        models: view.store ? view.store.models : []
        inputTokens: view.settings.inputTokens
        outputTokens: view.settings.outputTokens
        callsPerMonth: view.settings.callsPerMonth
        cachedPercent: view.settings.cachedPercent
        writtenPercent: view.writesShown ? view.workload.writtenPercent : 0
        cacheLifetime: view.writesShown ? view.workload.cacheLifetime : "none"
    }

    // One workload number: label, a text field in the user's number format, and a stepper
    // whose step grows with the value. Text that is not a number (or one above `maximum`) is
    // refused: the field flashes and shows the stored value again.
    component InputRow: RowLayout {
        id: input
        property string label
        // The settings property this row edits, of `target`.
        property string key
        property QtObject target: view.settings
        property real maximum: table.maximumValue()
        readonly property real value: target[key]
        readonly property alias field: field

        function save(v) {
            target[key] = v
        }

        // Takes the field's text if it is a number, else refuses it; either way the field
        // then shows the stored value in the locale's format again.
        function commit() {
            if (field.text !== table.formatNumber(value)) {
                const parsed = table.parseNumber(field.text)
                if (parsed === null || parsed > maximum)
                    refusedFlash.restart()
                else
                    save(parsed)
            }
            field.text = Qt.binding(() => table.formatNumber(input.value))
        }

        function step(direction) {
            commit()
            save(table.stepped(value, direction, maximum))
        }

        spacing: 8

        Text {
            Layout.preferredWidth: 170
            text: input.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: input.enabled ? Tokens.text : Tokens.faint
        }

        TextField {
            id: field
            objectName: input.key + "Field"
            Layout.fillWidth: true
            text: table.formatNumber(input.value)
            placeholderText: ""
            selectByMouse: true
            font.pixelSize: 12
            color: Tokens.text
            selectionColor: Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.35)
            selectedTextColor: Tokens.text
            leftPadding: 6
            rightPadding: 6
            topPadding: 3
            bottomPadding: 3
            onEditingFinished: input.commit()
            Keys.onUpPressed: input.step(+1)
            Keys.onDownPressed: input.step(-1)

            property bool refused: refusedFlash.running
            background: Rectangle {
                implicitHeight: 22
                radius: 4
                color: Tokens.chipBg
                border.width: 1
                border.color: field.refused ? Tokens.warn
                            : field.activeFocus ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.6)
                            : Tokens.lineHi
            }

            Timer {
                id: refusedFlash
                interval: 1200
            }
        }

        // The stepper: up and down halves of one small outlined box.
        Rectangle {
            Layout.preferredWidth: 15
            Layout.preferredHeight: 22
            radius: 4
            color: Tokens.chipBg
            border.width: 1
            border.color: Tokens.lineHi

            Column {
                anchors.fill: parent
                Repeater {
                    model: [{ symbol: "chevron.up", direction: 1 },
                            { symbol: "chevron.down", direction: -1 }]
                    Item {
                        required property var modelData
                        readonly property bool enabledStep: modelData.direction > 0
                            ? input.value < input.maximum
                            : input.value > table.minimumValue()
                        objectName: input.key + (modelData.direction > 0 ? "Up" : "Down")
                        width: parent.width
                        height: parent.height / 2

                        Icon {
                            anchors.centerIn: parent
                            name: modelData.symbol
                            size: 8
                            color: parent.enabledStep ? Tokens.text : Tokens.faint
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: parent.enabledStep
                            onClicked: input.step(modelData.direction)
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: layout
        width: parent.width
        spacing: 0

        CompareView.SheetHeader {
            Layout.fillWidth: true
            title: "Cost Calculator"
            onDone: {
                // Editing ends with the sheet: a number typed but not yet confirmed counts.
                for (const row of [inputTokensRow, outputTokensRow, callsPerMonthRow, cachedPercentRow,
                                   writtenPercentRow])
                    row.commit()
                view.done()
            }
        }

        Divider { Layout.fillWidth: true }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            spacing: 10

            InputRow {
                id: inputTokensRow
                Layout.fillWidth: true
                label: "Input tokens / call"
                key: "inputTokens"
            }
            InputRow {
                id: outputTokensRow
                Layout.fillWidth: true
                label: "Output tokens / call"
                key: "outputTokens"
            }
            InputRow {
                id: callsPerMonthRow
                Layout.fillWidth: true
                label: "Calls per month"
                key: "callsPerMonth"
            }
            InputRow {
                id: cachedPercentRow
                Layout.fillWidth: true
                label: "Cached input (%)"
                key: "cachedPercent"
                maximum: table.maximumPercent()
            }
            // The cache's lifetime, then the share written to it: only a call with a lifetime
            // writes, at most what the cached share leaves of the input.
            RowLayout {
                objectName: "cacheLifetimeRow"
                Layout.fillWidth: true
                visible: view.writesShown
                spacing: 6

                Text {
                    Layout.preferredWidth: 170 + 2
                    text: "Cache lifetime"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.text
                }
                Repeater {
                    model: [{ text: "None", value: "none" }, { text: "5 min", value: "5m" },
                            { text: "1 h", value: "1h" }]
                    Button {
                        id: lifetime
                        required property var modelData
                        readonly property bool chosen: view.workload.cacheLifetime === modelData.value
                        objectName: "cacheLifetime_" + modelData.value
                        implicitHeight: 22
                        leftPadding: 10
                        rightPadding: 10
                        font.pixelSize: 11
                        onClicked: view.workload.cacheLifetime = modelData.value
                        background: Rectangle {
                            radius: 4
                            color: lifetime.chosen ? Tokens.accentFill : Tokens.chipBg
                            border.width: lifetime.visualFocus ? 2 : 1
                            border.color: lifetime.visualFocus ? Tokens.accent : Tokens.lineHi
                        }
                        contentItem: Text {
                            text: lifetime.modelData.text
                            font: lifetime.font
                            color: lifetime.chosen ? Tokens.onAccent : Tokens.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }
            InputRow {
                id: writtenPercentRow
                Layout.fillWidth: true
                visible: view.writesShown
                enabled: view.workload.cacheLifetime !== "none"
                label: "Written to cache (%)"
                key: "writtenPercent"
                target: view.workload
                maximum: table.maximumPercent() - view.workload.cachedPercent
            }
        }

        Divider { Layout.fillWidth: true }

        ListView {
            id: results
            objectName: "results"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight + topMargin + bottomMargin, 320)
            clip: true
            topMargin: 4
            bottomMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            model: table.rows
            ScrollBar.vertical: ScrollBar {
                policy: results.contentHeight + 8 > results.height ? ScrollBar.AlwaysOn
                                                                   : ScrollBar.AlwaysOff
            }

            delegate: Item {
                id: entry
                required property var modelData
                width: results.width
                height: line.implicitHeight + 12 + 1

                RowLayout {
                    id: line
                    x: 18
                    y: 6
                    width: parent.width - 36
                    spacing: 8

                    // As wide as the name needs, up to what the badge and the costs leave.
                    Text {
                        objectName: "rowName"
                        Layout.maximumWidth: Math.max(0, line.width - tierBadge.width - costs.width
                                                         - (note.visible ? note.width + line.spacing : 0)
                                                         - 3 * line.spacing)
                        text: entry.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Tokens.text
                    }

                    Rectangle {
                        id: tierBadge
                        implicitWidth: badge.implicitWidth + 8
                        implicitHeight: badge.implicitHeight + 2
                        radius: 3
                        color: Qt.rgba(Tokens.dim.r, Tokens.dim.g, Tokens.dim.b, 0.15)
                        Text {
                            id: badge
                            objectName: "rowBadge"
                            anchors.centerIn: parent
                            text: entry.modelData.badge
                            textFormat: Text.PlainText
                            font.pixelSize: 9
                            font.weight: Font.Bold
                            color: Tokens.text
                        }
                    }

                    // The cached share was priced as full input.
                    Text {
                        id: note
                        objectName: "rowNote"
                        visible: text !== ""
                        text: entry.modelData.note
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        color: Tokens.faint
                    }

                    Item { Layout.fillWidth: true }

                    Column {
                        id: costs
                        Text {
                            objectName: "rowMonthly"
                            anchors.right: parent.right
                            text: entry.modelData.monthlyText
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            font.family: "monospace"
                            // "exceeds context" and "varies" are no cost.
                            color: entry.modelData.monthlyCost > 0 ? Tokens.text : Tokens.dim
                        }
                        Text {
                            objectName: "rowPerCall"
                            anchors.right: parent.right
                            text: entry.modelData.perCallText
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.family: "monospace"
                            color: Tokens.dim
                        }
                    }
                }

                Divider {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    opacity: 0.4
                }
            }
        }
    }
}
