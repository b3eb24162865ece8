import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pricelark
import Pricelark.Stores

// The preferences window: a "General" section whose five controls write straight to Prefs,
// and follow it when the same preferences change elsewhere, a "Notifications" section whose
// three toggles do the same, a "Your workload" section that edits the user's workload
// (WorkloadSettings, the call the cost calculator edits too) and puts it in use, and an
// "OpenRouter" section for the optional API key. A control's own change of its value replaces
// the binding, so each handler binds the control to Prefs again after writing. The light theme
// is the popover's: this window keeps the desktop's own appearance, so toggling it changes
// nothing here but the switch.
//
// The key goes from its field to the secret store (ApiKeyStore) and the field is emptied at
// once: no property holds it afterwards, and the window only ever says whether one is saved,
// which it knows from the settings' mark without opening the secret store.
Window {
    id: window

    Tokens.followsDesktop: true

    readonly property var titleStyles: [
        { text: "Top model + price", value: "name+price" },
        { text: "Top model only", value: "name" },
        { text: "Cheapest + price", value: "cheapest" },
        { text: "Cheapest for my workload", value: "cheapestWorkload" },
        { text: "Icon only", value: "iconOnly" }
    ]
    readonly property var panelShowsChoices: [
        { text: "Label beside the star", value: "label" },
        { text: "Price in the icon", value: "icon" },
        { text: "Automatic", value: "automatic" }
    ]
    readonly property var cacheLifetimes: [
        { text: "None", value: "none" },
        { text: "5 minutes", value: "5m" },
        { text: "1 hour", value: "1h" }
    ]
    readonly property var refreshIntervals: [
        { text: "15 minutes", value: 15 },
        { text: "30 minutes", value: 30 },
        { text: "1 hour", value: 60 },
        { text: "6 hours", value: 360 }
    ]

    title: "Lumenrow — Preferences"
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 420
    height: form.implicitHeight + form.anchors.topMargin + 8
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Tokens.bg0

    component RowLabel: Text {
        color: Tokens.text
        font.pixelSize: 13
        textFormat: Text.PlainText
        Layout.fillWidth: true
    }

    component Picker: ComboBox {
        id: picker
        textRole: "text"
        valueRole: "value"
        implicitWidth: 170
        implicitHeight: 26
        font.pixelSize: 12
        background: Rectangle {
            radius: 4
            color: picker.down ? Tokens.lineHi : Tokens.chipBg
            border.width: picker.visualFocus ? 2 : 1
            border.color: picker.visualFocus ? Tokens.accent : Tokens.lineHi
        }
        contentItem: Text {
            leftPadding: 9
            rightPadding: picker.indicator.width + 4
            text: picker.displayText
            font: picker.font
            color: Tokens.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        indicator: Text {
            x: picker.width - width - 9
            anchors.verticalCenter: parent.verticalCenter
            text: "⌄"
            font.pixelSize: 12
            color: Tokens.dim
            textFormat: Text.PlainText
        }
        delegate: ItemDelegate {
            id: option
            required property var modelData
            required property int index
            width: picker.width
            height: 26
            highlighted: picker.highlightedIndex === index
            contentItem: Text {
                text: option.modelData.text
                font: picker.font
                color: option.highlighted ? Tokens.onAccent : Tokens.text
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
            }
            background: Rectangle {
                color: option.highlighted ? Tokens.accentFill : "transparent"
                radius: 3
            }
        }
        popup: Popup {
            y: picker.height + 2
            width: picker.width
            implicitHeight: contentItem.implicitHeight + 8
            padding: 4
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: picker.popup.visible ? picker.delegateModel : null
                currentIndex: picker.highlightedIndex
            }
            background: Rectangle {
                radius: 5
                color: Tokens.bg0
                border.width: 1
                border.color: Tokens.lineHi
            }
        }
    }

    component Toggle: Switch {
        id: toggle
        implicitWidth: 36
        implicitHeight: 20
        padding: 0
        indicator: Rectangle {
            implicitWidth: 36
            implicitHeight: 20
            radius: 10
            color: toggle.checked ? Tokens.accentFill : Tokens.chipBg
            border.width: toggle.visualFocus ? 2 : 1
            border.color: toggle.visualFocus ? Tokens.accent
                                             : (toggle.checked ? Tokens.accentFill : Tokens.lineHi)
            Rectangle {
                x: toggle.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 7
                color: toggle.checked ? Tokens.onAccent : Tokens.dim
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
        contentItem: Item {}
    }

    component Action: Button {
        id: action
        implicitHeight: 26
        leftPadding: 12
        rightPadding: 12
        font.pixelSize: 12
        background: Rectangle {
            radius: 4
            color: action.down ? Tokens.lineHi : Tokens.chipBg
            border.width: action.visualFocus ? 2 : 1
            border.color: action.visualFocus ? Tokens.accent : Tokens.lineHi
        }
        contentItem: Text {
            text: action.text
            font: action.font
            color: Tokens.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
        opacity: enabled ? 1 : 0.45
    }

    // One number of the workload: typed in the user's number format and taken on Return or
    // when the field is left, Up and Down step it. Text that is no number (or one above
    // `maximum`) is refused: the outline flashes and the stored value shows again.
    component NumberField: TextField {
        id: numberField
        // The WorkloadSettings property this field edits.
        property string key
        property real maximum: 10000000
        readonly property real value: WorkloadSettings[key]
        property bool refused: false

        function commit() {
            if (text !== ViewHelpers.formatNumber(value)) {
                const parsed = ViewHelpers.parseNumber(text)
                if (parsed === null || parsed > maximum) {
                    refused = true
                    refusedTimer.restart()
                } else {
                    WorkloadSettings[key] = parsed
                }
            }
            text = Qt.binding(() => ViewHelpers.formatNumber(numberField.value))
        }

        function step(direction) {
            commit()
            WorkloadSettings[key] = ViewHelpers.stepped(value, direction, maximum)
        }

        implicitWidth: 170
        implicitHeight: 26
        leftPadding: 9
        rightPadding: 9
        font.pixelSize: 12
        horizontalAlignment: TextInput.AlignRight
        text: ViewHelpers.formatNumber(value)
        color: enabled ? Tokens.text : Tokens.faint
        selectionColor: Tokens.accentFill
        selectedTextColor: Tokens.onAccent
        selectByMouse: true
        onEditingFinished: commit()
        Keys.onUpPressed: step(+1)
        Keys.onDownPressed: step(-1)
        background: Rectangle {
            radius: 4
            color: Tokens.chipBg
            border.width: numberField.activeFocus || numberField.refused ? 2 : 1
            border.color: numberField.refused ? Tokens.warn
                        : numberField.activeFocus ? Tokens.accent : Tokens.lineHi
        }
        Timer {
            id: refusedTimer
            interval: 1200
            onTriggered: numberField.refused = false
        }
    }

    component SectionTitle: Text {
        color: Tokens.dim
        font.pixelSize: 11
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
        Layout.leftMargin: 4
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Tokens.line
    }

    // What the key buttons last asked of the secret store, for the line that says it is busy.
    property string keyAction: ""

    function saveKey() {
        if (!saveKeyButton.enabled)
            return
        keyAction = "save"
        ApiKeyStore.save(keyField.text)
        keyField.clear()
    }

    function removeKey() {
        keyAction = "remove"
        ApiKeyStore.forget()
    }

    // The key's state in words: never the key, only whether one is kept and where.
    function keyStateText() {
        if (ApiKeyStore.busy)
            return keyAction === "save" ? "Saving…"
                 : keyAction === "remove" ? "Removing…" : "Reading the secret store…"
        if (ApiKeyStore.lastError !== "")
            return ApiKeyStore.lastError
        if (ApiKeyStore.state === "hasKey")
            return "A key is saved in the desktop's secret store."
        if (ApiKeyStore.state === "noKey")
            return "No key saved."
        return "Reading the secret store…"
    }

    function choiceOrAutomatic(value) {
        const index = indexOf(panelShowsChoices, value)
        return index >= 0 ? index : panelShowsChoices.length - 1
    }

    function indexOf(options, value) {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === value)
                return i
        }
        return -1
    }

    ColumnLayout {
        id: form
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 6
        // Escape closes the window, as it does a dialog. The form holds the focus when nothing
        // in it does, and an Escape meant for one of its controls' own pop-ups (a picker's
        // list) is taken by that pop-up and never gets here.
        focus: true
        Keys.onEscapePressed: window.close()

        SectionTitle { text: "General" }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight
            radius: 6
            color: Tokens.panel
            border.width: 1
            border.color: Tokens.line

            ColumnLayout {
                id: rows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 0

                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Menu bar title" }
                    Picker {
                        objectName: "titleStyle"
                        model: window.titleStyles
                        // An unknown stored style reads as the first one, as the label does.
                        currentIndex: Math.max(0, window.indexOf(window.titleStyles, Prefs.titleStyle))
                        onActivated: {
                            Prefs.titleStyle = currentValue
                            currentIndex = Qt.binding(() => Math.max(0, window.indexOf(window.titleStyles, Prefs.titleStyle)))
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Panel shows" }
                    Picker {
                        objectName: "panelShows"
                        model: window.panelShowsChoices
                        // An unknown stored value reads as the last choice, Automatic, as the
                        // store itself reads it.
                        currentIndex: window.choiceOrAutomatic(Prefs.panelShows)
                        onActivated: {
                            Prefs.panelShows = currentValue
                            currentIndex = Qt.binding(() => window.choiceOrAutomatic(Prefs.panelShows))
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Light theme" }
                    Toggle {
                        objectName: "lightTheme"
                        checked: Prefs.lightTheme
                        onToggled: {
                            Prefs.lightTheme = checked
                            checked = Qt.binding(() => Prefs.lightTheme)
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Refresh interval" }
                    Picker {
                        id: intervalPicker
                        objectName: "refreshInterval"
                        model: window.refreshIntervals
                        currentIndex: window.indexOf(window.refreshIntervals, Prefs.refreshIntervalMin)
                        // A value set elsewhere that is none of the offered ones is shown as is.
                        displayText: currentIndex >= 0 ? currentText
                                     : Prefs.refreshIntervalMin === 1 ? "1 minute"
                                     : Prefs.refreshIntervalMin + " minutes"
                        onActivated: {
                            Prefs.refreshIntervalMin = currentValue
                            currentIndex = Qt.binding(() => window.indexOf(window.refreshIntervals, Prefs.refreshIntervalMin))
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Launch at login" }
                    Toggle {
                        objectName: "launchAtLogin"
                        checked: Prefs.launchAtLogin
                        onToggled: {
                            Prefs.launchAtLogin = checked
                            // The autostart entry may refuse the change; show what holds.
                            checked = Qt.binding(() => Prefs.launchAtLogin)
                        }
                    }
                }
            }
        }

        SectionTitle {
            text: "Notifications"
            Layout.topMargin: 10
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: noticeRows.implicitHeight
            radius: 6
            color: Tokens.panel
            border.width: 1
            border.color: Tokens.line

            ColumnLayout {
                id: noticeRows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 0

                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "A watched model's price rose or fell" }
                    Toggle {
                        objectName: "notifyPriceChanges"
                        checked: Prefs.notifyPriceChanges
                        onToggled: {
                            Prefs.notifyPriceChanges = checked
                            checked = Qt.binding(() => Prefs.notifyPriceChanges)
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "A watched model leaves within 14 days" }
                    Toggle {
                        objectName: "notifyLeaving"
                        checked: Prefs.notifyLeaving
                        onToggled: {
                            Prefs.notifyLeaving = checked
                            checked = Qt.binding(() => Prefs.notifyLeaving)
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "A watched model was removed" }
                    Toggle {
                        objectName: "notifyRemoved"
                        checked: Prefs.notifyRemoved
                        onToggled: {
                            Prefs.notifyRemoved = checked
                            checked = Qt.binding(() => Prefs.notifyRemoved)
                        }
                    }
                }
            }
        }

        Text {
            objectName: "noticeNote"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            text: "Watched models are those of the list, pinned models and models with a price "
                  + "alert. Many changes at once are summed up in one notice."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.faint
        }

        SectionTitle {
            text: "Your workload"
            Layout.topMargin: 10
        }

        Rectangle {
            objectName: "workloadSection"
            Layout.fillWidth: true
            implicitHeight: workloadRows.implicitHeight
            radius: 6
            color: Tokens.panel
            border.width: 1
            border.color: Tokens.line

            ColumnLayout {
                id: workloadRows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 0

                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Price models for my workload" }
                    Toggle {
                        objectName: "workloadInUse"
                        checked: WorkloadSettings.inUse
                        onToggled: {
                            WorkloadSettings.inUse = checked
                            checked = Qt.binding(() => WorkloadSettings.inUse)
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Input tokens / call" }
                    NumberField {
                        objectName: "workloadInputTokens"
                        key: "inputTokens"
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Output tokens / call" }
                    NumberField {
                        objectName: "workloadOutputTokens"
                        key: "outputTokens"
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Cached input (%)" }
                    NumberField {
                        objectName: "workloadCachedPercent"
                        key: "cachedPercent"
                        maximum: 100
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "Cache lifetime" }
                    Picker {
                        objectName: "workloadCacheLifetime"
                        model: window.cacheLifetimes
                        currentIndex: Math.max(0, window.indexOf(window.cacheLifetimes, WorkloadSettings.cacheLifetime))
                        onActivated: {
                            WorkloadSettings.cacheLifetime = currentValue
                            currentIndex = Qt.binding(() => Math.max(0, window.indexOf(window.cacheLifetimes, WorkloadSettings.cacheLifetime)))
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel {
                        text: "Written to cache (%)"
                        color: WorkloadSettings.cacheLifetime !== "none" ? Tokens.text : Tokens.faint
                    }
                    // Only a call with a cache lifetime writes, and at most what the cached
                    // share leaves of the input.
                    NumberField {
                        objectName: "workloadWrittenPercent"
                        key: "writtenPercent"
                        enabled: WorkloadSettings.cacheLifetime !== "none"
                        maximum: 100 - WorkloadSettings.cachedPercent
                    }
                }
            }
        }

        Text {
            objectName: "workloadNote"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            text: "One typical call, the same as the cost calculator's. While it is in use, prices, "
                  + "the price sort, the label and the comparison are for it; otherwise they are "
                  + "blended: three input tokens per output token, none cached."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.faint
        }

        SectionTitle {
            text: "OpenRouter"
            Layout.topMargin: 10
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: keyRows.implicitHeight
            radius: 6
            color: Tokens.panel
            border.width: 1
            border.color: Tokens.line

            ColumnLayout {
                id: keyRows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 0

                RowLayout {
                    Layout.preferredHeight: 42
                    RowLabel { text: "OpenRouter API key" }
                    TextField {
                        id: keyField
                        objectName: "apiKeyField"
                        implicitWidth: 170
                        implicitHeight: 26
                        leftPadding: 9
                        rightPadding: 9
                        font.pixelSize: 12
                        echoMode: TextInput.Password
                        placeholderText: ApiKeyStore.hasKey ? "Type to replace" : "Optional"
                        placeholderTextColor: Tokens.faint
                        color: Tokens.text
                        selectionColor: Tokens.accentFill
                        selectedTextColor: Tokens.onAccent
                        background: Rectangle {
                            radius: 4
                            color: Tokens.chipBg
                            border.width: keyField.activeFocus ? 2 : 1
                            border.color: keyField.activeFocus ? Tokens.accent : Tokens.lineHi
                        }
                        onAccepted: window.saveKey()
                        // A key saved by a version that kept no mark of it is looked for
                        // here, where the user comes to the key, rather than at every start.
                        onActiveFocusChanged: {
                            if (activeFocus)
                                ApiKeyStore.lookForSavedKey()
                        }
                    }
                }
                Divider {}
                RowLayout {
                    Layout.topMargin: 9
                    Layout.bottomMargin: 9
                    spacing: 8
                    Text {
                        objectName: "apiKeyState"
                        Layout.fillWidth: true
                        text: window.keyStateText()
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        color: !ApiKeyStore.busy && ApiKeyStore.lastError !== "" ? Tokens.warn
                                                                                 : Tokens.dim
                    }
                    Action {
                        objectName: "removeApiKey"
                        text: "Remove"
                        enabled: ApiKeyStore.hasKey && !ApiKeyStore.busy
                        onClicked: window.removeKey()
                    }
                    Action {
                        id: saveKeyButton
                        objectName: "saveApiKey"
                        text: "Save"
                        // A look for an earlier key (going to the field starts one) does
                        // not hold up a key typed meanwhile: the save takes its place.
                        enabled: keyField.text !== ""
                                 && !(ApiKeyStore.busy && window.keyAction !== "")
                        onClicked: window.saveKey()
                    }
                }
            }
        }

        Text {
            objectName: "keyNote"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            text: "Optional. With a key, a model's details compare the prices of its providers and "
                  + "the popover shows what the key has spent. It is kept in the desktop's secret "
                  + "store, never in a file."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.faint
        }
    }
}
