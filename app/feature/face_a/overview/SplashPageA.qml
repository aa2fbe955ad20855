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
