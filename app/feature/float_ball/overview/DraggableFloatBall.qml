import QtQuick
import Tavrel.App

// The ball itself, placed by its controller within this item (the home page's drawing area).
// The pointer is reported to the controller; it decides where the ball goes and what a tap does.
Item {
    id: root

    property string icon
    property string url
    property string openType
    property bool closable: true
    property int ballWidth: 64
    property int ballHeight: 64
    // What the first position must not cover.
    property rect keepClear

    FloatBallController {
        keepClear: root.keepClear
        id: ball
        areaWidth: root.width
        areaHeight: root.height
        ballWidth: root.ballWidth
        ballHeight: root.ballHeight
        url: root.url
        openType: root.openType
    }

    Item {
        id: face
        objectName: "floatBall"
        x: ball.x
        y: ball.y
        width: root.ballWidth
        height: root.ballHeight
        visible: ball.placed

        // The last image that loaded stays until a new one is ready.
        property url readySource
        property bool hasReady: false

        Item {
            anchors.fill: parent
            clip: true

            Image {
                anchors.fill: parent
                source: face.readySource
                visible: image.status !== Image.Ready && face.hasReady
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }

            Image {
                id: image
                objectName: "floatBallImage"
                anchors.fill: parent
                source: root.icon
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                onStatusChanged: {
                    if (image.status !== Image.Ready)
                        return
                    face.readySource = image.source
                    face.hasReady = true
                }
            }
        }

        // Loading: the loaded share when the size is known, else a turning arc.
        Canvas {
            id: progress
            objectName: "floatBallProgress"
            readonly property bool determinate: image.progress > 0
            anchors.centerIn: parent
            width: 18
            height: 18
            visible: image.status === Image.Loading
            onVisibleChanged: requestPaint()
            Connections {
                target: image
                function onProgressChanged() { progress.requestPaint() }
            }
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.strokeStyle = Theme.colors.primary
                const sweep = progress.determinate ? image.progress : 0.75
                ctx.beginPath()
                ctx.arc(9, 9, 8, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * sweep, false)
                ctx.stroke()
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: progress.visible && !progress.determinate && WindowExposure.exposed
            }
        }

        // The image could not be loaded: a megaphone in the theme's primary colour.
        Canvas {
            id: megaphone
            objectName: "floatBallFallback"
            anchors.centerIn: parent
            width: root.ballWidth / 2
            height: width
            visible: image.status === Image.Error
            onVisibleChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const s = width / 24
                ctx.scale(s, s)
                ctx.fillStyle = Theme.colors.primary
                ctx.beginPath()
                ctx.moveTo(3, 9)
                ctx.lineTo(8, 9)
                ctx.lineTo(18, 4)
                ctx.lineTo(18, 20)
                ctx.lineTo(8, 15)
                ctx.lineTo(3, 15)
                ctx.closePath()
                ctx.fill()
                ctx.fillRect(8, 15, 3, 6)
                ctx.fillRect(19.5, 10.5, 2.5, 3)
            }
        }

        MouseArea {
            id: touch
            objectName: "floatBallTouch"
            anchors.fill: parent
            preventStealing: true

            property point last
            property point pressedAt
            property bool dragging: false

            function endDrag() {
                if (!dragging)
                    return false
                dragging = false
                ball.dragEnded()
                return true
            }

            onPressed: mouse => {
                pressedAt = mapToItem(null, mouse.x, mouse.y)
                last = pressedAt
                dragging = false
            }
            onPositionChanged: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                if (!dragging) {
                    const threshold = Qt.styleHints.startDragDistance
                    if (Math.abs(p.x - pressedAt.x) < threshold && Math.abs(p.y - pressedAt.y) < threshold)
                        return
                    dragging = true
                    ball.dragStarted()
                }
                ball.dragUpdated(p.x - last.x, p.y - last.y)
                last = p
            }
            onReleased: {
                if (!endDrag() && containsMouse)
                    ball.tapped()
            }
            onCanceled: endDrag()
        }

        // Declared after the ball's touch area, so it takes its own taps.
        Rectangle {
            objectName: "floatBallClose"
            visible: root.closable
            x: parent.width - width
            y: 0
            width: 20
            height: 20
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.2)
            border.width: 0.8
            border.color: Qt.rgba(1, 1, 1, 0.6)

            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/close.svg"
                size: 11
                color: "white"
                opacity: 0.85
            }

            MouseArea {
                anchors.fill: parent
                onClicked: ball.closeTapped()
            }
        }
    }
}
