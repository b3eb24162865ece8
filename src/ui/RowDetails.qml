import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark

// The expanded part of a model row: description, fact table, 30-day price chart with its
// change, the price-drop alert line and the three action chips.
Rectangle {
    id: details
    property string modelId
    property string description
    property var contextLength: null
    property double inputPrice: 0
    property double outputPrice: 0
    property double blendedPrice: 0
    property var speed: null
    property var score: null
    // Blended prices of the last 30 days, oldest first.
    property var pricePoints: []
    // The alert's threshold, or null without one.
    property var alertThreshold: null
    // The "Copy ID" chip shows its confirmation.
    property bool copied: false

    signal copyIdRequested()
    signal openPageRequested()
    signal setAlertRequested(real threshold)
    signal removeAlertRequested()
    signal menuVisibleChanged(bool open)

    readonly property bool hasSpeed: speed !== null && speed !== undefined
    readonly property bool hasScore: score !== null && score !== undefined
    readonly property bool hasAlert: alertThreshold !== null && alertThreshold !== undefined
    readonly property var change: ViewHelpers.priceChange(pricePoints)
    readonly property real suggestion: ViewHelpers.suggestedAlertThreshold(blendedPrice)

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
            FactLabel { text: "Input" }
            FactValue { text: ViewHelpers.priceText(details.inputPrice) + " / M" }
            FactLabel { text: "Output" }
            FactValue { text: ViewHelpers.priceText(details.outputPrice) + " / M" }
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

        RowLayout {
            objectName: "alertLine"
            Layout.fillWidth: true
            Layout.topMargin: 2
            spacing: 6

            Icon {
                Layout.preferredWidth: 14
                name: details.hasAlert ? "bell.fill" : "bell"
                size: 11
                color: details.hasAlert ? Tokens.accent : Tokens.faint
            }
            Text {
                objectName: "alertText"
                text: details.hasAlert ? "Alert when below $" + ViewHelpers.amount(details.alertThreshold)
                                       : "Set price-drop alert"
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: details.hasAlert ? Tokens.text : Tokens.dim
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "alertButton"
                text: details.hasAlert ? "Remove" : "Alert at $" + ViewHelpers.amount(details.suggestion)
                onClicked: {
                    if (details.hasAlert)
                        details.removeAlertRequested()
                    else
                        details.setAlertRequested(details.suggestion)
                }
            }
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
