pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/support": the support chat. SupportChatController decides: the introduction, sending each
// message to the service, the reply two seconds after the service took it.
Rectangle {
    id: page

    color: Theme.pageBackground

    SupportChatController {
        id: controller
        onFieldAccepted: input.text = ""
        // After the reply's frame, so the list knows its new end.
        onReplied: scrollLater.restart()
    }

    Timer {
        id: scrollLater
        interval: 0
        onTriggered: list.positionViewAtEnd()
    }

    Rectangle {
        id: header
        width: parent.width
        height: 64
        color: Theme.components.card.color
        Rectangle {
            objectName: "supportBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: "transparent"
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/arrow-back.svg"
                size: 20
                color: Theme.colors.onSurface
            }
            TapHandler { onTapped: Navigator.pop() }
        }
        Column {
            anchors.centerIn: parent
            spacing: 2
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "在线客服"
                color: Theme.colors.onSurface
                font.pixelSize: 16
                font.bold: true
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: Theme.palette.positive }
                Text { text: "当前在线，快速回复"; color: Theme.colors.onSurfaceVariant; font.pixelSize: 11 }
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "•••"
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
    }

    ListView {
        id: list
        anchors.top: header.bottom
        anchors.bottom: typingRow.top
        width: parent.width
        clip: true
        spacing: 12
        topMargin: 12
        bottomMargin: 12
        model: controller.messages
        delegate: SupportMessage {
            required property var modelData
            x: 12
            width: list.width - 24
            message: modelData
            onOptionTapped: function(option) { controller.sendMessage(option, false) }
        }
    }

    // The typing dots while a reply is on its way, lined up with the assistant's bubbles.
    Item {
        id: typingRow
        anchors.bottom: inputBar.top
        width: parent.width
        height: controller.typing ? 28 : 0
        visible: controller.typing
        Row {
            x: 56
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Rectangle { width: 6; height: 6; radius: 3; color: Theme.palette.iconNeutral }
            Rectangle { width: 6; height: 6; radius: 3; color: Theme.palette.iconNeutral }
            Rectangle { width: 6; height: 6; radius: 3; color: Theme.palette.iconNeutral }
        }
    }

    Rectangle {
        id: inputBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 64
        color: Theme.components.card.color
        Rectangle {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - sendButton.width - 36
            height: 40
            radius: 20
            color: Theme.palette.surfaceNeutral
            TextField {
                id: input
                objectName: "supportInput"
                anchors.fill: parent
                leftPadding: 16
                rightPadding: 16
                placeholderText: "请输入您的问题..."
                placeholderTextColor: Theme.palette.textNeutral
                color: Theme.colors.onSurface
                background: null
                readOnly: controller.sending
                onAccepted: controller.sendMessage(text, true)
            }
        }
        Rectangle {
            id: sendButton
            objectName: "supportSend"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 40
            radius: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.palette.supportSolid }
                GradientStop { position: 1; color: Theme.palette.accent }
            }
            opacity: controller.sending ? 0.6 : 1
            Text {
                anchors.centerIn: parent
                text: "发送"
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
            TapHandler { onTapped: controller.sendMessage(input.text, true) }
        }
    }
}
