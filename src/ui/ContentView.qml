import QtQuick

// The popover's root view.
Rectangle {
    id: root
    required property var store
    width: 420
    height: 600
    color: Tokens.bg0
}
