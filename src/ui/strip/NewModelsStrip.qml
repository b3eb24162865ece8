import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pricelark

// The band of recently added models, three cards a page, with paging arrows and page dots.
// The page belongs to the main view (so it survives the strip being hidden) and is neither
// reset nor clamped when the list changes: a page beyond the end shows empty slots and the
// left arrow leads back.
Item {
    id: strip
    // store.newModels: list of model maps (the AIModel fields by name).
    property var models: []
    // The page shown; owned by the main view so it survives the strip being hidden.
    property int page: 0
    // Where model pages live; the model id is appended.
    property string siteRoot: ""
    // Asks the owner to show another page.
    signal pageRequested(int page)

    // (No "??" in bindings here: Qt 6.4's compiled bindings then miss the change of `models`.)
    readonly property int count: models ? models.length : 0
    readonly property int pageCount: StripSupport.pageCount(count)
    readonly property var visibleCards: StripSupport.visibleCards(models, page)

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 20

    function previousPage() {
        if (StripSupport.showsLeftArrow(page))
            pageRequested(page - 1)
    }

    function nextPage() {
        if (StripSupport.showsRightArrow(count, page))
            pageRequested(page + 1)
    }

    // A paging arrow: it fades and grows in from 0.7 when it appears, and shrinks and fades
    // out when it goes (it keeps its place in the row until it has faded).
    component ChevButton: Rectangle {
        id: chev
        property string symbol
        property bool shown
        signal activated()

        Layout.preferredWidth: 22
        Layout.preferredHeight: 36
        visible: opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.7
        radius: 2
        color: Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.1)
        border.width: 1
        border.color: Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.2)

        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }

        Icon {
            anchors.centerIn: parent
            name: chev.symbol
            size: 11
            color: Tokens.accent
        }

        MouseArea {
            anchors.fill: parent
            // A fading arrow no longer pages.
            enabled: chev.shown
            cursorShape: Qt.PointingHandCursor
            onClicked: chev.activated()
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.04)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0)
            }
        }
    }

    ColumnLayout {
        id: column
        x: 14
        y: 10
        width: strip.width - 28
        spacing: 8

        // Title row
        RowLayout {
            Layout.fillWidth: true
            spacing: 5

            RowLayout {
                spacing: 5

                Pulsing {
                    minOpacity: 0.55
                    // Only while the popover is on screen.
                    running: strip.visible && strip.Window.window !== null
                             && strip.Window.window.visible
                    Text {
                        text: "✦"
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Tokens.accent
                    }
                }
                Text {
                    text: "RECENTLY ADDED"
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                    color: Tokens.dim
                }
            }

            Item { Layout.fillWidth: true }

            Text {
                objectName: "stripCount"
                text: strip.count + " in last 30d"
                textFormat: Text.PlainText
                font.pixelSize: 9
                color: Tokens.faint
            }
        }

        // Cards row
        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            ChevButton {
                objectName: "leftArrow"
                symbol: "chevron.left"
                shown: StripSupport.showsLeftArrow(strip.page)
                onActivated: strip.previousPage()
            }

            RowLayout {
                objectName: "cards"
                Layout.fillWidth: true
                spacing: 6

                // Cards and empty slots all take an equal share of the width, so a short last
                // page keeps the cards as wide as a full one.
                Repeater {
                    model: strip.visibleCards
                    NarrowNewCard {
                        required property var modelData
                        objectName: "card"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: 0
                        model: modelData
                        onClicked: Desktop.openModelPage(strip.siteRoot, modelData.id)
                    }
                }
                Repeater {
                    model: StripSupport.placeholderCount(strip.count, strip.page)
                    Item {
                        objectName: "placeholder"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: 0
                    }
                }
            }

            ChevButton {
                objectName: "rightArrow"
                symbol: "chevron.right"
                shown: StripSupport.showsRightArrow(strip.count, strip.page)
                onActivated: strip.nextPage()
            }
        }

        // Page dots; the current one is a glowing capsule.
        Row {
            objectName: "dots"
            Layout.alignment: Qt.AlignHCenter
            visible: StripSupport.showsDots(strip.count)
            spacing: 4

            Repeater {
                model: strip.pageCount
                Item {
                    id: dot
                    required property int index
                    readonly property bool current: index === strip.page
                    width: current ? 14 : 4
                    height: 4

                    Behavior on width { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }

                    // The glow: fading outlines around the capsule, drawn so that every scene
                    // graph backend shows it.
                    Repeater {
                        model: 3
                        Rectangle {
                            required property int index
                            readonly property real spread: index + 1
                            x: -spread
                            y: -spread
                            width: dot.width + 2 * spread
                            height: dot.height + 2 * spread
                            radius: height / 2
                            color: Tokens.accent
                            opacity: dot.current ? 0.6 * [0.35, 0.2, 0.1][index] : 0
                            Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 2
                        color: dot.current ? Tokens.accent : Tokens.faint
                        Behavior on color { ColorAnimation { duration: 220; easing.type: Easing.OutQuad } }
                    }
                }
            }
        }
    }
}
