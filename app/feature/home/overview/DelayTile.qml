import QtQuick
import Tavrel.App

// The active node's delay: a placeholder while untested, "超时" in red, or the figure in
// green; hidden while there is no active node. A tap starts a new delay test.
AnimatedVisibility {
    id: tile

    shown: model.shown

    DelayTileModel {
        id: model
    }

    Rectangle {
        width: tile.width
        height: 40
        radius: 20
        color: Qt.rgba(Theme.palette.positive.r, Theme.palette.positive.g, Theme.palette.positive.b, Theme.tint.wash)

        Accessible.role: Accessible.Button
        Accessible.name: model.accessibleLabel

        Row {
            anchors.centerIn: parent
            spacing: 6

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: model.kind === DelayTileModel.Timeout ? Theme.palette.danger : Theme.palette.positive
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/speed.svg"
                    size: 12
                    color: "white"
                }
            }
            ShimmerSkeleton {
                anchors.verticalCenter: parent.verticalCenter
                visible: model.kind === DelayTileModel.Testing
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: model.kind === DelayTileModel.Timeout
                text: model.text
                color: Theme.palette.danger
                font.family: Theme.text.labelLarge.font.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: model.kind === DelayTileModel.Value
                text: model.text + " ms"
                color: Theme.palette.positive
                font.family: Theme.text.labelLarge.font.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: model.test()
        }
    }
}
