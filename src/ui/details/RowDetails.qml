import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark

// The expanded part of a model row: description, fact table (with every price the model
// has), 30-day price chart with its change, the price-drop alert line, the user's list and
// the three action chips.
Rectangle {
    id: details
    property string modelId
    property string description
    property var contextLength: null
    // The whole record by field name, for its prices.
    property var modelMap: ({})
    // While the workload is in use: its price and the blended one, [{label, value}], first
    // among the price facts.
    property var workloadFacts: []
    property var speed: null
    property var score: null
    // Blended prices of the last 30 days, oldest first.
    property var pricePoints: []
    // The alert's threshold, or null without one.
    property var alertThreshold: null
    // The "Copy ID" chip shows its confirmation.
    property bool copied: false
    // What the user's list line offers: "add", "remove", or "" for no line.
    property string myListAction: ""

    signal copyIdRequested()
    signal openPageRequested()
    signal setAlertRequested(real threshold)
    signal removeAlertRequested()
    signal myListRequested()
    signal menuVisibleChanged(bool open)

    readonly property bool hasSpeed: speed !== null && speed !== undefined
    readonly property bool hasScore: score !== null && score !== undefined
    readonly property bool hasAlert: alertThreshold !== null && alertThreshold !== undefined
    readonly property var change: ViewHelpers.priceChange(pricePoints)
    // A price that depends on the routed model has nothing to alert on.
    readonly property bool alertsOffered: modelMap.variablePrice !== true
    // An alert set before the price became variable stays stored but never fires; it can
    // still be removed.
    readonly property bool alertActive: hasAlert && alertsOffered
    readonly property real suggestion: ViewHelpers.suggestedAlertThreshold(ViewHelpers.alertPrice(modelMap))

    implicitHeight: content.implicitHeight + 20
    radius: 2
    color: Tokens.panel
    border.width: 1
    border.color: Tokens.line

    ColumnLayout {
        id: content
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8

        Text {
            objectName: "descriptionText"
            Layout.fillWidth: true
            visible: details.description !== ""
            text: ViewHelpers.descriptionExcerpt(details.description)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.dim
        }

        // The catalogue names the day the model leaves it, and that day is near.
        RowLayout {
            id: leavingLine
            objectName: "leavingLine"
            readonly property string note: ViewHelpers.leavingNote(details.modelMap.expirationDate)
            Layout.fillWidth: true
            visible: note !== ""
            spacing: 6

            Icon {
                name: "hourglass"
                size: 11
                color: Tokens.warn
            }
            Text {
                objectName: "leavingText"
                Layout.fillWidth: true
                text: leavingLine.note
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Tokens.warn
            }
        }

        GridLayout {
            objectName: "factTable"
            columns: 2
            columnSpacing: 14
            rowSpacing: 4

            FactLabel { text: "ID" }
            FactValue {
                text: details.modelId
                font.pixelSize: 10
                font.family: "monospace"
            }
            FactLabel { text: "Context" }
            FactValue { text: ViewHelpers.contextTokensLabel(details.contextLength) }
            // Label and value of each price fact, in turn.
            Repeater {
                model: {
                    const cells = []
                    for (const fact of details.workloadFacts.concat(ViewHelpers.priceFacts(details.modelMap)))
                        cells.push(fact.label, fact.value)
                    return cells
                }
                delegate: Text {
                    required property int index
                    required property string modelData
                    Layout.fillWidth: index % 2 === 1
                    text: modelData
                    textFormat: Text.PlainText
                    elide: index % 2 === 1 ? Text.ElideRight : Text.ElideNone
                    font.pixelSize: 10
                    color: index % 2 === 1 ? Tokens.text : Tokens.faint
                }
            }
            FactLabel { text: "Speed"; visible: details.hasSpeed }
            FactValue { text: details.speed + " t/s"; visible: details.hasSpeed }
            FactLabel { text: "Intelligence"; visible: details.hasScore }
            FactValue { text: details.score + " / 100"; visible: details.hasScore }
        }

        ColumnLayout {
            objectName: "priceSection"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: details.pricePoints.length >= 2
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: "Price (30d)"
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: Tokens.faint
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "changeText"
                    visible: details.change.text !== undefined
                    text: details.change.text || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: details.change.direction < 0 ? Tokens.good
                                                        : details.change.direction > 0 ? Tokens.warn : Tokens.faint
                }
            }
            Sparkline {
                Layout.fillWidth: true
                Layout.preferredHeight: 28
                points: details.pricePoints
                lineColor: Tokens.accent
                fillOpacity: 0.18
            }
        }

        ProvidersSection { Layout.fillWidth: true; modelId: details.modelId }

        RowLayout {
            objectName: "alertLine"
            Layout.fillWidth: true
            Layout.topMargin: 2
            // Alerts watch the listed models only: a catalogue model gets one once it is added.
            visible: details.myListAction !== "add"
            spacing: 6

            Icon {
                Layout.preferredWidth: 14
                name: details.alertActive ? "bell.fill" : "bell"
                size: 11
                color: details.alertActive ? Tokens.accent : Tokens.faint
            }
            Text {
                objectName: "alertText"
                text: !details.alertsOffered ? "No alerts for variable prices"
                      : details.hasAlert ? ViewHelpers.alertLine(details.alertThreshold, details.modelMap)
                      : "Set price-drop alert"
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: details.alertActive ? Tokens.text : Tokens.dim
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "alertButton"
                visible: details.alertsOffered || details.hasAlert
                text: details.hasAlert ? "Remove" : "Alert at $" + ViewHelpers.amount(details.suggestion)
                onClicked: {
                    if (details.hasAlert)
                        details.removeAlertRequested()
                    else
                        details.setAlertRequested(details.suggestion)
                }
            }
        }

        MyListLine {
            objectName: "myListLine"
            Layout.fillWidth: true
            visible: details.myListAction !== ""
            action: details.myListAction
            onRequested: details.myListRequested()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            ActionChip {
                objectName: "copyIdChip"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: details.copied ? "" : "doc.on.doc"
                title: details.copied ? "✓ Copied" : "Copy ID"
                confirmed: details.copied
                onClicked: details.copyIdRequested()
            }
            ActionChip {
                id: codeChip
                objectName: "copyCodeChip"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "chevron.left.forwardslash.chevron.right"
                title: "Copy code"
                onClicked: codeMenu.open()

                SnippetMenu {
                    id: codeMenu
                    objectName: "snippetMenu"
                    y: codeChip.height + 2
                    modelId: details.modelId
                    onOpened: details.menuVisibleChanged(true)
                    onClosed: details.menuVisibleChanged(false)
                }
            }
            ActionChip {
                objectName: "openPageChip"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "arrow.up.right.square"
                title: "OpenRouter"
                onClicked: details.openPageRequested()
            }
        }
    }

    component FactLabel: Text {
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: Tokens.faint
    }
    component FactValue: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 10
        color: Tokens.text
    }
}
