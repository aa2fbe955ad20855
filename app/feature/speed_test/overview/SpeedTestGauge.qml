import QtQuick
import Tavrel.App

// A speed gauge: a ring in its colour over a faint track, filled to `fill` (the controller's
// value on the 200 Mbps scale), and the value, "Mbps" and the label in its middle.
Item {
    id: gauge

    property string valueText: "0.0"
    property real fill: 0
    property string label: ""
    property color tint: Theme.palette.metricPrimary
    property real size: 140

    width: size
    height: size

    Canvas {
        id: ring
        anchors.fill: parent
        property real fill: gauge.fill
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = width / 2 - 8
            ctx.lineWidth = 10
            ctx.strokeStyle = Qt.rgba(gauge.tint.r, gauge.tint.g, gauge.tint.b, 0.15)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            if (fill > 0) {
                ctx.strokeStyle = gauge.tint
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * fill)
                ctx.stroke()
            }
        }
    }
    Column {
        anchors.centerIn: parent
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.valueText
            color: gauge.tint
            font.pixelSize: 24
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Mbps"
            color: PagePalette.textSecondary
            font.pixelSize: 12
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.label
            color: PagePalette.textSecondary
            font.pixelSize: 13
        }
    }
}
