import QtQuick
import Pricelark

// A one-point separator line in the palette's line colour.
Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    color: Tokens.line
}
