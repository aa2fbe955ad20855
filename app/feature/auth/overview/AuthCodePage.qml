import QtQuick
import Tavrel.App

// "/auth/code": sign-in with a mobile number and an SMS code; no agreement box.
AuthBackground {
    id: page

    color: AuthDesign.tint

    AuthCodePageController {
        id: controller
    }

    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    AuthTopBar {
        id: bar
        x: 20
        y: 16
        width: page.width - 40
        onBack: controller.goBack()
        AuthTextLink {
            anchors.verticalCenter: parent.verticalCenter
            text: "密码登录"
            size: 12
            onTapped: controller.goBack()
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: agreement.top
        contentHeight: content.height
        clip: true

        Column {
            id: content
            width: Math.min(page.width - 40, 420)
            x: (page.width - width) / 2
            spacing: 14

            AuthHeroHeader {
                title: "验证码登录"
                appName: controller.appName
            }
            AuthSurfaceCard {
                width: parent.width
                AuthInputField {
                    objectName: "phoneField"
                    width: parent.width
                    hint: "手机号"
                    icon: AppIcons.mobileAlt()
                    inputHints: Qt.ImhDialableCharactersOnly
                    onTextChanged: controller.account = text
                }
                Row {
                    width: parent.width
                    spacing: 8
                    AuthInputField {
                        objectName: "codeField"
                        width: parent.width - sendButton.width - 8
                        hint: "验证码"
                        icon: AppIcons.shieldSolid()
                        inputHints: Qt.ImhDigitsOnly
                        onTextChanged: controller.code = text
                    }
                    AuthSendCodeButton {
                        id: sendButton
                        objectName: "sendCodeButton"
                        active: controller.canSendCode
                        label: controller.sendCodeLabel
                        onTapped: controller.sendCode()
                    }
                }
                GradientButton {
                    objectName: "loginButton"
                    width: parent.width
                    text: "登录"
                    loading: controller.signingIn
                    onTapped: controller.loginWithCode()
                }
            }
        }
    }

    AuthAgreementText {
        id: agreement
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "login"
    }
}
