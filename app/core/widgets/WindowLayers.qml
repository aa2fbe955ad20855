import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// What every face's root window holds over its pages: the brand dialogs and the loading card,
// which lie over every page and every open popup (the drawer, a campaign dialog) and order
// their own layers, and the toasts over all of them, the dialogs' barriers included.
Item {
    id: layers

    // Asked of this item, which is in the window: the toasts' layer cannot ask for itself
    // before it has a parent.
    readonly property Item overlay: T.Overlay.overlay

    BrandDialogHost {}
    LoadingHUDLayer {}

    // In the window's overlay, above the popups; only the toasts themselves take input.
    ToastOverlay {
        parent: layers.overlay
        anchors.fill: parent
        z: 2000
    }
}
