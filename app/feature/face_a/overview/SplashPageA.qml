import QtQuick
import Tavrel.App

// Face A's start screen until the toolbox face is built: it waits for the network like face
// B's, then lets face A's router move on.
Rectangle {
    id: page

    color: Theme.pageBackground

    SplashController {
        id: controller
        face: SplashController.A
    }

    Text {
        anchors.centerIn: parent
        text: controller.title
        font: Theme.text.displayMedium.font
        color: Theme.text.displayMedium.color
    }

    // Built while the network is blocked: a start with the network up never makes it.
    Loader {
        anchors.fill: parent
        active: controller.blocked
        sourceComponent: noNetwork
    }
    // The component reads this file's ids, which outlive what it builds.
    // qmllint disable unqualified
    Component {
        id: noNetwork
        NoNetworkOverlay {
            onRetry: controller.retry()
            onOpenSettings: controller.openSettings()
        }
    }
    // qmllint enable unqualified
}
