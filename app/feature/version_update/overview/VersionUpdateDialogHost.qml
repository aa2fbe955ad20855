import QtQuick
import Tavrel.App

// Draws the update dialogs of the version checks over the whole window, above any open popup
// (a check started from the drawer shows over it). The root window holds one, beside the
// brand dialogs. A forced update cannot be dismissed: the barrier and Escape only close a
// dialog that is not forced (the controller decides).
Item {
    id: host

    readonly property bool showing: controller.open

    visible: showing

    VersionUpdateDialogController {
        id: controller
    }

    onShowingChanged: if (showing) {
        card.scale = 0.7
        card.opacity = 0
        enter.restart()
    }

    WindowLayer {
        shown: host.showing
        z: 905

        Item {
            anchors.fill: parent
            focus: true
            Keys.onEscapePressed: controller.act("back")
            Keys.onBackPressed: controller.act("back")

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.6)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: controller.act("barrier")
            }

            VersionUpdateDialogCard {
                id: card
                anchors.centerIn: parent
                controller: controller
            }
        }
    }

    ParallelAnimation {
        id: enter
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
