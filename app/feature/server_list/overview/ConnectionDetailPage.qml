pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The detail page of a demonstration connection, pushed from "查看详情". The timer counts from
// when the connection was made; ConnectionDetailController decides every figure and fact.
Rectangle {
    id: page

    property string serverName: ""
    property string location: ""
    property string countryCode: ""
    property int ping: 0
    property int load: 0

    color: Theme.colors.surface

    ConnectionDetailController {
        id: controller
        serverName: page.serverName
        location: page.location
        countryCode: page.countryCode
        ping: page.ping
        load: page.load
        onShared: copied => {
            if (copied) snack.show("连接信息已复制", Theme.palette.snackbar, "", null)
            else snack.show("复制失败", Theme.palette.metricNegativeSolid, "", null)
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: Theme.colors.surface
        ServerListIconButton {
            id: back
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow-back"
            tooltip: "返回"
            onTapped: Navigator.pop()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "连接详情"
            color: Theme.colors.onSurface
            font.pixelSize: 18
            font.bold: true
        }
        ServerListIconButton {
            objectName: "connection-detail-share"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "copy"
            tooltip: "分享"
            onTapped: controller.share()
        }
    }

    Flickable {
        id: scroll
        objectName: "connection-detail-scroll"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: scroll.width - 32
            spacing: 16

            // The server card.
            Rectangle {
                width: parent.width
                height: serverColumn.height + 32
                radius: 16
                color: Theme.colors.surfaceContainerHighest
                Column {
                    id: serverColumn
                    y: 16
                    width: parent.width
                    spacing: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 50
                        height: 32
                        radius: 8
                        color: Theme.colors.primary
                        Text {
                            anchors.centerIn: parent
                            text: page.countryCode
                            color: "white"
                            font.bold: true
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: page.serverName
                        font.bold: true
                        font.pixelSize: 20
                        color: Theme.colors.onSurface
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: page.location
                        color: Theme.colors.onSurfaceVariant
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: connectedRow.implicitWidth + 24
                        height: 26
                        radius: 13
                        color: Theme.palette.metricPositiveSolid
                        Row {
                            id: connectedRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 8
                                height: 8
                                radius: 4
                                color: "white"
                            }
                            Text {
                                text: "已连接"
                                color: "white"
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }

            ConnectionDetailCard {
                width: parent.width
                title: "连接状态"
                leftLabel: "连接时长"
                leftValue: controller.elapsed
                leftColour: Theme.palette.metricPrimaryText
                leftName: "connection-detail-elapsed"
                rightLabel: "延迟"
                rightValue: page.ping + "ms"
                rightColour: Theme.palette[controller.pingInk]
            }
            ConnectionDetailCard {
                width: parent.width
                title: "实时网速"
                leftLabel: "上传"
                leftValue: controller.uploadSpeed
                leftColour: Theme.palette.metricPositiveText
                rightLabel: "下载"
                rightValue: controller.downloadSpeed
                rightColour: Theme.palette.metricPrimaryText
            }
            ConnectionDetailCard {
                width: parent.width
                title: "流量统计"
                leftLabel: "已上传"
                leftValue: controller.uploaded
                leftColour: Theme.palette.metricWarningText
                rightLabel: "已下载"
                rightValue: controller.downloaded
                rightColour: Theme.palette.metricSpecialText
            }

            Rectangle {
                width: parent.width
                height: factsColumn.height + 32
                radius: 16
                color: Theme.colors.surfaceContainerHighest
                Column {
                    id: factsColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    Text {
                        text: "连接信息"
                        font.bold: true
                        font.pixelSize: 16
                        color: Theme.colors.onSurface
                    }
                    Repeater {
                        model: controller.facts
                        delegate: Item {
                            id: fact
                            required property var modelData
                            width: factsColumn.width
                            height: 24
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: fact.modelData.label
                                color: Theme.colors.onSurfaceVariant
                            }
                            Text {
                                objectName: "connection-detail-fact-" + fact.modelData.label
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: fact.modelData.value
                                color: Theme.colors.onSurface
                                font.bold: true
                            }
                        }
                    }
                }
            }

            Button {
                id: disconnectButton
                width: parent.width
                height: 50
                contentItem: Text {
                    text: "断开连接"
                    color: "white"
                    font.bold: true
                    font.pixelSize: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 12
                    color: disconnectButton.pressed ? Qt.darker(Theme.palette.metricNegativeSolid, 1.15) : Theme.palette.metricNegativeSolid
                }
                onClicked: confirm.open()
            }
        }
    }

    WindowLayer {
        id: confirm
        owner: page
        dimColor: Qt.rgba(0, 0, 0, 0.5)
        onBarrierTapped: confirm.close()
        onEscapePressed: confirm.close()

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(320, confirm.width - 48)
            height: confirmContent.implicitHeight + 48
            radius: 16
            color: Theme.colors.surface

            Column {
                id: confirmContent
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 16
                Text {
                    text: "断开连接"
                    font.bold: true
                    font.pixelSize: 18
                    color: Theme.colors.onSurface
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "确定要断开与 " + page.serverName + " 的连接吗？"
                    color: Theme.colors.onSurfaceVariant
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    AppButton {
                        variant: "text"
                        text: "取消"
                        onClicked: confirm.close()
                    }
                    Button {
                        text: "断开"
                        // No id inside the popup's deferred content item: the label repeats the text.
                        contentItem: Text {
                            text: "断开"
                            color: "white"
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 8
                            color: Theme.palette.metricNegativeSolid
                        }
                        onClicked: {
                            confirm.close()
                            controller.disconnectServer()
                            leaveLater.start()
                        }
                    }
                }
            }
        }
    }

    function leave() {
        if (Navigator.canPop) Navigator.pop("disconnected")
    }

    // Leaves once the button's click has returned.
    Timer {
        id: leaveLater
        interval: 0
        onTriggered: page.leave()
    }

    ServerListSnackBar {
        id: snack
    }
}
