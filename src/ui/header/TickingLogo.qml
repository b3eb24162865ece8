import QtQuick
import Pricelark

// The header's logo: a square tile with a hard shadow whose ✦ turns a quarter turn every
// 1.6 s, overshooting slightly and settling like a spring. Only the glyph turns, and only
// while it settles does it take frames from the shared frame clock; at rest it costs nothing.
Item {
    id: logo
    // Ticks only while true (bind it to the window being shown).
    property bool running: true
    // 90 × the number of ticks so far; never wrapped.
    property real angle: 0
    readonly property real cadence: 1.6

    // The spring's step response (response 0.22 s, damping fraction 0.55) drives the glyph
    // from the angle it showed at the last tick towards `angle`.
    readonly property real settleTime: 0.45
    property real springFrom: 0
    // Clock time of the last tick.
    property real tickedAt: -1
    readonly property real springTime: tickedAt < 0
                                       ? settleTime
                                       : Math.min(settleTime, Math.max(0, frame.time - tickedAt))
    readonly property bool settling: springTime < settleTime
    readonly property real shownAngle: settling
                                       ? springFrom + (angle - springFrom) * springStep(springTime)
                                       : angle

    function springStep(t) {
        const omega = 2 * Math.PI / 0.22
        const zeta = 0.55
        const omegaD = omega * Math.sqrt(1 - zeta * zeta)
        const decay = Math.exp(-zeta * omega * t)
        return 1 - decay * (Math.cos(omegaD * t) + zeta * omega / omegaD * Math.sin(omegaD * t))
    }

    function tick() {
        springFrom = shownAngle
        angle += 90
        tickedAt = frame.now()
    }

    implicitWidth: 28
    implicitHeight: 28

    FrameTicker {
        id: frame
        running: logo.settling
        // Enough for the overshoot to show: it lasts about a tenth of a second.
        framesPerSecond: 15
    }

    Timer {
        interval: logo.cadence * 1000
        repeat: true
        running: logo.running
        onTriggered: logo.tick()
    }

    Rectangle {
        x: 2
        y: 2
        width: 28
        height: 28
        radius: 3
        color: Tokens.text
    }

    Rectangle {
        width: 28
        height: 28
        radius: 3
        color: Tokens.accentFill

        Text {
            anchors.centerIn: parent
            text: "✦"
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.bold: true
            color: Tokens.onAccent
            rotation: logo.shownAngle
        }
    }
}
