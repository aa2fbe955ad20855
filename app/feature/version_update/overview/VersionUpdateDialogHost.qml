import QtQuick
import Tavrel.App

// Draws the update dialogs of the version checks over the whole window, above any open popup
// (a check started from the drawer shows over it). The root window holds one, beside the
// brand dialogs. The dialog itself (VersionUpdateDialogContent) is built each time it shows,
// so a window without one pays nothing for it at start-up.
Item {
    id: host

    readonly property bool showing: controller.open

    visible: showing
    onShowingChanged: build()
    Component.onCompleted: build()

    function build() {
        if (showing) dialog.setSource("VersionUpdateDialogContent.qml", { controller: controller })
        else dialog.source = ""
    }

    VersionUpdateDialogController {
        id: controller
    }

    WindowLayer {
        shown: host.showing
        z: 905

        Loader {
            id: dialog
            anchors.fill: parent
            focus: true
        }
    }
}
