import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pricelark
import Pricelark.Stores

// The preferences window: one "General" section whose four controls write straight to Prefs,
// and follow it when the same preferences change elsewhere. A control's own change of its
// value replaces the binding, so each handler binds the control to Prefs again after writing.
// The light theme is the popover's: this window keeps the desktop's own appearance, so
// toggling it changes nothing here but the switch.
Window {
    id: window

    Tokens.followsDesktop: true

    readonly property var titleStyles: [
        { text: "Top model + price", value: "name+price" },
        { text: "Top model only", value: "name" },
        { text: "Cheapest + price", value: "cheapest" },
        { text: "Icon only", value: "iconOnly" }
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

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Tokens.line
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

        Text {
            text: "General"
            color: Tokens.dim
            font.pixelSize: 11
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            Layout.leftMargin: 4
        }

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
    }
}
