import QtQuick
import QtQuick.Templates as T
import Tavrel.App

// What every face's root window holds over its pages: the session end's barrier, the brand
// dialogs and the loading card, which lie over every page and every open popup (the drawer, a
// campaign dialog) and order their own layers, and the toasts over all of them, the dialogs'
// barriers included.
Item {
    id: layers

    // Asked of this item, which is in the window: the toasts' layer cannot ask for itself
    // before it has a parent.
    readonly property Item overlay: T.Overlay.overlay

    BrandDialogHost {}
    LoadingHUDLayer {}
    SessionEndBarrierLayer {}

    // In the window's overlay, above the popups; no toast takes a click, and only the toasts lie
    // under the pointer (the layer has no size of its own).
    ToastOverlay {
        parent: layers.overlay
        width: 0
        height: 0
        areaWidth: parent ? parent.width : 0
        areaHeight: parent ? parent.height : 0
        z: 2000
        dragLayer: toastDrags
    }
    // The toasts' drag handlers, beneath everything the window shows (as the overlay, at its
    // origin): a press on a toast goes to what lies beneath it first; a sideways drag is the
    // toast's all the same.
    Item {
        id: toastDrags
        objectName: "toastDragLayer"
        parent: layers.Window.window ? layers.Window.window.contentItem : null
        z: -1
    }
}
