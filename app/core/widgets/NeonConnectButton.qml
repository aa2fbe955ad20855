pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The large round connect button: raised at rest, pressed in while connecting or connected,
// a spinning arc while busy, a breathing green glow, a one-off ring and the "已连接" badge
// once connected. NeonConnectButtonModel follows the connection state and decides what a
// tap does; `tapped` reaches the page only for an accepted tap. Everything is painted on a
// Canvas, so the look needs no shader effects, and painted once per state and theme: what moves
// is the opacity and rotation of those finished layers, never a repaint. Every motion stops
// while the window shows nothing.
Item {
    id: button

    // Diameter of the face; every length below is a share of it.
    property real size: 200
    // The button's colour roles from the theme (faceLight, accent, success, …).
    readonly property var roles: buttonModel.roles(Theme.connectionButton, Theme.dark)
    // 0 to 1 once when the connection comes up.
    property real burst: 0
    // The raised shadows fade in and out with the pressed-in look.
    property real raisedOpacity: buttonModel.active ? 0 : 1
    // Glows and shadows reach past the button's square: their canvases are this wide. The two
    // glows' canvases are only as wide as each reaches (every pixel of a canvas on screen is
    // blended again with each frame).
    readonly property real haloBox: size * 1.9
    readonly property real lowGlowBox: size * 1.42
    readonly property real highGlowBox: size * 1.62

    signal tapped()

    implicitWidth: size * 1.16
    implicitHeight: size * 1.16
    width: implicitWidth
    height: implicitHeight
    scale: buttonModel.pressed ? 0.96 : 1.0

    Behavior on scale {
        NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
    }
    Behavior on raisedOpacity {
        NumberAnimation { duration: 260 }
    }

    // A soft edge instead of a blurred shadow (the canvas blur is far too slow to animate):
    // a disc of `radius` around (x, y) whose colour fades out over `blur` on both sides of
    // its edge; `inside` false keeps the centre clear (a halo only).
    function softDisc(ctx, x, y, radius, blur, color, alpha, inside) {
        const inner = Math.max(0, radius - blur / 2)
        const outer = radius + blur / 2
        const g = ctx.createRadialGradient(x, y, inside ? 0 : inner, x, y, outer)
        if (inside) {
            g.addColorStop(0, css(color, alpha))
            g.addColorStop(inner / outer, css(color, alpha))
        } else {
            g.addColorStop(0, css(color, alpha))
        }
        g.addColorStop(1, css(color, 0))
        ctx.fillStyle = g
        ctx.beginPath()
        ctx.arc(x, y, outer, 0, 2 * Math.PI)
        ctx.fill()
    }

    function css(c, alpha) {
        if (!c)
            return "rgba(0,0,0,0)"
        return "rgba(" + Math.round(c.r * 255) + "," + Math.round(c.g * 255) + "," + Math.round(c.b * 255) + ","
                + Math.max(0, Math.min(1, alpha * c.a)) + ")"
    }

    NeonConnectButtonModel {
        id: buttonModel
        onTapped: button.tapped()
        onBurstRequested: burstAnimation.restart()
    }

    // Connected: the brighter glow and the badge's dot breathe, in and out once per period (a
    // sine in time, its phase the clock's, so a window shown again takes up the breath where the
    // time says). The look stays for hours, so it moves in steps of its strength the model
    // times, each one frame: an animation asks for the next frame as soon as one is drawn, and
    // where nothing paces the frames (software GL has no vertical sync) the window then draws
    // without pause.
    property real pulse: 0
    Timer {
        interval: 100
        repeat: true
        triggeredOnStart: true
        running: buttonModel.connected && WindowExposure.exposed
        onTriggered: {
            const step = buttonModel.connectedBreath(Date.now())
            button.pulse = step.strength
            interval = step.nextInMs
        }
    }
    // Busy (seconds at most): the inner glow breathes and the arc turns once per period, with
    // every frame.
    SequentialAnimation {
        running: buttonModel.busy && WindowExposure.exposed
        loops: Animation.Infinite
        OpacityAnimator { target: busyGlow; from: busyGlow.low / busyGlow.high; to: 1; duration: buttonModel.busyBreathMs / 2; easing.type: Easing.InOutSine }
        OpacityAnimator { target: busyGlow; from: 1; to: busyGlow.low / busyGlow.high; duration: buttonModel.busyBreathMs / 2; easing.type: Easing.InOutSine }
    }
    RotationAnimator {
        target: arc
        running: buttonModel.busy && WindowExposure.exposed
        loops: Animation.Infinite
        from: 0
        to: 360
        duration: buttonModel.busyBreathMs
    }
    NumberAnimation {
        id: burstAnimation
        target: button
        property: "burst"
        from: 0
        to: 1
        duration: 600
    }

    // Layers, from the back. Each canvas paints only when the state or the theme changes;
    // the breathing, spinning and bursting move them through opacity, rotation and size, so
    // an animation tick repaints nothing.
    function repaintAll() {
        backdrop.requestPaint()
        glowHigh.requestPaint()
        raised.requestPaint()
        face.requestPaint()
        busyGlow.requestPaint()
        arc.requestPaint()
    }
    onRolesChanged: repaintAll()
    Connections {
        target: buttonModel
        function onStateChanged() { button.repaintAll() }
    }

    // Connected: a breathing glow in two rings, drawn at both ends of the breath and blended.
    function paintGlow(canvas, ctx, phase) {
        const S = button.size
        const k = button.roles.depth.glow
        const glows = [[(0.40 + 0.28 * phase) * k, (0.10 + 0.06 * phase) * S], [(0.20 + 0.16 * phase) * k, (0.20 + 0.10 * phase) * S]]
        for (let i = 0; i < glows.length; ++i)
            button.softDisc(ctx, canvas.width / 2, canvas.height / 2, S / 2, 2 * glows[i][1], button.roles.success, glows[i][0], false)
    }
    // The disc behind the button and, connected, the glow at the low end of the breath: one
    // layer, over which the other end's glow fades in and out.
    Canvas {
        id: backdrop
        anchors.centerIn: parent
        width: button.lowGlowBox
        height: button.lowGlowBox
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = button.css(button.roles.base, 1)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, button.size * 0.58, 0, 2 * Math.PI)
            ctx.fill()
            if (buttonModel.connected)
                button.paintGlow(backdrop, ctx, 0)
        }
    }
    Canvas {
        id: glowHigh
        anchors.centerIn: parent
        width: button.highGlowBox
        height: button.highGlowBox
        visible: buttonModel.connected
        opacity: button.pulse
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            button.paintGlow(glowHigh, ctx, 1)
        }
    }

    // At rest: light from the upper left, shade to the lower right; fades with the look.
    Canvas {
        id: raised
        anchors.centerIn: parent
        width: button.haloBox
        height: button.haloBox
        opacity: button.raisedOpacity
        visible: opacity > 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const c = button.roles
            const S = button.size
            const d = c.depth
            const shadows = [[-0.06, -0.06, 0.14, c.raisedHighlight, d.raisedHighlight], [0.065, 0.07, 0.16, c.raisedShade, d.raisedShade]]
            for (let j = 0; j < shadows.length; ++j)
                button.softDisc(ctx, width / 2 + shadows[j][0] * S, height / 2 + shadows[j][1] * S, S / 2, 2 * shadows[j][2] * S,
                                shadows[j][3], shadows[j][4], true)
        }
    }

    // The face: its gradient, and the rim at rest or the pressed-in shading while active.
    Canvas {
        id: face
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const c = button.roles
            const r = button.size / 2
            const cx = width / 2
            const cy = height / 2
            const d = c.depth
            const full = 2 * Math.PI
            function disc(radius) {
                ctx.beginPath()
                ctx.arc(cx, cy, radius, 0, full)
                ctx.closePath()
            }

            const gradient = ctx.createRadialGradient(cx - 0.4 * r, cy - 0.4 * r, 0, cx - 0.4 * r, cy - 0.4 * r, 2 * r)
            gradient.addColorStop(0, button.css(c.faceLight, 1))
            gradient.addColorStop(1, button.css(c.faceDark, 1))
            ctx.fillStyle = gradient
            disc(r)
            ctx.fill()

            if (!buttonModel.active) {
                const rim = ctx.createConicalGradient(cx, cy, d.rimTurn * Math.PI)
                rim.addColorStop(0, button.css(c.rim, 0))
                rim.addColorStop(0.25, button.css(c.rim, d.rimStrong))
                rim.addColorStop(0.55, button.css(c.rim, d.rimSoft))
                rim.addColorStop(1, button.css(c.rim, 0))
                ctx.strokeStyle = rim
                ctx.lineWidth = d.rimWidth
                disc(r - ctx.lineWidth / 2)
                ctx.stroke()
                return
            }
            ctx.save()
            disc(r)
            ctx.clip()
            ctx.fillStyle = button.css(c.faceDark, 1)
            disc(r)
            ctx.fill()
            // An inner shadow from the upper left and an inner highlight from the lower right:
            // each the soft outside of a disc shifted the other way, seen only on the face.
            const rings = [[-0.10, -0.11, 0.22, c.innerShadow, d.innerShadow, d.innerShadowSpread],
                           [0.09, 0.10, 0.16, c.innerHighlight, d.innerHighlight, d.innerHighlightSpread]]
            for (let n = 0; n < rings.length; ++n) {
                const x = cx - rings[n][0] * r
                const y = cy - rings[n][1] * r
                const soft = (rings[n][2] + 2 * rings[n][5]) * r
                const g = ctx.createRadialGradient(x, y, Math.max(0, r - soft / 2), x, y, r + soft / 2)
                g.addColorStop(0, button.css(rings[n][3], 0))
                g.addColorStop(1, button.css(rings[n][3], rings[n][4]))
                ctx.fillStyle = g
                disc(r)
                ctx.fill()
            }
            ctx.restore()
        }
    }

    // Busy: a soft inner glow that breathes (painted at its strongest, faded by opacity).
    Canvas {
        id: busyGlow
        anchors.fill: parent
        visible: buttonModel.busy
        readonly property real low: button.roles.depth.busyLow
        readonly property real high: button.roles.depth.busyHigh
        opacity: low / high
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = button.size / 2
            button.softDisc(ctx, width / 2, height / 2, 0.82 * r, 0.36 * r, button.roles.accent, high, true)
        }
    }

    // Busy: a 270° arc from the top, fading towards its tail, turning once per breath.
    Canvas {
        id: arc
        anchors.fill: parent
        visible: buttonModel.busy
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = button.size / 2
            const cx = width / 2
            const cy = height / 2
            const start = -Math.PI / 2
            const sweep = ctx.createConicalGradient(cx, cy, -start)
            sweep.addColorStop(0, button.css(button.roles.accent, 0.95))
            sweep.addColorStop(0.25, button.css(button.roles.accent, 0.35))
            sweep.addColorStop(0.75, button.css(button.roles.accent, 0))
            sweep.addColorStop(1, button.css(button.roles.accent, 0.95))
            ctx.strokeStyle = sweep
            ctx.lineWidth = 0.045 * r
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(cx, cy, 1.02 * r, start, start + 1.5 * Math.PI)
            ctx.stroke()
        }
    }

    // The ring that spreads and fades once when the connection comes up.
    Rectangle {
        id: burstRing
        readonly property real t: 1 - Math.pow(1 - button.burst, 3)
        readonly property real a: 1 - t
        visible: button.burst > 0 && button.burst < 1 && a > 0
        width: 2 * (0.95 + 0.23 * t) * button.size / 2
        height: width
        radius: width / 2
        anchors.centerIn: parent
        color: "transparent"
        border.width: Math.max(0.5, 0.05 * button.size / 2 * a)
        border.color: button.roles.success ? button.roles.success : Theme.palette.positive
        opacity: a
    }

    // The cat: asleep at rest, awake while active.
    Item {
        id: logo
        width: button.size * 0.44
        height: width
        x: (button.width - width) / 2
        y: button.height / 2 - button.size * 0.06 - height / 2
        enabled: false

        Repeater {
            model: ["cat_idle", "cat"]
            delegate: BrandImage {
                id: image
                required property string modelData
                anchors.fill: parent
                source: "qrc:/assets/images/" + modelData + ".svg"
                softened: !Theme.dark
                fallbackSource: "qrc:/assets/icons/paw.svg"
                fallbackScale: 0.6
                fallbackColor: button.roles.logoFallback
                opacity: (modelData === "cat") === buttonModel.active ? 1 : 0
                Behavior on opacity {
                    NumberAnimation { duration: 280; easing.type: Easing.OutCubic }
                }
            }
        }
    }

    // The state's label, with its busy dots.
    Text {
        id: label
        visible: !buttonModel.connected
        anchors.horizontalCenter: parent.horizontalCenter
        // Just under the logo, about 0.3 × size above the face's bottom.
        y: button.height / 2 + button.size * 0.17
        text: buttonModel.label
        color: button.roles.labelText ? button.roles.labelText : Theme.colors.onSurface
        font.pixelSize: Math.max(10, button.size * 0.048 * 1.25)
        font.weight: Font.DemiBold
        font.family: Theme.text.labelLarge.font.family
    }

    // The connected badge: a pulsing dot and "已连接".
    Row {
        id: badge
        visible: buttonModel.connected
        anchors.horizontalCenter: parent.horizontalCenter
        y: button.height / 2 + button.size * 0.17
        spacing: button.size * 0.022

        Rectangle {
            id: badgeDot
            anchors.verticalCenter: parent.verticalCenter
            width: button.size * 0.033
            height: width
            radius: width / 2
            color: button.roles.success ? button.roles.success : Theme.palette.positive
            opacity: 0.55 + 0.45 * button.pulse
        }
        Text {
            text: "已连接"
            color: button.roles.successText
            font.pixelSize: Math.max(11, button.size * 0.058 * 1.25)
            font.bold: true
            font.letterSpacing: button.size * 0.005
            font.family: Theme.text.labelLarge.font.family
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: buttonModel.pointerDown()
        onReleased: buttonModel.pointerUp()
        onCanceled: buttonModel.pointerUp()
        onClicked: buttonModel.tap()
    }
}
