import QtQuick
import Tavrel.App

// The update dialog with its entrance, over the host's barrier: built by VersionUpdateDialogHost each
// time the dialog shows. The barrier and Escape only close a dialog that is not forced (the
// controller decides).
Item {
    id: content

    required property VersionUpdateDialogController controller

    focus: true
    Keys.onEscapePressed: content.controller.act("back")
    Keys.onBackPressed: content.controller.act("back")

    VersionUpdateDialogCard {
        id: card
        anchors.centerIn: parent
        controller: content.controller
        scale: 0.7
        opacity: 0
    }

    ParallelAnimation {
        running: true
        NumberAnimation {
            target: card
            property: "scale"
            from: 0.7
            to: 1.0
            duration: 400
            easing.type: Easing.OutElastic
        }
        NumberAnimation {
            target: card
            property: "opacity"
            from: 0
            to: 1
            duration: 300
            easing.type: Easing.OutCubic
        }
    }
}
