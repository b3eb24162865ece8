import QtQuick
import Pricelark

// The header's logo: a square tile with a hard shadow whose ✦ turns a quarter turn every
// 1.6 s, overshooting slightly and settling like a spring. Only the glyph turns.
Item {
    id: logo
    // Ticks only while true (bind it to the window being shown).
    property bool running: true
    // 90 × the number of ticks so far; never wrapped.
    property real angle: 0
    readonly property real cadence: 1.6

    // The spring's step response (response 0.22 s, damping fraction 0.55) drives the glyph
    // from the angle it shows towards `angle`.
    readonly property real settleTime: 0.45
    property real springFrom: 0
    property real springTime: settleTime
    readonly property real shownAngle: springTime >= settleTime
                                       ? angle
                                       : springFrom + (angle - springFrom) * springStep(springTime)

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
        settle.restart()
    }

    implicitWidth: 28
    implicitHeight: 28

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

    NumberAnimation {
        id: settle
        target: logo
        property: "springTime"
        from: 0
        to: logo.settleTime
        duration: logo.settleTime * 1000
    }

    Timer {
        interval: logo.cadence * 1000
        repeat: true
        running: logo.running
        onTriggered: logo.tick()
    }
}
