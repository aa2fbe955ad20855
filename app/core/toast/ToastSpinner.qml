import QtQuick

// The loading toast's turning arc (the brand loading indicator takes its place once the
// shared elements have one).
Item {
    id: spinner

    property bool running: true

    implicitWidth: 22
    implicitHeight: 22

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2.5
            ctx.lineCap = "round"
            ctx.strokeStyle = "#33FFFFFF"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 2, 0, Math.PI * 2)
            ctx.stroke()
            ctx.strokeStyle = "#FFA78BFA"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 2, 0, Math.PI * 0.6)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
}
