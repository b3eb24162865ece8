import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pricelark

// The providers of the model whose details are open, read with the user's API key: each
// provider's offer, cheapest first, or one line that says why there is none. It asks for them
// while it is on screen and drops the request when the details close or the popover hides;
// the store decides whether asking again needs a request.
//
// The row passes only the model: the store comes from the nearest enclosing item that
// declares `providerStore` (the popover's root view), which may also declare a
// `preferencesRequested` signal for the way to the key. Without such an item the section
// shows nothing.
ColumnLayout {
    id: section
    objectName: "providersSection"

    property string modelId

    readonly property var host: {
        for (let item = parent; item; item = item.parent) {
            if (item.providerStore !== undefined)
                return item
        }
        return null
    }
    readonly property var store: host ? host.providerStore : null
    readonly property var providers: store && modelId !== "" ? store.providers(modelId) : null
    // The store's state of them: "idle", "noKey", "loading", "loaded", "keyRefused", "failed".
    readonly property string phase: providers ? providers.state : "idle"
    readonly property var offers: providers ? providers.offers : []
    readonly property bool canOpenPreferences: host !== null
                                               && typeof host.preferencesRequested === "function"
    readonly property bool onScreen: Window.visibility !== Window.Hidden
    // The providers this section asked for and has not dropped yet.
    property var asked: null

    function follow() {
        const wanted = onScreen ? providers : null
        if (asked === wanted)
            return
        if (asked)
            asked.cancel()
        asked = wanted
        if (asked)
            asked.load()
    }

    onProvidersChanged: follow()
    onOnScreenChanged: follow()
    Component.onCompleted: follow()
    Component.onDestruction: if (asked) asked.cancel()

    visible: providers !== null && phase !== "idle"
    spacing: 5

    // Heading: what the list is, and how its prices read.
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 2
        visible: section.phase !== "noKey"
        spacing: 6

        Text {
            objectName: "providersHeading"
            text: section.phase === "loading" ? section.providers.message
                  : section.offers.length > 0 ? "Providers · " + section.offers.length : "Providers"
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Tokens.faint
        }
        // A sliver that sweeps along while the list loads.
        Item {
            objectName: "providersProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            visible: section.phase === "loading"
            clip: true

            Rectangle {
                anchors.fill: parent
                color: Tokens.chipBg
            }
            Rectangle {
                id: sweep
                // One pass every 0.9 s on the shared frame clock, only while the list loads.
                property real startedAt: 0
                readonly property real progress: sweepFrame.running
                                                 ? ((sweepFrame.time - startedAt) / 0.9) % 1 : 0
                width: parent.width / 4
                height: parent.height
                x: -width + (parent.width + width) * progress
                color: Tokens.accent

                FrameTicker {
                    id: sweepFrame
                    running: sweep.parent.visible && section.onScreen
                    framesPerSecond: 15
                    onRunningChanged: if (running) sweep.startedAt = now()
                }
            }
        }
        Item {
            Layout.fillWidth: true
            visible: section.phase !== "loading"
        }
        Text {
            visible: section.offers.length > 0
            text: "in / out per M"
            textFormat: Text.PlainText
            font.pixelSize: 9
            color: Tokens.faint
        }
    }

    Repeater {
        model: section.offers
        delegate: ColumnLayout {
            id: offer
            required property var modelData
            required property int index
            readonly property var texts: ViewHelpers.offerTexts(modelData)
            objectName: "providerOffer"
            Layout.fillWidth: true
            spacing: 1

            Rectangle {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                implicitHeight: 1
                visible: offer.index > 0
                color: Tokens.line
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Text {
                    objectName: "providerName"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth) // layouts round down; a fraction short would elide
                    text: offer.modelData.provider
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Tokens.text
                }
                Rectangle {
                    readonly property var quantization: offer.modelData.quantization
                    visible: quantization !== null && quantization !== undefined && quantization !== ""
                    implicitWidth: quantizationText.implicitWidth + 8
                    implicitHeight: quantizationText.implicitHeight + 2
                    radius: 1
                    color: Qt.rgba(Tokens.dim.r, Tokens.dim.g, Tokens.dim.b, 0.12)
                    Text {
                        id: quantizationText
                        objectName: "quantizationText"
                        anchors.centerIn: parent
                        text: String(parent.quantization || "").toUpperCase()
                        textFormat: Text.PlainText
                        font.pixelSize: 8
                        font.weight: Font.DemiBold
                        font.family: "monospace"
                        font.letterSpacing: 0.4
                        color: Tokens.dim
                    }
                }
                Text {
                    objectName: "offerContext"
                    text: ViewHelpers.contextLabel(offer.modelData.context)
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    color: Tokens.dim
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "offerPrices"
                    text: offer.texts.prices
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.family: "monospace"
                    color: offer.texts.varies ? Tokens.dim : Tokens.text
                }
            }
            Text {
                objectName: "offerService"
                Layout.fillWidth: true
                visible: text !== ""
                text: offer.texts.service
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 9
                color: Tokens.faint
            }
        }
    }

    // Why there is no list, or why the one on show is not current: the store's own line. When
    // the key is missing or refused, the line leads to the preferences, where it is entered.
    Item {
        id: statusLine
        objectName: "providersStatus"
        readonly property bool leadsToKey: section.phase === "noKey" || section.phase === "keyRefused"
        readonly property bool clickable: leadsToKey && section.canOpenPreferences
        Layout.fillWidth: true
        implicitHeight: statusRow.implicitHeight
        visible: statusText.text !== "" && section.phase !== "loading"

        RowLayout {
            id: statusRow
            width: parent.width
            spacing: 5

            Icon {
                Layout.alignment: Qt.AlignTop
                visible: statusLine.leadsToKey
                name: "key"
                size: 10
                color: statusText.color
            }
            Text {
                id: statusText
                objectName: "providersMessage"
                Layout.fillWidth: true
                text: !section.providers ? ""
                      : section.phase === "keyRefused" ? section.providers.message + " Check it in Preferences."
                      : section.providers.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 10
                font.underline: statusLine.clickable && statusArea.containsMouse
                color: section.phase === "keyRefused" ? Tokens.warn
                       : section.phase === "noKey" ? Tokens.dim : Tokens.faint
            }
        }

        MouseArea {
            id: statusArea
            anchors.fill: parent
            enabled: statusLine.clickable
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: section.host.preferencesRequested()
        }
    }
}
