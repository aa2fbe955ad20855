import QtQuick
import Tavrel.App

// "/forgot-password": account, code, new password with its meter and the confirmation.
// ForgotPasswordPageController decides; this page lays out.
AccountFormPage {
    id: page

    barTitle: "找回密码"
    heading: "重置登录密码"
    compactHeading: true
    onBack: controller.goBack()

    ForgotPasswordPageController {
        id: controller
    }

    ForgotPasswordFormLabel { text: "账号" }
    RoundedFormField {
        objectName: "forgotAccountField"
        width: parent.width
        hint: "手机号 / 邮箱"
        icon: AppIcons.mobileAlt()
        inputHints: Qt.ImhEmailCharactersOnly
        onTextChanged: controller.account = text
    }
    ForgotPasswordFormLabel { text: "验证码" }
    Row {
        width: parent.width
        spacing: 8
        RoundedFormField {
            id: codeField
            objectName: "forgotCodeField"
            width: parent.width - sendButton.width - 8
            hint: "验证码"
            icon: AppIcons.shieldSolid()
            inputHints: Qt.ImhDigitsOnly
            onTextChanged: {
                controller.code = codeField.text
                if (codeField.text !== controller.code)
                    codeField.text = controller.code
            }
        }
        AuthSendCodeButton {
            id: sendButton
            objectName: "forgotSendCodeButton"
            active: controller.canSendCode
            label: controller.sendCodeLabel
            onTapped: controller.sendCode()
        }
    }
    ForgotPasswordFormLabel { text: "新密码" }
    RoundedFormField {
        objectName: "forgotPasswordField"
        width: parent.width
        hint: "请输入新密码"
        icon: AppIcons.lock()
        obscure: true
        onTextChanged: controller.newPassword = text
    }
    AccountPasswordStrengthBar {
        objectName: "forgotStrengthBar"
        width: parent.width
        score: controller.strengthScore
        label: controller.strengthText
        levelColor: controller.strengthRated ? controller.strengthColor : AuthDesign.faint
    }
    ForgotPasswordFormLabel { text: "确认新密码" }
    RoundedFormField {
        objectName: "forgotConfirmField"
        width: parent.width
        hint: "请再次输入新密码"
        icon: AppIcons.lock()
        obscure: true
        onTextChanged: controller.confirmation = text
    }
    GradientButton {
        objectName: "forgotSubmitButton"
        width: parent.width
        text: "确认修改"
        loading: controller.submitting
        hasAction: controller.canSubmit
        onTapped: controller.submit()
    }
}
