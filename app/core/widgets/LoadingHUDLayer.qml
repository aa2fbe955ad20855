import QtQuick
import Tavrel.App

// Draws the global waiting card (LoadingHUD.show / LoadingHUD.hide) over the whole window,
// above any open popup, and holds the keyboard while it shows. The root window holds one;
// until it exists LoadingHUD.show does nothing.
Item {
    id: layer

    visible: LoadingHUD.showing

    Component.onCompleted: LoadingHUD.attachHost(layer)
    Component.onDestruction: LoadingHUD.detachHost(layer)

    WindowLayer {
        shown: LoadingHUD.showing
        z: 1000
        dimColor: Qt.rgba(0, 0, 0, 0.6)
        onBarrierTapped: LoadingHUD.barrierTapped()

        // Built each time the card shows (and its entry plays then): a window that never
        // waits pays nothing for it.
        Loader {
            anchors.fill: parent
            focus: true
            active: LoadingHUD.showing
            sourceComponent: waitingCard
        }
        Component {
            id: waitingCard
            Item {
                objectName: "hud-keys"
                anchors.fill: parent
                focus: true
                Keys.onPressed: event => event.accepted = true
                Component.onCompleted: entry.start()

                Item {
                    id: card
                    anchors.centerIn: parent
                    width: column.implicitWidth + 44
                    height: column.implicitHeight + 40

                    // Black at 0.22, offset (0, 8), blur 18.
                    SoftShadow {
                        target: cardFace
                        color: Qt.rgba(0, 0, 0, 0.22)
                        offsetY: 8
                        blur: 18
                    }
                    Rectangle {
                        id: cardFace
                        anchors.fill: parent
                        radius: 14
                        color: Theme.palette.hudFill
                    }

                    Column {
                        id: column
                        anchors.centerIn: parent
                        spacing: 10

                        BrandLoadingIndicator {
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 34
                            logoSize: 23
                            strokeWidth: 2
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: LoadingHUD.message
                            color: Theme.palette.hudLine
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                    }
                }

                ParallelAnimation {
                    id: entry
                    NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
                    NumberAnimation { target: card; property: "scale"; from: 0.8; to: 1; duration: 300; easing.type: Easing.OutCubic }
                }
            }
        }
    }
}
