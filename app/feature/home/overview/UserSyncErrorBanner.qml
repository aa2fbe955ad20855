import QtQuick
import Tavrel.App

// Shown while refreshing the user record failed: a wireless-off icon, "用户信息同步失败" and a
// "重试" pill that shows a spinner while a retry runs.
Rectangle {
    id: banner

    property bool retrying: false

    signal retry()

    implicitHeight: 40
    radius: 12
    color: Theme.palette.noticeFill
    border.width: 1
    border.color: Theme.palette.noticeBorder

    readonly property color ink: Theme.palette.noticeInk

    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        AppSvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/wifi-off.svg"
            size: 16
            color: banner.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "用户信息同步失败"
            color: banner.ink
            font.family: Theme.text.bodyMedium.font.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        id: pill
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 24
        radius: 12
        color: Theme.palette.warning

        Text {
            anchors.centerIn: parent
            visible: !banner.retrying
            text: "重试"
            color: "white"
            font.family: Theme.text.labelMedium.font.family
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        BrandLoadingIndicator {
            anchors.centerIn: parent
            visible: banner.retrying
            size: 16
            logoSize: 10
            trackColor: "white"
            arcColor: "white"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.retry()
        }
    }
}
