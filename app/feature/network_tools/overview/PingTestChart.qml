pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The ping page's latency chart: grid lines every 20 ms with their labels on the left, the
// probe positions below, the line with its tinted area, and a dot per successful probe. The
// scales come from PingTestController.chart (0..1 on both axes).
Item {
    id: chart

    property var scales: ({})
    readonly property var points: scales.points || []
    readonly property var grid: scales.grid || []
    readonly property var xLabels: scales.xLabels || []
    readonly property real plotLeft: 44
    readonly property real plotBottom: height - 20
    readonly property real plotWidth: Math.max(0, width - plotLeft - 12)
    readonly property real plotHeight: Math.max(0, plotBottom - 8)

    function px(x) { return plotLeft + x * plotWidth }
    function py(y) { return plotBottom - y * plotHeight }

    // Changes animate briefly, as the dots slide to their new scale.
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Repeater {
        model: chart.grid
        delegate: Item {
            id: gridLine
            required property var modelData
            Rectangle {
                x: chart.plotLeft
                y: chart.py(gridLine.modelData.y)
                width: chart.plotWidth
                height: 1
                color: FaceATheme.divider
            }
            Text {
                x: 0
                width: chart.plotLeft - 6
                horizontalAlignment: Text.AlignRight
                y: chart.py(gridLine.modelData.y) - height / 2
                text: gridLine.modelData.label
                color: FaceATheme.textSecondary
                font.pixelSize: 10
            }
        }
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const pts = chart.points
            if (pts.length === 0)
                return
            ctx.beginPath()
            ctx.moveTo(chart.px(pts[0].x), chart.plotBottom)
            for (let i = 0; i < pts.length; ++i)
                ctx.lineTo(chart.px(pts[i].x), chart.py(pts[i].y))
            ctx.lineTo(chart.px(pts[pts.length - 1].x), chart.plotBottom)
            ctx.closePath()
            ctx.fillStyle = Qt.rgba(0.96, 0.62, 0.04, 0.15)
            ctx.fill()
            ctx.beginPath()
            for (let j = 0; j < pts.length; ++j) {
                if (j === 0)
                    ctx.moveTo(chart.px(pts[j].x), chart.py(pts[j].y))
                else
                    ctx.lineTo(chart.px(pts[j].x), chart.py(pts[j].y))
            }
            ctx.strokeStyle = Theme.palette.warning
            ctx.lineWidth = 2
            ctx.stroke()
        }
    }
    onPointsChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()

    Repeater {
        model: chart.points
        delegate: Rectangle {
            id: dot
            required property var modelData
            required property int index
            objectName: "pingChartPoint"
            width: 8
            height: 8
            radius: 4
            color: Theme.palette.warning
            border.color: FaceATheme.surface
            border.width: 1
            x: chart.px(dot.modelData.x) - width / 2
            y: chart.py(dot.modelData.y) - height / 2
            Behavior on y { NumberAnimation { duration: 150 } }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: chart.plotBottom - dot.y + 4
                text: chart.xLabels[dot.index] || ""
                color: FaceATheme.textSecondary
                font.pixelSize: 10
            }
        }
    }
}
