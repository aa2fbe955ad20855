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

    // Brand dialogs and the loading card sit over every page, under the toasts.
    BrandDialogHost {
        anchors.fill: parent
        z: 8
    }

    LoadingHUDLayer {
        anchors.fill: parent
        z: 9
    }

    ToastOverlay {
        anchors.fill: parent
        z: 10
    }
}
