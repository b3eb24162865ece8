import QtQuick
import QtTest
import Pricelark

TestCase {
    id: testCase
    name: "Widgets"
    width: 420
    height: 600
    visible: true
    when: windowShown

    Component {
        id: logoComponent
        TickingLogo {}
    }
    Component {
        id: pulsingComponent
        Pulsing {
            Rectangle { width: 6; height: 6 }
        }
    }
    Component {
        id: sparkComponent
        Sparkline { width: 100; height: 28 }
    }
    Component {
        id: iconComponent
        Icon {}
    }

    function test_logoTurnsAQuarterPerTickWithoutWrapping() {
        const logo = createTemporaryObject(logoComponent, testCase, { running: false })
        compare(logo.width, 28)
        compare(logo.height, 28)
        compare(logo.angle, 0)
        for (let i = 1; i <= 4; ++i) {
            logo.tick()
            compare(logo.angle, 90 * i)
        }
        compare(logo.angle, 360)
        tryCompare(logo, "shownAngle", 360, 2000)
        logo.tick()
        compare(logo.angle, 450)
    }

    // The settle overshoots the quarter turn a little before coming to rest on it.
    function test_logoSpringOvershoots() {
        const logo = createTemporaryObject(logoComponent, testCase, { running: false })
        let peak = 0
        logo.shownAngleChanged.connect(() => peak = Math.max(peak, logo.shownAngle))
        logo.tick()
        tryCompare(logo, "shownAngle", 90, 2000)
        verify(peak > 91 && peak < 105, "peak " + peak)
    }

    function test_logoTicksOnItsOwnOnlyWhileRunning() {
        const logo = createTemporaryObject(logoComponent, testCase, { running: true })
        tryCompare(logo, "angle", 90, 2500)
        logo.running = false
        wait(1800)
        compare(logo.angle, 90)
    }

    function test_pulsingBreathes() {
        const pulsing = createTemporaryObject(pulsingComponent, testCase, { minOpacity: 0.5 })
        tryVerify(() => pulsing.opacity < 0.52 && pulsing.scale < 0.86, 2500, "reaches the bottom")
        tryVerify(() => pulsing.opacity > 0.98 && pulsing.scale > 0.99, 2500, "comes back")
        pulsing.running = false
        compare(pulsing.opacity, 1)
        compare(pulsing.scale, 1)
    }

    function test_sparklinePoints() {
        const spark = createTemporaryObject(sparkComponent, testCase, { points: [2, 1, 3] })
        compare(spark.linePoints.length, 3)
        compare(spark.linePoints[1].x, 50)
        compare(spark.linePoints[1].y, 28)
        compare(spark.linePoints[2].y, 0)
        // The area closes along the bottom edge.
        compare(spark.areaPoints.length, 5)
        compare(spark.areaPoints[3], Qt.point(100, 28))
        compare(spark.areaPoints[4], Qt.point(0, 28))
    }

    function test_iconsDrawFromTheFont() {
        const icon = createTemporaryObject(iconComponent, testCase, { name: "star.fill", size: 10 })
        compare(icon.font.family, Icons.family)
        compare(icon.text, "\ue838")
        verify(icon.implicitWidth > 0)
        icon.name = "square.split.2x1"
        compare(icon.rotation, 90)
    }
}
