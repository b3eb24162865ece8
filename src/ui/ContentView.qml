import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pricelark
import Pricelark.Stores

// The popover's root view: header, search bar, recently added strip, filter chips, the model
// list and the footer. It owns the list's filter, sort and search, the expanded row, the
// comparison selection and the sheets; it reads the catalogue store and never fetches
// except when its refresh button is pressed.
//
// Sizes are logical pixels. Font sizes the design gives in half points (10.5, 11.5, 9.5) are
// drawn at the whole pixel below, since font.pixelSize is an integer.
Item {
    id: root

    // The catalogue store (a ModelStore), supplied by the host.
    required property var store
    // Web site root for model pages, ending in "/".
    property string siteRoot: "https://openrouter.ai/"
    // What is read with the user's API key, supplied by the host when there is a key to use:
    // a model's providers (a ProviderStore, which the rows' details find here) and the key's
    // own spending (a KeyStatusStore, shown in the footer).
    property var providerStore: null
    property var keyStatus: null
    // Asks the host to show the preferences, where the API key is entered (and Ctrl+,).
    signal preferencesRequested()
    // Asks the host to quit the app (Ctrl+Q, as the item's menu shows it).
    signal quitRequested()
    // Set by the host: the window is translucent, so the view draws its rounded outline.
    property bool rounded: false
    readonly property real outlineRadius: rounded ? 14 : 0

    // True while a sheet of this view is open: a window of its own, so the focus moving to it
    // is no reason for the popover to close.
    readonly property bool sheetOpen: showCalculator || showCompareSheet || showChanges
    // True while a popup, menu or sheet of this view is open: Escape is theirs then. The
    // popups live inside the popover's window and close as it loses the focus.
    readonly property bool busyWithSheet: showMore || openMenus > 0 || sheetOpen
    // Animations and timers run only while the popover is on screen. Read through the attached
    // visibility, which follows every kind of window (`Window.window.visible` misses the
    // changes of a QML Window).
    readonly property bool shown: Window.visibility !== Window.Hidden

    // The view's state.
    property string filter: "Top 10"
    property string sortKey: "intelligence"
    property string expandedID: ""
    property int newPage: 0
    property bool showMore: false
    property string searchText: ""
    property bool searchVisible: false
    property bool showCalculator: false
    property var compareSelection: []
    property bool showCompareSheet: false
    property bool showChanges: false

    // Open "Copy code" menus.
    property int openMenus: 0
    // The subtitle measures its age again at least this often while the popover is shown.
    property int ageRefreshMs: 60 * 1000
    // How long "✓ Copied" stays after a press of "Copy ID".
    property alias copyConfirmationMs: rowMemory.copyConfirmationMs
    // Length of the list's insert, remove and move animations for the change under way.
    property int listAnimationMs: 200

    readonly property alias listModel: rows
    readonly property alias searchField: searchField

    width: 420
    height: 600

    function setFilter(raw, ms) {
        listAnimationMs = ms
        filter = raw
    }

    function toggleSearch() {
        searchVisible = !searchVisible
        if (searchVisible) {
            searchField.forceActiveFocus()
        } else {
            searchText = ""
            // The keyboard goes back to the list, so that what is typed next filters nothing.
            list.forceActiveFocus()
        }
    }

    function toggleExpanded(id) {
        listAnimationMs = 250
        expandedID = expandedID === id ? "" : id
    }

    function toggleCurrent() {
        if (list.currentIndex >= 0 && list.currentIndex < rows.count)
            toggleExpanded(rows.ids[list.currentIndex])
    }

    function expandFirst() {
        if (rows.count === 0)
            return
        listAnimationMs = 250
        expandedID = rows.ids[0]
        list.positionViewAtBeginning()
    }

    function toggleCompare(id) {
        const selection = compareSelection.slice()
        const at = selection.indexOf(id)
        if (at >= 0)
            selection.splice(at, 1)
        else if (selection.length >= 3)
            return
        else
            selection.push(id)
        compareSelection = selection
    }

    function cycleSort() {
        listAnimationMs = 200
        sortKey = ViewHelpers.nextSortKey(sortKey)
    }

    onShowMoreChanged: if (showMore) morePopover.active = true
    onShowCalculatorChanged: showSheet(calculatorSheet, showCalculator)
    onShowCompareSheetChanged: showSheet(compareSheet, showCompareSheet)
    onShowChangesChanged: showSheet(changesSheet, showChanges)

    // Shows one model in the list, expanded, with the keyboard on its row (a line of the
    // Changes sheet asks for it). Where the filter leaves the model out, a search for its id
    // brings it, from the catalogue if need be.
    function openModel(id) {
        showChanges = false
        if (rows.indexOf(id) < 0) {
            searchVisible = true
            searchText = id
        }
        const at = rows.indexOf(id)
        if (at < 0)
            return
        listAnimationMs = 250
        expandedID = id
        list.currentIndex = at
        list.positionViewAtIndex(at, ListView.Beginning)
        list.forceActiveFocus()
    }

    // A sheet's window is built the first time it is asked for: most openings of the popover
    // never show one, and building two windows would slow down every first opening.
    function showSheet(loader, shown) {
        if (shown) {
            loader.active = true
            loader.item.present()
        } else if (loader.item) {
            loader.item.close()
        }
    }

    Shortcut {
        sequence: "Ctrl+F"
        onActivated: root.toggleSearch()
    }

    // The shortcuts the item's menu shows beside its entries. A panel only draws them there;
    // they work here, where the keyboard is.
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: root.preferencesRequested()
    }
    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.store.refreshNow()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: root.quitRequested()
    }
    // The Changes sheet, as the More popover shows beside its entry.
    Shortcut {
        sequence: "Ctrl+H"
        onActivated: root.showChanges = true
    }

    RowMemory {
        id: rowMemory
    }

    ModelListModel {
        id: rows
        models: root.store.models
        // A search reaches the whole catalogue the store keeps.
        catalogueStore: root.store
        filter: root.filter
        sortKey: root.sortKey
        searchText: root.searchText
        pinnedIds: Pins.ids
        // While the user prices models for their workload, rows show its price and the price
        // sort follows it.
        workload: WorkloadSettings.appliedText
    }

    // The background, in the popover's outline: rounded where the window is translucent,
    // square where it is not (rounding on an opaque window would leave wedges of the window's
    // colour in the corners). The footer's background follows the outline at the bottom.
    // The sections keep their content at least the radius in from the sides and the list
    // never reaches the top or bottom edge, so these two backgrounds are all that is drawn
    // where the outline cuts the corners: rounding them clips the whole view to it.
    Rectangle {
        anchors.fill: parent
        radius: root.outlineRadius
        color: Tokens.bg0
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 10

            TickingLogo {
                running: root.shown
            }

            ColumnLayout {
                spacing: 1
                Text {
                    text: "Lumenrow"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Tokens.text
                }
                Text {
                    id: subtitle
                    objectName: "subtitle"
                    // The age is measured again whenever this count moves: when the popover
                    // is shown, on each tick while it is, and when anything the view shows
                    // changes. Nothing ticks while the popover is hidden.
                    property int measured: 0
                    readonly property var viewState: [
                        root.shown, root.filter, root.sortKey, root.expandedID, root.newPage,
                        root.showMore, root.searchText, root.searchVisible, root.showCalculator,
                        root.compareSelection, root.showCompareSheet, Pins.ids, root.store.isLoading
                    ]
                    onViewStateChanged: measured += 1
                    text: (measured, ViewHelpers.subtitle(root.store.models.length, root.store.isLoading,
                                                          root.store.lastFetch))
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: Tokens.dim

                    Timer {
                        interval: root.ageRefreshMs
                        repeat: true
                        running: root.shown
                        onTriggered: subtitle.measured += 1
                    }
                }
            }

            Item { Layout.fillWidth: true }

            // LIVE with a pulsing green dot while the data is current; STALE in the warning
            // colour, still, when it is old or the last fetch failed; OFFLINE, faint, while
            // there is no data at all. The tool tip says why it is not live.
            Row {
                id: freshness
                objectName: "freshnessIndicator"
                readonly property var badge: ViewHelpers.freshnessBadge(root.store.freshness,
                                                                        root.store.lastError)
                readonly property bool live: badge.reason === ""
                spacing: 5
                Pulsing {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: freshness.live
                    minOpacity: 0.5
                    running: root.shown && freshness.live
                    GlowDot {
                        diameter: 6
                        glowRadius: 4
                        color: Tokens.good
                    }
                }
                Rectangle {
                    objectName: "freshnessDot"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !freshness.live
                    width: 6
                    height: 6
                    radius: 3
                    color: Tokens[freshness.badge.tone]
                }
                Text {
                    objectName: "freshnessText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: freshness.badge.text
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    font.letterSpacing: 0.5
                    color: Tokens[freshness.badge.tone]
                }

                HoverHandler {
                    id: freshnessHover
                    enabled: !freshness.live
                }
                ToolTip.visible: freshnessHover.hovered && ToolTip.text !== ""
                ToolTip.delay: 400
                ToolTip.text: freshness.badge.reason
            }

            HeaderButton {
                objectName: "searchToggle"
                icon: "magnifyingglass"
                iconColor: root.searchVisible ? Tokens.accent : Tokens.dim
                border.color: root.searchVisible
                              ? Qt.rgba(Tokens.accent.r, Tokens.accent.g, Tokens.accent.b, 0.4)
                              : Tokens.line
                onClicked: root.toggleSearch()
            }

            HeaderButton {
                id: refreshButton
                objectName: "refreshButton"
                icon: "arrow.clockwise"
                iconColor: Tokens.dim
                border.color: Tokens.line
                onClicked: root.store.refreshNow()

                // A full turn a second while loading; when loading ends the turn under way
                // completes and the icon rests at 0.
                NumberAnimation {
                    id: spin
                    target: refreshButton
                    property: "iconRotation"
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: root.store.isLoading && root.shown
                    onStopped: {
                        const left = 360 - refreshButton.iconRotation
                        if (left > 0 && left < 360 && root.shown) {
                            settle.duration = left / 360 * 1000
                            settle.start()
                        } else {
                            refreshButton.iconRotation = 0
                        }
                    }
                }
                SequentialAnimation {
                    id: settle
                    property int duration: 0
                    NumberAnimation { target: refreshButton; property: "iconRotation"; to: 360; duration: settle.duration }
                    PropertyAction { target: refreshButton; property: "iconRotation"; value: 0 }
                }
            }
        }

        Divider { Layout.fillWidth: true }

        // Search bar
        Item {
            id: searchBar
            objectName: "searchBar"
            Layout.fillWidth: true
            Layout.preferredHeight: root.searchVisible ? searchRow.implicitHeight + 12 + 1 : 0
            visible: Layout.preferredHeight > 0
            clip: true
            opacity: root.searchVisible ? 1 : 0

            Behavior on Layout.preferredHeight {
                NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
            }
            Behavior on opacity {
                NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
            }

            Rectangle {
                x: 14
                y: 6
                width: parent.width - 28
                height: searchRow.implicitHeight
                radius: 2
                color: Tokens.chipBg
                border.width: 1
                border.color: Tokens.line

                RowLayout {
                    id: searchRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 6

                    Icon {
                        name: "magnifyingglass"
                        size: 11
                        color: Tokens.faint
                    }
                    TextField {
                        id: searchField
                        objectName: "searchField"
                        Layout.fillWidth: true
                        // A closed bar takes no keys, also while it folds away.
                        enabled: root.searchVisible
                        topPadding: 6
                        bottomPadding: 6
                        leftPadding: 0
                        rightPadding: 0
                        background: null
                        placeholderText: "Filter models…"
                        placeholderTextColor: Tokens.faint
                        color: Tokens.text
                        selectionColor: Tokens.accentFill
                        selectedTextColor: Tokens.onAccent
                        font.pixelSize: 12
                        text: root.searchText
                        onTextChanged: root.searchText = text
                        onAccepted: root.expandFirst()
                        Keys.onDownPressed: {
                            list.currentIndex = 0
                            list.forceActiveFocus()
                        }
                    }
                    Icon {
                        objectName: "clearSearch"
                        visible: root.searchText !== ""
                        name: "xmark.circle.fill"
                        size: 11
                        color: Tokens.faint
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -3
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.searchText = ""
                        }
                    }
                }
            }

            Divider {
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }

        // Recently added models, while there are some and no search is typed.
        NewModelsStrip {
            id: strip
            objectName: "newModelsStrip"
            Layout.fillWidth: true
            visible: root.store.newModels.length > 0 && root.searchText === ""
            models: root.store.newModels
            page: root.newPage
            siteRoot: root.siteRoot
            onPageRequested: p => root.newPage = p
        }
        Divider {
            Layout.fillWidth: true
            visible: strip.visible
        }

        // Filter chips and the More button
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 5

            Repeater {
                model: ViewHelpers.chipFilters
                FilterChip {
                    required property string modelData
                    objectName: "chip_" + modelData
                    label: modelData
                    selected: root.filter === modelData
                    onClicked: root.setFilter(modelData, 200)
                }
            }

            Item { Layout.fillWidth: true }

            MoreButton {
                id: moreButton
                objectName: "moreButton"
                label: ViewHelpers.moreLabel(root.filter)
                active: ViewHelpers.isMoreFilter(root.filter)
                open: root.showMore
                onClicked: root.showMore = !root.showMore

                // Built the first time it is asked for, like the sheets.
                Loader {
                    id: morePopover
                    active: false
                    sourceComponent: MorePopover {
                        objectName: "morePopover"
                        x: moreButton.width - width
                        y: moreButton.height + 4
                        current: root.filter
                        visible: root.showMore
                        onClosed: root.showMore = false
                        onChosen: raw => {
                            root.setFilter(raw, 180)
                            root.showMore = false
                        }
                        onChangesRequested: {
                            root.showMore = false
                            root.showChanges = true
                        }
                    }
                }
            }
        }

        Divider { Layout.fillWidth: true }

        // The list
        ListView {
            id: list
            objectName: "modelList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: rows
            reuseItems: false
            // The keyboard walks the rows with the arrow keys (Tab or Down from the search
            // field brings it here); Return or Space expands the current row, Up from the
            // first row goes back to the search field.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: -1
            highlightMoveDuration: 0
            // The list does not chase its current row: a row tapped earlier and then moved by a
            // new sort or filter must not scroll the list away from where the user is looking.
            // The keyboard brings its row into view itself (below).
            highlightFollowsCurrentItem: false
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            onCurrentIndexChanged: if (activeFocus && currentIndex >= 0)
                                       positionViewAtIndex(currentIndex, ListView.Contain)
            Keys.onReturnPressed: root.toggleCurrent()
            Keys.onEnterPressed: root.toggleCurrent()
            Keys.onSpacePressed: root.toggleCurrent()
            Keys.onUpPressed: event => {
                if (currentIndex <= 0 && root.searchVisible)
                    searchField.forceActiveFocus()
                else
                    event.accepted = false
            }

            delegate: ModelRow {
                id: delegateRow
                // While a search is typed, the rows of other catalogue entries follow the list's
                // under their heading, which the first of them carries; they count from 1.
                readonly property int sectionStart: rows.count - rows.catalogueCount
                rank: fromCatalogue ? index - sectionStart + 1 : index + 1
                heading: fromCatalogue && index === sectionStart
                         ? "From the catalogue · " + rows.catalogueCount : ""
                maxScore: rows.maxScore
                isExpanded: root.expandedID === modelId
                isSelectedForCompare: root.compareSelection.indexOf(modelId) >= 0
                siteRoot: root.siteRoot
                rememberedFill: rowMemory.barFill(modelId)
                copied: rowMemory.copiedIds.indexOf(modelId) >= 0
                // Reading `count` and `alerts` makes these follow the history and the alert
                // list as they change. Only an expanded row shows its history.
                pricePoints: isExpanded ? (PriceHistory.count, PriceHistory.recentPrices(modelId, 30))
                                        : []
                alertThreshold: {
                    NotificationService.alerts
                    const alert = NotificationService.alertFor(modelId)
                    return alert ? alert.threshold : null
                }
                onTapped: {
                    list.currentIndex = index
                    root.toggleExpanded(modelId)
                }
                onToggleCompare: root.toggleCompare(modelId)
                onBarFillStarted: fill => rowMemory.rememberBarFill(modelId, fill)
                onIdCopied: rowMemory.confirmCopy(modelId)
                onSetAlert: threshold => NotificationService.setAlert(modelId, threshold)
                onRemoveAlert: NotificationService.removeAlert(modelId)
                inMyList: UserModels.ids.indexOf(modelId) >= 0
                onMyListChangeRequested: add => add ? UserModels.add(modelId) : UserModels.remove(modelId)
                onMenuVisibleChanged: open => root.openMenus += open ? 1 : -1
            }

            add: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: root.listAnimationMs; easing.type: Easing.OutQuad }
            }
            remove: Transition {
                NumberAnimation { property: "opacity"; to: 0; duration: root.listAnimationMs; easing.type: Easing.OutQuad }
            }
            displaced: Transition {
                NumberAnimation { property: "y"; duration: root.listAnimationMs; easing.type: Easing.OutQuad }
                NumberAnimation { property: "opacity"; to: 1; duration: root.listAnimationMs; easing.type: Easing.OutQuad }
            }
            move: Transition {
                NumberAnimation { property: "y"; duration: root.listAnimationMs; easing.type: Easing.OutQuad }
            }

            // With no row to show: that the catalogue is on its way, that a filter hides every
            // model, or (below) that it cannot be reached.
            readonly property var placeholder: ViewHelpers.listPlaceholder(
                rows.count, root.store.models.length, root.store.isLoading, root.store.lastFetch,
                root.store.lastError)

            Text {
                objectName: "emptyText"
                visible: text !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                y: 40
                text: list.placeholder.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.faint
            }

            // No data at all, and the last fetch failed: what happened and a way to try again.
            Column {
                id: unreachable
                objectName: "unreachableState"
                visible: list.placeholder.kind === "unreachable"
                x: 24
                y: 40
                width: parent.width - 48
                spacing: 8

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "The model catalogue cannot be reached."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Tokens.dim
                }
                Text {
                    objectName: "unreachableError"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.store.lastError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    font.pixelSize: 10
                    color: Tokens.faint
                }
                ActionChip {
                    objectName: "tryAgainButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "arrow.clockwise"
                    title: "Try Again"
                    onClicked: root.store.refreshNow()
                }
            }
        }

        Divider { Layout.fillWidth: true }

        // Footer
        Item {
            objectName: "footer"
            Layout.fillWidth: true
            implicitHeight: footerColumn.implicitHeight + 20

            // The panel colour, with the popover's outline at the bottom.
            Item {
                anchors.fill: parent
                clip: true
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.height + radius
                    radius: root.outlineRadius
                    color: Tokens.panel
                }
            }

            ColumnLayout {
                id: footerColumn
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 7

                // The API key's own spending, with a key: what it has spent and what is left of
                // its limit, refreshed with the catalogue. A refused key says so instead.
                RowLayout {
                    id: keyLine
                    objectName: "keySpendLine"
                    readonly property var status: root.keyStatus
                    readonly property bool refused: status !== null && status.state === "keyRefused"
                    Layout.fillWidth: true
                    visible: status !== null && (status.summary !== "" || refused)
                    spacing: 4

                    Icon {
                        name: "key"
                        size: 10.5
                        color: keyLine.refused ? Tokens.warn : Tokens.faint
                    }
                    Text {
                        objectName: "keySpendText"
                        Layout.fillWidth: true
                        text: !keyLine.status ? "" : keyLine.refused ? keyLine.status.lastError
                                                                     : keyLine.status.summary
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 10
                        color: keyLine.refused ? Tokens.warn : Tokens.dim
                    }
                    Text {
                        objectName: "keyResetText"
                        visible: !keyLine.refused && text !== ""
                        text: keyLine.status && keyLine.status.limitReset !== ""
                              ? "resets " + keyLine.status.limitReset : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: Tokens.faint
                    }
                }

                // The prices are for the user's workload: what it is, one click (or Return)
                // from its settings in Preferences.
                Item {
                    id: workloadLine
                    objectName: "workloadLine"
                    Layout.fillWidth: true
                    implicitHeight: workloadRow.implicitHeight
                    visible: WorkloadSettings.inUse
                    activeFocusOnTab: visible
                    Keys.onReturnPressed: root.preferencesRequested()
                    Keys.onEnterPressed: root.preferencesRequested()
                    Keys.onSpacePressed: root.preferencesRequested()

                    RowLayout {
                        id: workloadRow
                        width: parent.width
                        spacing: 4
                        Icon {
                            name: "slider.horizontal.3"
                            size: 10.5
                            color: Tokens.accent
                        }
                        Text {
                            objectName: "workloadText"
                            Layout.fillWidth: true
                            text: "Priced for your workload: " + WorkloadSettings.description
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 10
                            font.underline: workloadArea.containsMouse || workloadLine.activeFocus
                            color: Tokens.dim
                        }
                    }
                    MouseArea {
                        id: workloadArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.preferencesRequested()
                        ToolTip.visible: containsMouse
                        ToolTip.delay: 600
                        ToolTip.text: "Change the workload or turn it off in Preferences"
                    }
                }
                RowLayout {
                    id: footerRow
                    Layout.fillWidth: true
                    spacing: 12

                    Row {
                        Text {
                            text: "Sorted by "
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: Tokens.faint
                        }
                        Text {
                            objectName: "sortKeyText"
                            text: root.sortKey
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.bold: true
                            color: Tokens.dim
                        }
                    }

                    Item { Layout.fillWidth: true }

                    FooterLabel {
                        objectName: "calculatorButton"
                        icon: "function"
                        text: "Calculator"
                        color: Tokens.dim
                        clickable: true
                        onClicked: root.showCalculator = true
                    }

                    FooterLabel {
                        objectName: "compareControl"
                        readonly property int count: root.compareSelection.length
                        icon: count >= 2 ? "square.split.2x1.fill" : "square.split.2x1"
                        text: count >= 2 ? "Compare " + count
                                         : count === 1 ? "Select 1 more to compare" : "Select to compare"
                        bold: count >= 2
                        color: count >= 2 ? Tokens.accent : count === 1 ? Tokens.accent : Tokens.faint
                        opacity: count === 1 ? 0.7 : 1
                        clickable: count >= 2
                        toolTip: count === 0
                                 ? "Tap the ▱ icon next to any model to add it to a side-by-side comparison"
                                 : ""
                        onClicked: root.showCompareSheet = true
                    }

                    FooterLabel {
                        objectName: "sortButton"
                        text: "sort"
                        color: Tokens.dim
                        clickable: true
                        onClicked: root.cycleSort()
                    }
                }
            }
        }
    }

    Loader {
        id: calculatorSheet
        active: false
        sourceComponent: Sheet {
            objectName: "calculatorSheet"
            title: "Cost Calculator"
            transientParent: root.Window.window
            content: Component {
                CostCalculatorView {
                    store: root.store
                    onDone: root.showCalculator = false
                }
            }
            onVisibleChanged: if (!visible) root.showCalculator = false
        }
    }

    Loader {
        id: compareSheet
        active: false
        sourceComponent: Sheet {
            objectName: "compareSheet"
            title: "Compare"
            transientParent: root.Window.window
            content: Component {
                CompareView {
                    store: root.store
                    selectedIds: [...root.compareSelection]
                    onDone: root.showCompareSheet = false
                }
            }
            onVisibleChanged: if (!visible) root.showCompareSheet = false
        }
    }

    Loader {
        id: changesSheet
        active: false
        sourceComponent: Sheet {
            objectName: "changesSheet"
            title: "Changes"
            transientParent: root.Window.window
            content: Component {
                ChangesView {
                    store: root.store
                    onDone: root.showChanges = false
                    onOpenRequested: id => root.openModel(id)
                }
            }
            onVisibleChanged: if (!visible) root.showChanges = false
        }
    }
}
