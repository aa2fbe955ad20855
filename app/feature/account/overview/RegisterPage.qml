import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/register": account, code, password and confirmation, the agreement box and "注册".
// RegisterPageController decides; this page lays out.
AccountFormPage {
    id: page

    heading: "创建账号"
    onBack: controller.goBackToAuth()
    barTrailing: AuthTextLink {
        objectName: "registerLoginLink"
        anchors.verticalCenter: parent.verticalCenter
        text: "登录"
        size: 12
        onTapped: controller.goBackToAuth()
    }

    RegisterPageController {
        id: controller
    }

    AuthInputField {
        objectName: "registerAccountField"
        width: parent.width
        hint: "手机号 / 邮箱"
        icon: AppIcons.mobileAlt()
        inputHints: Qt.ImhEmailCharactersOnly
        onTextChanged: controller.account = text
    }
    Row {
        width: parent.width
        spacing: 8
        AuthInputField {
            objectName: "registerCodeField"
            width: parent.width - sendButton.width - 8
            hint: "验证码"
            icon: AppIcons.shieldSolid()
            inputHints: Qt.ImhDigitsOnly
            onTextChanged: controller.code = text
        }
        AuthSendCodeButton {
            id: sendButton
            objectName: "registerSendCodeButton"
            active: controller.canSendCode
            label: controller.sendCodeLabel
            onTapped: controller.getVerificationCode()
        }
    }
    AuthInputField {
        objectName: "registerPasswordField"
        width: parent.width
        hint: "设置密码"
        icon: AppIcons.lock()
        obscure: true
        onTextChanged: controller.password = text
    }
    AuthInputField {
        objectName: "registerConfirmField"
        width: parent.width
        hint: "确认密码"
        icon: AppIcons.lock()
        obscure: true
        onTextChanged: controller.confirmation = text
    }
    Row {
        width: parent.width
        spacing: 4
        AppCheckBox {
            objectName: "registerAgreeBox"
            anchors.verticalCenter: parent.verticalCenter
            checked: controller.agreed
            padding: 0
            scale: 0.7
            onToggled: controller.agreed = checked
        }
        AuthAgreementText {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 36
            variant: "register"
            alignment: Qt.AlignLeft
        }
    }
    GradientButton {
        objectName: "registerButton"
        width: parent.width
        text: "注册"
        loading: controller.registering
        onTapped: controller.handleRegister()
    }
}
