import QtQuick
import QtQuick.Shapes

// A small filled circle with a soft glow of its own colour around it (a drawn halo, so it
// renders the same with every scene graph backend).
Item {
    id: dot
    property real diameter: 6
    property real glowRadius: 4
    property color color
    property real glowOpacity: 0.6

    implicitWidth: diameter
    implicitHeight: diameter

    Shape {
        readonly property real r: dot.diameter / 2 + dot.glowRadius
        x: dot.diameter / 2 - r
        y: dot.diameter / 2 - r
        width: 2 * r
        height: 2 * r
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: dot.diameter / 2 + dot.glowRadius
                centerY: centerX
                centerRadius: centerX
                focalX: centerX
                focalY: centerX
                GradientStop { position: 0; color: Qt.rgba(dot.color.r, dot.color.g, dot.color.b, dot.glowOpacity) }
                GradientStop { position: 0.45; color: Qt.rgba(dot.color.r, dot.color.g, dot.color.b, dot.glowOpacity * 0.5) }
                GradientStop { position: 1; color: Qt.rgba(dot.color.r, dot.color.g, dot.color.b, 0) }
            }
            PathAngleArc {
                centerX: dot.diameter / 2 + dot.glowRadius
                centerY: centerX
                radiusX: centerX
                radiusY: centerX
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    Rectangle {
        width: dot.diameter
        height: dot.diameter
        radius: dot.diameter / 2
        color: dot.color
    }
}
