pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The guest bind dialog itself, over the host's barrier (a tap there changes nothing): built by GuestBindDialogHost each time the
// dialog shows. Only its two actions close it: the barrier and Escape do nothing.
Item {
    id: content

    required property GuestBindDialogController controller

    anchors.fill: parent
    focus: true
    Keys.onEscapePressed: event => event.accepted = true
    Keys.onBackPressed: event => event.accepted = true

    BrandDialog {
        id: dialog
        objectName: "guestBindDialog"
        anchors.centerIn: parent
        title: "绑定账号，永久保存会员权益"
        message: "当前为游客状态，绑定手机号或邮箱后，会员权益不会因更换设备而丢失。"
        actions: [
            { label: "稍后再说", onPressed: function() { content.controller.later() } },
            { label: "立即绑定", isPrimary: true, onPressed: function() { content.controller.bindNow() } }
        ]

        Column {
            width: parent.width
            spacing: 10
            Repeater {
                model: [
                    { number: "1", title: "保存会员权益", line: "换机或重装后仍可找回" },
                    { number: "2", title: "提升账号安全", line: "支持身份验证和异常保护" }
                ]
                delegate: BrandInfoBox {
                    id: option
                    required property var modelData
                    width: parent.width
                    Row {
                        width: parent.width
                        spacing: 10
                        Rectangle {
                            width: 22
                            height: 22
                            radius: 6
                            color: option.tokens.primaryAction
                            Text {
                                anchors.centerIn: parent
                                text: option.modelData.number
                                color: Theme.palette.onAccent
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                        Column {
                            width: parent.width - 32
                            spacing: 2
                            Text {
                                width: parent.width
                                text: option.modelData.title
                                color: option.tokens.textPrimary
                                font.pixelSize: 14
                                font.bold: true
                                wrapMode: Text.Wrap
                            }
                            Text {
                                width: parent.width
                                text: option.modelData.line
                                color: option.tokens.textSecondary
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
