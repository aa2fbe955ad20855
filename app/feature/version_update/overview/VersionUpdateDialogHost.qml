import QtQuick
import Tavrel.App

// Draws the update dialogs of the version checks over the whole window, above any open popup
// (a check started from the drawer shows over it). The root window holds one, beside the
// brand dialogs. The dialog itself (VersionUpdateDialogContent) is built each time it shows.
WindowDialogHost {
    content: "VersionUpdateDialogContent.qml"
    layerZ: 905
    controller: dialogController
    showing: dialogController.open
    dimColor: Qt.rgba(0, 0, 0, 0.6)
    onBarrierTapped: dialogController.act("barrier")

    VersionUpdateDialogController {
        id: dialogController
    }
}
