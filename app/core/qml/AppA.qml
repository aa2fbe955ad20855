import QtQuick
import Tavrel.App

// Face A's root: the network toolbox, with its own router.
Rectangle {
    id: root

    anchors.fill: parent
    color: Theme.pageBackground

    AppShell {
        id: shell
        face: AppShell.A
    }

    RouterView {
        anchors.fill: parent
        router: shell.router
    }

    // The window-wide dialogs, the loading card and the toasts, over every page and popup.
    WindowLayers {}
}
