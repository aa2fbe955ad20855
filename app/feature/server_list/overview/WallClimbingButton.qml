import QtQuick
import Tavrel.App

// The demonstration dialog's status picture: a figure by a brick wall. It stands still while
// connecting; once connected it climbs the ladder, crosses the top and lands on the far side.
Item {
    id: picture

    property bool isConnected: false
    property real size: 120

    // The five animated values.
    property real pulse: 1.0
    property real climb: 0
    property real glow: 0.3
    property real wave: 0
    property real burst: 0

    width: size
    height: size

    // Animation objects aimed at the properties (not value sources), so the values above stay
    // the resting ones while disconnected.
    SequentialAnimation {
        running: picture.isConnected && WindowExposure.exposed
        loops: Animation.Infinite
        NumberAnimation { target: picture; property: "pulse"; from: 1.0; to: 1.05; duration: 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: picture; property: "pulse"; from: 1.05; to: 1.0; duration: 1000; easing.type: Easing.InOutQuad }
    }
    NumberAnimation {
        target: picture
        property: "climb"
        running: picture.isConnected && WindowExposure.exposed
        loops: Animation.Infinite
        from: 0
        to: 1
        duration: 4500
        easing.type: Easing.InOutQuad
    }
    SequentialAnimation {
        running: picture.isConnected && WindowExposure.exposed
        loops: Animation.Infinite
        NumberAnimation { target: picture; property: "glow"; from: 0.3; to: 0.8; duration: 750; easing.type: Easing.InOutQuad }
        NumberAnimation { target: picture; property: "glow"; from: 0.8; to: 0.3; duration: 750; easing.type: Easing.InOutQuad }
    }
    NumberAnimation {
        target: picture
        property: "wave"
        running: picture.isConnected && WindowExposure.exposed
        loops: Animation.Infinite
        from: 0
        to: 1
        duration: 2500
    }
    NumberAnimation {
        target: picture
        property: "burst"
        running: picture.isConnected && WindowExposure.exposed
        loops: Animation.Infinite
        from: 0
        to: 1
        duration: 2000
        easing.type: Easing.OutQuad
    }
    onIsConnectedChanged: if (!isConnected) {
        pulse = 1.0
        climb = 0
        glow = 0.3
    }

    // The green halo, only when connected.
    Rectangle {
        visible: picture.isConnected
        anchors.centerIn: parent
        width: picture.size * 4 / 3
        height: width
        radius: width / 2
        color: Qt.rgba(0.30, 0.69, 0.31, 0.4 * picture.glow)
    }

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: picture.size
        height: picture.size
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.15)
        border.width: 2
        border.color: Qt.rgba(1, 1, 1, 0.3)
        scale: picture.pulse

        Canvas {
            id: canvas
            anchors.fill: parent
            anchors.margins: 12
            property bool connected: picture.isConnected
            property real climb: picture.climb
            property real wave: picture.wave
            property real glow: picture.glow
            property real burst: picture.burst
            onConnectedChanged: canvas.requestPaint()
            onClimbChanged: canvas.requestPaint()
            onWaveChanged: canvas.requestPaint()
            onGlowChanged: canvas.requestPaint()
            onBurstChanged: canvas.requestPaint()

            onPaint: {
                const ctx = canvas.getContext("2d")
                const w = canvas.width, h = canvas.height
                ctx.reset()
                const wallW = w * 0.6, wallH = h * 0.7
                const wallX = (w - wallW) / 2, wallY = (h - wallH) / 2
                const rows = 7, brickH = wallH / rows

                // The wall: rows of five and four bricks, every second one shifted.
                for (let r = 0; r < rows; ++r) {
                    const count = r % 2 === 0 ? 5 : 4
                    const brickW = wallW / 5
                    const shift = r % 2 === 0 ? 0 : brickW / 2
                    for (let b = 0; b < count; ++b) {
                        const x = wallX + shift + b * brickW
                        const y = wallY + r * brickH
                        if (canvas.connected) {
                            const shade = 0.5 + 0.5 * Math.sin((canvas.wave + b / count + r / rows) * Math.PI * 2)
                            ctx.fillStyle = Qt.rgba(0.18 + 0.12 * shade, 0.55 + 0.2 * shade, 0.2 + 0.1 * shade, 1)
                        } else {
                            ctx.fillStyle = (r + b) % 2 === 0 ? "#9E9E9E" : "#BDBDBD"
                        }
                        ctx.fillRect(x + 0.5, y + 0.5, brickW - 1, brickH - 1)
                        ctx.strokeStyle = Qt.rgba(0, 0, 0, 0.3)
                        ctx.lineWidth = 0.5
                        ctx.strokeRect(x + 0.5, y + 0.5, brickW - 1, brickH - 1)
                    }
                }

                // The ladder up the middle.
                const lx = w / 2 - 6, rx = w / 2 + 6
                ctx.strokeStyle = canvas.connected ? "#FFC107" : "#795548"
                ctx.lineWidth = 3
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.moveTo(lx, wallY - 4); ctx.lineTo(lx, wallY + wallH)
                ctx.moveTo(rx, wallY - 4); ctx.lineTo(rx, wallY + wallH)
                for (let i = 0; i < 6; ++i) {
                    const y = wallY + (i + 0.5) * wallH / 6
                    ctx.moveTo(lx, y); ctx.lineTo(rx, y)
                }
                ctx.stroke()

                function person(x, y, colour, swing, armsUp) {
                    ctx.strokeStyle = colour
                    ctx.fillStyle = colour
                    ctx.lineWidth = 2
                    ctx.beginPath()
                    ctx.arc(x, y - 12, 3, 0, Math.PI * 2)
                    ctx.fill()
                    ctx.beginPath()
                    ctx.moveTo(x, y - 9); ctx.lineTo(x, y)
                    ctx.moveTo(x, y - 7); ctx.lineTo(x - 5, y - 7 + (armsUp ? -6 : 4 + swing))
                    ctx.moveTo(x, y - 7); ctx.lineTo(x + 5, y - 7 + (armsUp ? -6 : 4 - swing))
                    ctx.moveTo(x, y); ctx.lineTo(x - 4, y + 7 + swing)
                    ctx.moveTo(x, y); ctx.lineTo(x + 4, y + 7 - swing)
                    ctx.stroke()
                }

                if (!canvas.connected) {
                    person(wallX - 2, wallY + wallH - 7, "#757575", 0, false)
                    return
                }

                // The climbing figure: up the ladder, over the top, then landed on the far side.
                const swing = Math.sin(canvas.climb * Math.PI * 16) * 2
                if (canvas.climb < 0.6) {
                    const t = canvas.climb / 0.6
                    person(w / 2, wallY + wallH - 7 - t * (wallH + 4), "white", swing, false)
                } else if (canvas.climb < 0.8) {
                    const t = (canvas.climb - 0.6) / 0.2
                    const x = w / 2 + t * (wallX + wallW - w / 2 + 4)
                    const y = wallY - 4 - Math.sin(t * Math.PI) * 10
                    ctx.save()
                    ctx.translate(x, y)
                    ctx.rotate(t * Math.PI * 2)
                    person(0, 0, "white", 0, false)
                    ctx.restore()
                } else {
                    const bounce = Math.abs(Math.sin(canvas.climb * Math.PI * 10)) * 3
                    const landX = wallX + wallW + 4, landY = wallY + wallH - 7 - bounce
                    person(landX, landY, "white", 0, true)
                    // Celebration: twelve dots flying outward and shrinking.
                    for (let i = 0; i < 12; ++i) {
                        const a = i / 12 * Math.PI * 2
                        const d = 4 + canvas.burst * 18
                        ctx.fillStyle = Qt.hsla(i / 12, 0.8, 0.6, 1 - canvas.burst * 0.7)
                        ctx.beginPath()
                        ctx.arc(landX + Math.cos(a) * d, landY - 8 + Math.sin(a) * d - canvas.burst * 6, 2 * (1 - canvas.burst) + 0.5, 0, Math.PI * 2)
                        ctx.fill()
                    }
                    if (canvas.climb > 0.85) {
                        ctx.strokeStyle = Qt.rgba(0.3, 0.69, 0.31, 1 - (canvas.climb - 0.85) / 0.15)
                        ctx.lineWidth = 2
                        ctx.beginPath()
                        ctx.moveTo(landX - 16, landY - 20); ctx.lineTo(landX - 13, landY - 17); ctx.lineTo(landX - 8, landY - 24)
                        ctx.stroke()
                    }
                }

                // The freedom symbol above the wall: eight turning rays around a star.
                const cx = w / 2, cy = wallY - 10
                ctx.strokeStyle = Qt.rgba(1, 0.92, 0.23, canvas.glow)
                ctx.lineWidth = 1.5
                const len = 6 + 12 * (0.5 + 0.5 * Math.sin(canvas.climb * Math.PI * 4))
                ctx.beginPath()
                for (let i = 0; i < 8; ++i) {
                    const a = canvas.climb * Math.PI * 2 + i * Math.PI / 4
                    ctx.moveTo(cx + Math.cos(a) * 3, cy + Math.sin(a) * 3)
                    ctx.lineTo(cx + Math.cos(a) * (3 + len / 2), cy + Math.sin(a) * (3 + len / 2))
                }
                ctx.stroke()
                ctx.fillStyle = "#FFEB3B"
                ctx.beginPath()
                ctx.arc(cx, cy, 2.5, 0, Math.PI * 2)
                ctx.fill()
            }
        }
    }

    // The check badge at the top right, only when connected.
    Rectangle {
        visible: picture.isConnected
        x: picture.width / 2 + picture.size * 0.33
        y: picture.height / 2 - picture.size * 0.5
        width: 20
        height: 20
        radius: 10
        color: "white"
        border.width: 2
        border.color: Theme.palette.metricPositive
        AppSvgIcon {
            anchors.centerIn: parent
            assetName: "assets/icons/check.svg"
            size: 12
            color: Theme.palette.metricPositive
        }
    }
}
