import QtQuick
import Tavrel.App

// The guest bind dialog over the whole window, above any open popup. Only its two actions
// close it: the barrier and Escape do nothing. The root window holds one; the offer after an
// order (GuestBinding.offerGuestBinding) decides whether it shows.
Item {
    id: host

    readonly property bool showing: controller.open

    visible: showing
    onShowingChanged: build()
    Component.onCompleted: build()

    function build() {
        if (showing) dialog.setSource("GuestBindDialogContent.qml", { controller: controller })
        else dialog.source = ""
    }

    GuestBindDialogController {
        id: controller
    }

    WindowLayer {
        shown: host.showing
        z: 902

        // Built when it shows (GuestBindDialogContent): a dialog nobody sees costs the
        // start-up nothing.
        Loader {
            id: dialog
            anchors.fill: parent
            focus: true
        }
    }
}
