import QtQuick
import Tavrel.App

// Face B's root: the VPN client. The router's pages fill it, the toasts lie over them, and
// the theme (blended over 200 ms) and the language follow the user's choices live. The
// desktop shell's window and tray wrappers and the payment resume listener go around the
// router view here as their features arrive.
Rectangle {
    id: root

    anchors.fill: parent
    color: Theme.pageBackground

    AppShell {
        id: shell
        face: AppShell.B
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
    VersionUpdateDialogHost { anchors.fill: parent; z: 8 }

    LoadingHUDLayer {
        anchors.fill: parent
        z: 9
    }

    ToastOverlay {
        anchors.fill: parent
        z: 10
    }
}
