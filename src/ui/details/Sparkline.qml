import QtQuick
import QtQuick.Shapes
import Pricelark

// A series of numbers drawn left to right as a line over a translucent area, scaled to the
// item's size. No axes, labels or interaction.
Item {
    id: spark
    property var points: []
    property color lineColor: Tokens.accent
    property real fillOpacity: 0.18

    readonly property var linePoints: ViewHelpers.sparkPoints(width, height, points)
    readonly property var areaPoints: linePoints.concat([Qt.point(width, height), Qt.point(0, height)])

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillRule: ShapePath.WindingFill
            fillColor: Qt.rgba(spark.lineColor.r, spark.lineColor.g, spark.lineColor.b,
                               spark.lineColor.a * spark.fillOpacity)
            PathPolyline { path: spark.areaPoints }
        }

        ShapePath {
            strokeColor: spark.lineColor
            strokeWidth: 1.2
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            PathPolyline { path: spark.linePoints }
        }
    }
}
