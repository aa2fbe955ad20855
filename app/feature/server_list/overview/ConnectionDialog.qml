import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The demonstration connection dialog: the server, the figures, three steps with a progress
// bar, the outcome. Tapping outside does not close it. ConnectionDialogController runs the
// sequence; `finished(result)` says true after a success, false after "取消" or "关闭".
WindowLayer {
    id: dialog

    property string serverName: ""
    property string location: ""
    property string countryCode: ""
    property int ping: 0
    property int load: 0
    signal finished(bool result)

    shown: true
    dimColor: Qt.rgba(0, 0, 0, 0.5)

    ConnectionDialogController {
        id: controller
        ping: dialog.ping
        load: dialog.load
        onClosed: result => {
            dialog.close()
            dialog.finished(result)
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(320, dialog.width - 48)
        height: content.implicitHeight + 48
        radius: 20
        color: Theme.colors.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 160
                WallClimbingButton {
                    anchors.centerIn: parent
                    visible: controller.connecting || controller.success
                    isConnected: controller.success
                    size: 120
                }
                Rectangle {
                    objectName: "connection-dialog-failed"
                    anchors.centerIn: parent
                    visible: !controller.connecting && !controller.success
                    width: 80
                    height: 80
                    radius: 40
                    color: Qt.rgba(0.96, 0.26, 0.21, 0.1)
                    border.width: 2
                    border.color: Theme.palette.metricNegative
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/close.svg"
                        size: 40
                        color: Theme.palette.metricNegative
                    }
                }
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 50
                height: 32
                radius: 8
                color: Theme.colors.primary
                Text {
                    anchors.centerIn: parent
                    text: dialog.countryCode
                    color: "white"
                    font.bold: true
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.serverName
                font.bold: true
                font.pixelSize: 18
                color: Theme.colors.onSurface
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.location
                color: Theme.colors.onSurfaceVariant
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Text {
                    text: "延迟 " + dialog.ping + "ms"
                    color: Theme.palette[controller.pingInk]
                }
                Text {
                    text: "|"
                    color: Theme.colors.onSurfaceVariant
                }
                Text {
                    text: "负载 " + dialog.load + "%"
                    color: Theme.palette[controller.loadInk]
                }
            }
            Text {
                objectName: "connection-dialog-status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.status
                color: controller.errorMessage.length > 0 ? Theme.palette.metricNegative : Theme.colors.onSurfaceVariant
            }
            Text {
                visible: controller.errorMessage.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: controller.errorMessage
                color: Theme.palette.metricNegative
            }
            Rectangle {
                visible: controller.connecting
                width: parent.width
                height: 8
                radius: 4
                color: Theme.colors.surfaceContainerHighest
                Rectangle {
                    objectName: "connection-dialog-progress"
                    width: parent.width * controller.progress
                    height: parent.height
                    radius: 4
                    color: Theme.colors.primary
                    Behavior on width {
                        NumberAnimation {
                            duration: 200
                        }
                    }
                }
            }
            AppButton {
                visible: controller.connecting
                width: parent.width
                variant: "outlined"
                text: "取消"
                onClicked: controller.cancel()
            }
            Row {
                visible: !controller.connecting && !controller.success
                width: parent.width
                spacing: 12
                AppButton {
                    width: (parent.width - 12) / 2
                    variant: "outlined"
                    text: "关闭"
                    onClicked: controller.cancel()
                }
                AppButton {
                    width: (parent.width - 12) / 2
                    text: "重试"
                    onClicked: controller.retry()
                }
            }
        }
    }
}
