import QtQuick
import Tavrel.App

// The face B drawer's version chip: the version, or how its check goes, with its mark. A tap
// checks again when the controller lets it.
Rectangle {
    id: chip

    required property AppDrawerController drawerController
    required property color textColor

    implicitHeight: Math.max(28, chipRow.implicitHeight + 8)
    implicitWidth: chipRow.implicitWidth + 24
    radius: height / 2
    color: Qt.rgba(chip.textColor.r, chip.textColor.g, chip.textColor.b, 0.06)
    readonly property color tone: chip.drawerController.versionTone === VersionTone.Error
        ? Qt.rgba(Theme.colors.error.r, Theme.colors.error.g, Theme.colors.error.b, 0.78)
        : Qt.rgba(chip.textColor.r, chip.textColor.g, chip.textColor.b,
                  chip.drawerController.versionTone === VersionTone.Idle ? 0.68 : 0.8)
    Behavior on implicitWidth { NumberAnimation { duration: 180 } }

    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 6
        Item {
            width: 15
            height: 15
            anchors.verticalCenter: parent.verticalCenter
            BrandLoadingIndicator {
                visible: chip.drawerController.versionMark === VersionMark.Loading
                anchors.centerIn: parent
                size: 15
                logoSize: 10
            }
            AppSvgIcon {
                visible: chip.drawerController.versionMark !== VersionMark.Loading
                anchors.centerIn: parent
                size: 14
                color: chip.tone
                assetName: chip.drawerController.versionMark === VersionMark.Check ? "assets/icons/check.svg"
                         : chip.drawerController.versionMark === VersionMark.Update ? "assets/icons/open-in-new.svg"
                         : chip.drawerController.versionMark === VersionMark.Error ? "assets/icons/warning.svg"
                         : "assets/icons/refresh.svg"
            }
        }
        Text {
            id: chipLabel
            anchors.verticalCenter: parent.verticalCenter
            text: chip.drawerController.versionLabel
            font.pixelSize: 12
            color: chip.tone
            Behavior on text {
                SequentialAnimation {
                    NumberAnimation { target: chipLabel; property: "opacity"; to: 0; duration: 90 }
                    PropertyAction {}
                    NumberAnimation { target: chipLabel; property: "opacity"; to: 1; duration: 90 }
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: chip.drawerController.versionEnabled
        onClicked: chip.drawerController.checkVersion()
    }
}
