import QtQuick
import Pricelark

// One symbol of the icon table (Icons), drawn from the icon font. `size` is the symbol's
// nominal point size, as for text; the glyph is drawn a little larger so that it matches the
// visual weight of text at that size.
Text {
    id: icon
    property string name
    property real size: 11

    text: name ? Icons.glyph(name) : ""
    font.family: Icons.family
    font.pixelSize: Math.round(size * 1.25)
    rotation: Icons.rotation(name)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
