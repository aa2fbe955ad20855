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

    NoNetworkOverlay {
        anchors.fill: parent
        visible: controller.blocked
        onRetry: controller.retry()
        onOpenSettings: controller.openSettings()
    }
}
