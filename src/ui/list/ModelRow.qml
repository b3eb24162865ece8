import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pricelark
import Pricelark.Stores

// One model in the popover's list: rank, name with pin star and compare toggle, facts, score
// bar and prices; tapping it shows the details (description, facts, price history, price
// alert, the user's list, copy and open actions). Expansion and the comparison selection
// belong to the list. A row of the catalogue section has no pin star or compare toggle (only
// listed models take part in those), and a model without curated facts shows no tier, score
// bar, speed or usage rather than empty ones.
Item {
    id: row

    // The model's fields, from ModelListModel's roles.
    required property int index
    required property string modelId
    required property string shortName
    required property string provider
    required property var contextLength
    required property string description
    required property var tier
    required property var score
    required property var speed
    required property var usageRank
    required property var usageTrend7d
    // The whole record by field name, for its prices.
    required property var modelMap
    required property bool fromCatalogue
    required property bool hasCuratedFacts
    // The price column for the user's workload while it is in use (ModelListModel's
    // workloadPrice), else null and the row shows its own prices.
    required property var workloadPrice

    // Set by the list.
    property int rank: index + 1
    property int maxScore: 1
    property bool isExpanded: false
    property bool isSelectedForCompare: false
    property string siteRoot
    // Blended prices of the last 30 days, oldest first.
    property var pricePoints: []
    // The price-drop alert's threshold, or null without one.
    property var alertThreshold: null
    // The model is in the user's own list.
    property bool inMyList: false
    // A heading drawn above the row (the first row of a section carries it), or "".
    property string heading: ""

    // The list keeps what belongs to the model rather than to this row, which the list drops
    // and builds again as it scrolls, filters and sorts: the fill the score bar got when the
    // model's row first appeared (-1 until then), and whether the "Copy ID" chip confirms.
    property real rememberedFill: -1
    property bool copied: false

    // The score bar's fill.
    property real barFill: 0

    // Asks the list to expand or collapse this row.
    signal tapped()
    signal toggleCompare()
    signal setAlert(real threshold)
    signal removeAlert()
    // "Add to My List" or "Remove from My List" was pressed.
    signal myListChangeRequested(bool add)
    // The "Copy code" menu opened or closed.
    signal menuVisibleChanged(bool open)
    // The score bar started its one fill towards `fill`.
    signal barFillStarted(real fill)
    // The model id went to the clipboard; the list shows the confirmation for its time.
    signal idCopied()

    readonly property bool pinned: Pins.ids.indexOf(modelId) >= 0
    readonly property bool hasKeyboardFocus: ListView.isCurrentItem && ListView.view
                                             && ListView.view.activeFocus
    // {large, line, tone}: the price column's two texts and the large one's colour token; for
    // the workload also {forWorkload, notes, facts}.
    readonly property var price: workloadPrice ? workloadPrice : ViewHelpers.rowPrice(modelMap)
    readonly property bool forWorkload: price.forWorkload === true
    // What the details offer for the user's list: a catalogue model can be added, a model of
    // the list removed; a curated one neither.
    readonly property string myListAction: inMyList ? "remove"
                                           : fromCatalogue && !hasCuratedFacts ? "add" : ""

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: 420
    implicitHeight: headingBar.height + layout.implicitHeight

    // Fills the score bar once, when the model's row first appears, one row after another; a
    // row built again for the same model shows the fill it had.
    Component.onCompleted: {
        if (rememberedFill >= 0) {
            barFill = rememberedFill
            return
        }
        fill.to = (score === null || score === undefined ? 0 : score) / Math.max(1, maxScore)
        fill.start()
        barFillStarted(fill.to)
    }

    SequentialAnimation {
        id: fill
        property real to: 0
        // The list sets the rank; while rows arrive and leave it can briefly be out of range.
        PauseAnimation { duration: 150 + 40 * Math.max(0, row.rank) }
        NumberAnimation {
            target: row
            property: "barFill"
            to: fill.to
            duration: 1000
            easing.type: Easing.OutQuad
        }
    }

    function copyId() {
        Desktop.copyText(modelId)
        idCopied()
    }

    Rectangle {
        id: headingBar
        objectName: "sectionHeading"
        width: parent.width
        height: visible ? headingText.implicitHeight + 14 : 0
        visible: row.heading !== ""
        color: Tokens.panel

        Text {
            id: headingText
            objectName: "sectionHeadingText"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: row.heading
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
            color: Tokens.dim
        }
        Divider {
            anchors.bottom: parent.bottom
            width: parent.width
        }
    }

    Rectangle {
        anchors.fill: layout
        color: row.isExpanded ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.04)
                              : "transparent"
    }

    // The keyboard's place in the list, shown only while the list has the focus.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: layout
        anchors.margins: 1
        visible: row.hasKeyboardFocus
        color: "transparent"
        border.width: 1
        border.color: Tokens.accent
        radius: 2
    }

    ColumnLayout {
        id: layout
        y: headingBar.height
        width: parent.width
        spacing: 0

        // The collapsed row; the whole of it (gaps included) is the tap target.
        Item {
            id: summary
            Layout.fillWidth: true
            implicitHeight: summaryLayout.implicitHeight + 20

            MouseArea {
                anchors.fill: parent
                onClicked: row.tapped()
            }

            RowLayout {
                id: summaryLayout
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 10

                Text {
                    objectName: "rankText"
                    Layout.preferredWidth: 22
                    Layout.alignment: Qt.AlignTop
                    text: row.rank
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Tokens[ViewHelpers.rankColorToken(row.rank)]
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 3

                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true

                        Text {
                            objectName: "nameText"
                            Layout.fillWidth: true
                            Layout.maximumWidth: Math.ceil(implicitWidth) // layouts round down; a fraction short would elide
                            text: row.shortName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: row.isExpanded ? Tokens.accent : Tokens.text
                        }

                        Icon {
                            objectName: "pinStar"
                            visible: !row.fromCatalogue
                            name: row.pinned ? "star.fill" : "star"
                            size: 10
                            color: row.pinned ? Tokens.warn : Tokens.faint
                            opacity: row.pinned ? 1.0 : 0.55

                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -3
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Pins.toggle(row.modelId)
                            }
                        }

                        Icon {
                            objectName: "compareToggle"
                            visible: !row.fromCatalogue
                            name: row.isSelectedForCompare ? "square.split.2x1.fill" : "square.split.2x1"
                            size: 11
                            color: row.isSelectedForCompare ? Tokens.accent : Tokens.faint
                            opacity: row.isSelectedForCompare ? 1.0 : 0.6

                            MouseArea {
                                id: compareArea
                                anchors.fill: parent
                                anchors.margins: -3
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: row.toggleCompare()
                                ToolTip.visible: containsMouse
                                ToolTip.delay: 600
                                ToolTip.text: "Add to side-by-side comparison"
                            }
                        }

                        Item { Layout.fillWidth: true }
                    }

                    // Facts: provider (the one that gives way), tier, context, speed, usage.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 5

                        Text {
                            Layout.fillWidth: true
                            Layout.maximumWidth: Math.ceil(implicitWidth) // layouts round down; a fraction short would elide
                            Layout.minimumWidth: 0
                            text: row.provider
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 10
                            color: Tokens.faint
                        }
                        Separator { visible: row.hasCuratedFacts }
                        TierPill {
                            visible: row.hasCuratedFacts
                            tier: row.tier
                        }
                        Separator {}
                        Text {
                            objectName: "contextText"
                            text: ViewHelpers.contextLabel(row.contextLength)
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: Tokens.dim
                        }
                        Separator { visible: row.speed !== null && row.speed !== undefined }
                        Text {
                            visible: row.speed !== null && row.speed !== undefined
                            text: row.speed + " t/s"
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: Tokens.dim
                        }
                        Separator { visible: usage.visible }
                        UsageBadge {
                            id: usage
                            objectName: "usageBadge"
                            visible: ViewHelpers.showsUsageBadge(row.usageRank)
                            usageRank: row.usageRank
                            trend: row.usageTrend7d
                        }
                        Item { Layout.fillWidth: true }
                    }

                    RowLayout {
                        objectName: "scoreLine"
                        Layout.fillWidth: true
                        Layout.topMargin: 3
                        visible: row.hasCuratedFacts
                        spacing: 8

                        Rectangle {
                            objectName: "scoreTrack"
                            Layout.fillWidth: true
                            implicitHeight: 3
                            color: Tokens.chipBg

                            Rectangle {
                                objectName: "scoreFill"
                                width: parent.width * row.barFill
                                height: parent.height
                                color: Tokens.accentFill
                            }
                        }
                        Text {
                            objectName: "scoreText"
                            Layout.minimumWidth: 18
                            horizontalAlignment: Text.AlignRight
                            text: row.score === null || row.score === undefined ? "0" : row.score
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.family: "monospace"
                            color: Tokens.dim
                        }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop | Qt.AlignRight
                    spacing: 2

                    Text {
                        objectName: "blendedPrice"
                        Layout.alignment: Qt.AlignRight
                        text: row.price.large
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        font.family: "monospace"
                        color: Tokens[row.price.tone]

                        // The "your workload" mark: the price is the workload's, not blended.
                        // Beside the price rather than in the layout, which stays as it was.
                        Icon {
                            objectName: "workloadMark"
                            visible: row.forWorkload
                            anchors.right: parent.left
                            anchors.rightMargin: 3
                            anchors.verticalCenter: parent.verticalCenter
                            name: "slider.horizontal.3"
                            size: 9
                            color: Tokens.accent

                            HoverHandler { id: markHover }
                            ToolTip.visible: markHover.hovered
                            ToolTip.delay: 400
                            ToolTip.text: "Price for your workload; the blended price is in the details"
                        }
                    }
                    Text {
                        objectName: "ioPrices"
                        Layout.alignment: Qt.AlignRight
                        text: row.price.line
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: Tokens.faint
                    }
                    // What the workload's price assumed: "no cache price" (input price paid).
                    Text {
                        objectName: "workloadNotes"
                        Layout.alignment: Qt.AlignRight
                        visible: row.forWorkload && text !== ""
                        text: row.forWorkload ? row.price.notes : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        color: Tokens.warn
                    }
                }
            }
        }

        // The details slide down from under the summary and fade in; they exist only while
        // shown or closing.
        Item {
            id: detailsHolder
            objectName: "detailsHolder"
            Layout.fillWidth: true
            Layout.preferredHeight: row.isExpanded && details.item ? details.item.implicitHeight + 10 : 0
            clip: true
            opacity: row.isExpanded ? 1 : 0

            Behavior on Layout.preferredHeight {
                NumberAnimation { duration: 250; easing.type: Easing.OutQuad }
            }
            Behavior on opacity {
                NumberAnimation { duration: 250; easing.type: Easing.OutQuad }
            }

            Loader {
                id: details
                active: row.isExpanded || detailsHolder.height > 0
                x: 16
                width: parent.width - 32
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                sourceComponent: RowDetails {
                    modelId: row.modelId
                    description: row.description
                    contextLength: row.contextLength
                    modelMap: row.modelMap
                    workloadFacts: row.forWorkload ? row.price.facts : []
                    speed: row.speed
                    score: row.score
                    pricePoints: row.pricePoints
                    alertThreshold: row.alertThreshold
                    myListAction: row.myListAction
                    copied: row.copied
                    onCopyIdRequested: row.copyId()
                    onOpenPageRequested: Desktop.openModelPage(row.siteRoot, row.modelId)
                    onSetAlertRequested: threshold => row.setAlert(threshold)
                    onRemoveAlertRequested: row.removeAlert()
                    onMyListRequested: row.myListChangeRequested(row.myListAction === "add")
                    onMenuVisibleChanged: open => row.menuVisibleChanged(open)
                }
            }
        }

        Divider {
            Layout.fillWidth: true
            Layout.leftMargin: 16
        }
    }
}
