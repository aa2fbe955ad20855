import QtQuick
import Tavrel.App

// Face B's start screen on "/splash": the turning logo, the name and a short progress bar,
// and the no-network overlay while the network is not usable. SplashController runs the
// start sequence.
Rectangle {
    id: page

    // Purple to blue, the brand's two tones.
    readonly property color violet: Theme.palette.accent
    readonly property color blue: Theme.palette.info

    // Driven back and forth over 3 s each way.
    property real backRotation: -10
    property real frontRotation: 0
    property real logoScale: 1
    property real fill: 0

    color: "#FF0D0B1A"

    SplashController {
        id: controller
        face: SplashController.B
    }

    // ease-in-out and ease-out as cubic curves; the way back runs each curve in reverse.
    SequentialAnimation {
        running: WindowExposure.exposed
        loops: Animation.Infinite
        ParallelAnimation {
            NumberAnimation { target: page; property: "backRotation"; from: -10; to: 5; duration: 3000; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { target: page; property: "frontRotation"; from: 0; to: -15; duration: 3000; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { target: page; property: "logoScale"; from: 1; to: 0.8; duration: 3000; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            SequentialAnimation {
                NumberAnimation { target: page; property: "fill"; from: 0; to: 1; duration: 2400; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                PauseAnimation { duration: 600 }
            }
        }
        ParallelAnimation {
            NumberAnimation { target: page; property: "backRotation"; from: 5; to: -10; duration: 3000; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { target: page; property: "frontRotation"; from: -15; to: 0; duration: 3000; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { target: page; property: "logoScale"; from: 0.8; to: 1; duration: 3000; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            SequentialAnimation {
                PauseAnimation { duration: 600 }
                NumberAnimation { target: page; property: "fill"; from: 1; to: 0; duration: 2400; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] }
            }
        }
    }

    // The diagonal of the background runs from the top left to the bottom right: a vertical
    // gradient as long as the diagonal, turned onto it and cut to the page.
    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            readonly property real diagonal: Math.sqrt(page.width * page.width + page.height * page.height)
            anchors.centerIn: parent
            width: diagonal
            height: diagonal
            rotation: -Math.atan2(page.width, page.height) * 180 / Math.PI
            gradient: Gradient {
                GradientStop { position: 0; color: "#FF0D0B1A" }
                GradientStop { position: 1; color: "#FF1A1035" }
            }
        }
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -40
        spacing: 0

        // Two rounded tiles turning gently against each other.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120

            Rectangle {
                anchors.centerIn: parent
                width: 104
                height: 104
                radius: 28
                rotation: page.backRotation
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: page.violet }
                    GradientStop { position: 1; color: page.blue }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 96
                height: 96
                radius: 24
                rotation: page.frontRotation
                color: "#FF0D0B1A"
                border.width: 1
                border.color: "#33FFFFFF"

                AppLogo {
                    anchors.centerIn: parent
                    size: 80
                    scale: page.logoScale
                }
            }
        }

        Item { width: 1; height: 28 }

        GradientText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: controller.title
            font.pixelSize: 32
            font.bold: true
            vertical: true
            from: Theme.palette.onAccent
            to: "#FFA0A0A0"
        }

        Item { width: 1; height: 10 }

        GradientText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "极速网络 畅享无限"
            font.pixelSize: 16
            font.letterSpacing: 2
            vertical: false
            from: page.violet
            to: page.blue
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 3
            radius: 1.5
            color: "#1FFFFFFF"
            Rectangle {
                width: 100 * page.fill
                height: parent.height
                radius: parent.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: page.violet }
                    GradientStop { position: 1; color: page.blue }
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "正在启动..."
            color: "#99FFFFFF"
            font.pixelSize: 12
        }
    }

    // Built while the network is blocked: a start with the network up never makes it, nor
    // loads the modules of its buttons and layouts (the overlay is named by its file, so this
    // page does not depend on it).
    Loader {
        id: noNetwork
        anchors.fill: parent
        active: controller.blocked
        source: "NoNetworkOverlay.qml"
    }
    Connections {
        target: noNetwork.item
        ignoreUnknownSignals: true
        function onRetry() { controller.retry() }
        function onOpenSettings() { controller.openSettings() }
    }
}
