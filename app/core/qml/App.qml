import QtQuick
import Tavrel.App

// Face B's root: the VPN client. The router's pages fill it, the toasts lie over them, and
// the theme (blended over 200 ms) and the language follow the user's choices live. The
// desktop shell's window and tray wrappers go around the router view here as their features
// arrive.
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

    // The window-wide dialogs, the loading card and the toasts, over every page and popup.
    WindowLayers {}
    // The update dialog, likewise over every page and popup (a check from the drawer).
    VersionUpdateDialogHost {}
    // The guest bind dialog that the offer after an order shows, likewise over everything.
    GuestBindDialogHost {}
    // Refreshes the user after each created order and once more when the window comes back
    // from the browser, where the order is paid.
    DesktopPaymentResumeListener {
        windowActive: root.Window.active
    }
    // The notification centre hears of connections and updates from the start.
    SmartNotificationEvents {}
}
