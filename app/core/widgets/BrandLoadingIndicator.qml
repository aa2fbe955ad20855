import QtQuick
import Tavrel.App

// The one spinner of the application: the cat logo inside a ring that turns once every 900 ms.
Item {
    id: indicator

    property real size: 32
    property real logoSize: 22
    property real strokeWidth: 2
    property color trackColor: Theme.palette.dividerStrong
    property color arcColor: Theme.palette.textMuted

    implicitWidth: size
    implicitHeight: size

    onTrackColorChanged: ring.requestPaint()
    onArcColorChanged: ring.requestPaint()
    onStrokeWidthChanged: ring.requestPaint()

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = (indicator.size - indicator.strokeWidth) / 2
            const c = indicator.size / 2
            ctx.lineWidth = indicator.strokeWidth
            ctx.strokeStyle = Qt.rgba(indicator.trackColor.r, indicator.trackColor.g, indicator.trackColor.b, 0.38)
            ctx.beginPath()
            ctx.arc(c, c, r, 0, Math.PI * 2, false)
            ctx.stroke()
            ctx.lineCap = "round"
            ctx.strokeStyle = Qt.rgba(indicator.arcColor.r, indicator.arcColor.g, indicator.arcColor.b, 0.58)
            ctx.beginPath()
            ctx.arc(c, c, r, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * 0.725, false)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: indicator.visible && WindowExposure.exposed
        }
    }

    BrandLogo {
        anchors.centerIn: parent
        logoSize: indicator.logoSize
    }
}
