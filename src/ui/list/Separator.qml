import QtQuick
import Pricelark

// The "·" between the facts of a model row.
Text {
    text: "·"
    textFormat: Text.PlainText
    font.pixelSize: 10
    color: Tokens.faint
}
