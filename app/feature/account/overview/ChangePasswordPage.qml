import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/change-password": current password, new password with its meter, the confirmation, the
// sign-out-other-devices switch and "确认修改". ChangePasswordPageController decides.
AuthBackground {
    id: page

    color: AuthDesign.tint

    ChangePasswordPageController {
        id: controller
    }

    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    Row {
        id: header
        x: 16
        y: 16
        spacing: 8
        AuthIconButton {
            objectName: "changePasswordBack"
            opacity: controller.busy ? 0.5 : 1
            onTapped: controller.goBack()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "修改密码"
            color: AuthDesign.ink
            font.pixelSize: 16
            font.bold: true
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 24
        clip: true

        Column {
            id: content
            width: Math.min(page.width - 40, 420)
            x: (page.width - width) / 2
            spacing: 10

            Text {
                topPadding: 12
                text: "修改登录密码"
                color: AuthDesign.ink
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Text {
                text: "输入当前密码后设置新密码"
                color: AuthDesign.muted
                font.pixelSize: 13
            }
            ChangePasswordLabelText { text: "当前密码" }
            RoundedFormField {
                objectName: "changeCurrentField"
                width: parent.width
                hint: "请输入当前密码"
                icon: AppIcons.lock(14, AuthDesign.faint)
                obscure: true
                onTextChanged: controller.currentPassword = text
            }
            ChangePasswordLabelText { text: "新密码" }
            RoundedFormField {
                objectName: "changeNewField"
                width: parent.width
                hint: "请输入新密码"
                icon: AppIcons.lock(14, AuthDesign.faint)
                obscure: true
                onTextChanged: controller.newPassword = text
            }
            AccountPasswordStrengthBar {
                objectName: "changeStrengthBar"
                width: parent.width
                score: controller.strengthScore
                label: controller.strengthText
                levelColor: controller.strengthRated ? controller.strengthColor : AuthDesign.faint
            }
            ChangePasswordLabelText { text: "确认新密码" }
            RoundedFormField {
                objectName: "changeConfirmField"
                width: parent.width
                hint: "请再次输入新密码"
                icon: AppIcons.lock(14, AuthDesign.faint)
                obscure: true
                onTextChanged: controller.confirmation = text
            }
            Rectangle {
                id: offlineRow
                objectName: "changeOfflineRow"
                width: parent.width
                height: offlineTexts.implicitHeight + 24
                radius: AuthDesign.subtleRadius
                color: AuthDesign.surface
                border.color: AuthDesign.hairline
                Column {
                    id: offlineTexts
                    x: 14
                    width: parent.width - offlineSwitch.width - 36
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        text: "退出所有其他设备"
                        color: AuthDesign.ink
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        width: parent.width
                        text: "修改成功后，已在其他设备登录的会话将被注销"
                        wrapMode: Text.Wrap
                        color: AuthDesign.muted
                        font.pixelSize: 12
                    }
                }
                TapHandler {
                    onTapped: controller.toggleOffline()
                }
                AppSwitch {
                    id: offlineSwitch
                    objectName: "changeOfflineSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    checked: controller.offline
                    onToggled: controller.toggleOffline()
                }
            }
            GradientButton {
                objectName: "changeSubmitButton"
                width: parent.width
                height: 42
                text: "确认修改"
                loading: controller.busy
                hasAction: !controller.busy
                onTapped: controller.submit()
            }
            Text {
                width: parent.width
                text: "提示：修改成功后将自动退出登录，需使用新密码重新登录。"
                wrapMode: Text.Wrap
                color: AuthDesign.faint
                font.pixelSize: 12
            }
        }
    }
}
