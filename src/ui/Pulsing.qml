import QtQuick

// Makes its content breathe: opacity down to `minOpacity` and scale down to 0.85 over 1.2 s,
// then back over 1.2 s, for as long as `running` (bind it to the window being shown, so a
// hidden popover does not keep the process awake).
Item {
    id: pulsing
    property real minOpacity: 0.5
    property bool running: true

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    SequentialAnimation {
        running: pulsing.running && pulsing.visible
        loops: Animation.Infinite
        onStopped: {
            pulsing.opacity = 1
            pulsing.scale = 1
        }
        ParallelAnimation {
            NumberAnimation { target: pulsing; property: "opacity"; to: pulsing.minOpacity; duration: 1200; easing.type: Easing.InOutQuad }
            NumberAnimation { target: pulsing; property: "scale"; to: 0.85; duration: 1200; easing.type: Easing.InOutQuad }
        }
        ParallelAnimation {
            NumberAnimation { target: pulsing; property: "opacity"; to: 1; duration: 1200; easing.type: Easing.InOutQuad }
            NumberAnimation { target: pulsing; property: "scale"; to: 1; duration: 1200; easing.type: Easing.InOutQuad }
        }
    }
}
