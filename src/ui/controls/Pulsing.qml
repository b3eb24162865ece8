import QtQuick
import Pricelark

// Makes its content breathe: opacity down to `minOpacity` and scale down to 0.85 over 1.2 s,
// then back over 1.2 s, for as long as `running` (bind it to the window being shown, so a
// hidden popover does not keep the process awake). A slow movement of a small dot: a few
// frames a second on the shared frame clock draw it smoothly enough.
Item {
    id: pulsing
    property real minOpacity: 0.5
    property bool running: true

    readonly property real halfPeriod: 1.2
    property real startedAt: 0
    // 0 at rest, 1 at the bottom of a breath.
    readonly property real depth: frame.running
                                  ? (1 - Math.cos(Math.PI * (frame.time - startedAt) / halfPeriod)) / 2
                                  : 0

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    opacity: 1 - (1 - minOpacity) * depth
    scale: 1 - 0.15 * depth

    FrameTicker {
        id: frame
        running: pulsing.running && pulsing.visible
        framesPerSecond: 8
        onRunningChanged: if (running) pulsing.startedAt = now()
    }
}
