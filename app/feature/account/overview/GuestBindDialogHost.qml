import QtQuick
import Tavrel.App

// The guest bind dialog over the whole window, above any open popup. Only its two actions
// close it: the barrier and Escape do nothing. The root window holds one; the offer after an
// order (GuestBinding.offerGuestBinding) decides whether it shows. The dialog itself
// (GuestBindDialogContent) is built each time it shows.
WindowDialogHost {
    content: "GuestBindDialogContent.qml"
    layerZ: 902
    controller: dialogController
    showing: dialogController.open

    GuestBindDialogController {
        id: dialogController
    }
}
