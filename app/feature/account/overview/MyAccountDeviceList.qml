pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The account page's device card content: the failure with its retry, the empty line, or one
// row per device (platform icon, name, "当前" for this device, last activity, "踢出").
Item {
    id: list

    // A ListPageView value; the card's switcher shows its own loading view.
    property int view: ListPageView.Empty
    property var devices: []
    signal retry()
    signal revoke(var id, string name)

    readonly property color divider: Theme.components.dividerColor
    readonly property color bodyText: Theme.text.bodyMedium.color
    readonly property color secondaryText: Theme.text.bodySmall.color

    implicitHeight: view === ListPageView.List ? rows.height : 72

    Column {
        visible: list.view === ListPageView.Error
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "加载失败"
            font.pixelSize: 13
            color: list.secondaryText
        }
        Text {
            objectName: "my-account-devices-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "点击重试"
            font.pixelSize: 13
            color: Theme.palette.accent
            TapHandler {
                onTapped: list.retry()
            }
        }
    }

    Text {
        visible: list.view === ListPageView.Empty
        anchors.centerIn: parent
        text: "暂无登录设备"
        font.pixelSize: 13
        color: list.secondaryText
    }

    Column {
        id: rows
        visible: list.view === ListPageView.List
        width: parent.width
        Repeater {
            model: list.view === ListPageView.List ? list.devices : []
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                width: rows.width
                height: 60

                Rectangle {
                    visible: row.index > 0
                    x: 48
                    width: parent.width - 48
                    height: 1
                    color: Qt.rgba(list.divider.r, list.divider.g, list.divider.b, 0.3)
                }
                Rectangle {
                    id: tile
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    radius: 10
                    color: row.modelData.isSelf ? Qt.rgba(0.486, 0.227, 0.929, 0.12)
                                                : Qt.rgba(list.divider.r, list.divider.g, list.divider.b, 0.35)
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: row.modelData.iconAsset
                        size: 20
                        color: row.modelData.isSelf ? Theme.palette.accentText : list.bodyText
                    }
                }
                Column {
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.right: revokeButton.visible ? revokeButton.left : parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Row {
                        width: parent.width
                        spacing: 6
                        Text {
                            width: Math.min(implicitWidth, parent.width - (selfBadge.visible ? selfBadge.width + 6 : 0))
                            text: row.modelData.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: list.bodyText
                        }
                        Rectangle {
                            id: selfBadge
                            visible: row.modelData.isSelf
                            anchors.verticalCenter: parent.verticalCenter
                            width: selfText.implicitWidth + 10
                            height: selfText.implicitHeight + 4
                            radius: 6
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: Theme.palette.accent }
                                GradientStop { position: 1; color: Theme.palette.infoSolid }
                            }
                            Text {
                                id: selfText
                                anchors.centerIn: parent
                                text: "当前"
                                font.pixelSize: 10
                                color: Theme.palette.onAccent
                            }
                        }
                    }
                    Text {
                        visible: row.modelData.lastSeen !== ""
                        text: row.modelData.lastSeen
                        font.pixelSize: 12
                        color: list.secondaryText
                    }
                }
                Rectangle {
                    id: revokeButton
                    objectName: "device-revoke-" + row.index
                    visible: !row.modelData.isSelf
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: revokeText.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.palette.danger
                    Text {
                        id: revokeText
                        anchors.centerIn: parent
                        text: "踢出"
                        font.pixelSize: 12
                        color: Theme.palette.danger
                    }
                    TapHandler {
                        onTapped: list.revoke(row.modelData.id, row.modelData.name)
                    }
                }
            }
        }
    }
}
