import QtQuick
import Tavrel.App

// A 32 × 14 placeholder bar with a white shimmer sweeping over it once a second.
Rectangle {
    id: bar

    implicitWidth: 32
    implicitHeight: 14
    radius: 4
    color: Theme.colors.secondaryContainer ? Theme.colors.secondaryContainer : Theme.colors.secondary
    clip: true

    Rectangle {
        id: band
        width: bar.width * 0.8
        height: bar.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.7) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
        }
        NumberAnimation on x {
            from: -band.width
            to: bar.width
            duration: 1000
            loops: Animation.Infinite
            running: bar.visible && WindowExposure.exposed
        }
    }
}
