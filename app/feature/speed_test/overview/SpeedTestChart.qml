pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The live speed chart: both series over the whole run, axis labels as the controller gives
// them (seconds along the bottom, four to six round speeds up the left).
Item {
    id: chart

    property var model: ({ empty: true })

    height: 200

    Text {
        anchors.centerIn: parent
        visible: chart.model.empty === true
        text: "等待测速数据..."
        color: PagePalette.textSecondary
        font.pixelSize: 14
    }
    Item {
        id: plot
        visible: chart.model.empty !== true
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.bottomMargin: 22
        anchors.topMargin: 6
        anchors.rightMargin: 8

        Repeater {
            model: chart.model.yLabels || []
            delegate: Item {
                id: yRow
                required property var modelData
                width: plot.width
                y: plot.height - plot.height * yRow.modelData.value / chart.model.yMax
                Rectangle { width: parent.width; height: 1; color: PagePalette.divider }
                Text {
                    x: -width - 6
                    y: -height / 2
                    text: yRow.modelData.text
                    color: PagePalette.textSecondary
                    font.pixelSize: 10
                }
            }
        }
        Repeater {
            model: chart.model.xLabels || []
            delegate: Text {
                id: xLabel
                required property var modelData
                x: plot.width * xLabel.modelData.value / chart.model.xMax - width / 2
                y: plot.height + 4
                text: xLabel.modelData.text
                color: PagePalette.textSecondary
                font.pixelSize: 10
            }
        }
        Canvas {
            id: lines
            anchors.fill: parent
            property var model: chart.model
            onModelChanged: requestPaint()
            onWidthChanged: requestPaint()
            function series(ctx, points, colour, fill) {
                if (!points || points.length === 0) return
                const sx = width / model.xMax
                const sy = height / model.yMax
                ctx.beginPath()
                ctx.moveTo(points[0].x * sx, height - points[0].y * sy)
                for (let i = 1; i < points.length; ++i) ctx.lineTo(points[i].x * sx, height - points[i].y * sy)
                ctx.strokeStyle = colour
                ctx.lineWidth = 2
                ctx.stroke()
                ctx.lineTo(points[points.length - 1].x * sx, height)
                ctx.lineTo(points[0].x * sx, height)
                ctx.closePath()
                ctx.fillStyle = fill
                ctx.fill()
            }
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (!model || model.empty) return
                series(ctx, model.download, Theme.palette.metricPrimary, "rgba(33, 150, 243, 0.12)")
                series(ctx, model.upload, Theme.palette.metricPositive, "rgba(76, 175, 80, 0.12)")
            }
        }
    }
}
