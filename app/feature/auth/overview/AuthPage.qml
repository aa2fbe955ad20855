pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/auth": password and code sign-in on two tabs, guest sign-in, links to registration,
// recovery and the legal pages. AuthPageController decides; this page lays out.
AuthBackground {
    id: page

    color: AuthDesign.tint

    AuthPageController {
        id: controller
    }

    // A tap outside the fields takes the focus away.
    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: agreementBar.height + 12
        contentHeight: content.height
        clip: true

        Column {
            id: content
            width: Math.min(page.width - 40, 420)
            x: (page.width - width) / 2
            spacing: 14

            AuthHeroHeader {
                title: "欢迎回来"
                appName: controller.appName
            }
            TabRow {
                width: parent.width
                current: controller.mode
                labels: ["密码登录", "验证码登录"]
                namePrefix: "authModeTab_"
                radius: AuthDesign.subtleRadius
                trackColor: AuthDesign.tint
                border.color: AuthDesign.hairline
                litColor: AuthDesign.surface
                litInk: AuthDesign.ink
                ink: AuthDesign.muted
                labelSize: 13
                labelWeight: Font.Bold
                onChosen: index => {
                    if (controller.switchLoginMode(index))
                        pages.animateTo(index)
                }
            }
            Item {
                id: pages
                width: parent.width
                height: Math.max(passwordForm.implicitHeight, codeForm.implicitHeight)
                clip: true

                property real offset: controller.mode * width

                function animateTo(index) {
                    slide.to = index * width
                    slide.goal = index
                    slide.restart()
                }

                NumberAnimation {
                    id: slide
                    property int goal: 0
                    target: pages
                    property: "offset"
                    duration: 300
                    easing.type: Easing.OutCubic
                    onFinished: controller.pageSettled(goal)
                }

                AuthSurfaceCard {
                    id: passwordForm
                    objectName: "passwordForm"
                    x: -pages.offset
                    width: pages.width
                    AuthInputField {
                        id: accountField
                        objectName: "accountField"
                        width: parent.width
                        hint: "手机号 / 邮箱"
                        icon: AppIcons.mobileAlt()
                        inputHints: Qt.ImhEmailCharactersOnly
                        text: controller.account
                        onTextChanged: controller.account = text
                        onSubmitted: passwordField.input.forceActiveFocus()
                    }
                    AuthInputField {
                        id: passwordField
                        objectName: "passwordField"
                        width: parent.width
                        hint: "登录密码"
                        icon: AppIcons.lock()
                        obscure: true
                        onTextChanged: controller.password = text
                        onSubmitted: controller.handleLogin()
                    }
                    Item {
                        width: parent.width
                        height: forgot.implicitHeight
                        AuthTextLink {
                            id: forgot
                            anchors.right: parent.right
                            text: "忘记密码？"
                            size: 12
                            onTapped: Navigator.push("/forgot-password")
                        }
                    }
                    GradientButton {
                        objectName: "loginButton"
                        width: parent.width
                        text: "登录"
                        loading: controller.signingIn
                        onTapped: controller.handleLogin()
                    }
                    OptionDivider { width: parent.width }
                    GuestButton { width: parent.width }
                    RegisterEntry { width: parent.width }
                }

                AuthSurfaceCard {
                    id: codeForm
                    objectName: "codeForm"
                    x: pages.width - pages.offset
                    width: pages.width
                    AuthInputField {
                        objectName: "codeAccountField"
                        width: parent.width
                        hint: "手机号 / 邮箱"
                        icon: AppIcons.mobileAlt()
                        inputHints: Qt.ImhEmailCharactersOnly
                        text: controller.account
                        onTextChanged: controller.account = text
                        onSubmitted: codeField.input.forceActiveFocus()
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        AuthInputField {
                            id: codeField
                            objectName: "codeField"
                            width: parent.width - sendButton.width - 8
                            hint: "验证码"
                            icon: AppIcons.shieldSolid()
                            inputHints: Qt.ImhDigitsOnly
                            onTextChanged: controller.code = text
                            onSubmitted: controller.loginWithCode()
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
                        objectName: "codeLoginButton"
                        width: parent.width
                        text: "登录"
                        loading: controller.signingIn
                        onTapped: controller.loginWithCode()
                    }
                    OptionDivider { width: parent.width }
                    GuestButton { width: parent.width }
                    RegisterEntry { width: parent.width }
                }
            }
        }
    }

    component OptionDivider: Row {
        id: divider
        spacing: 10
        height: 16
        Rectangle { width: (divider.width - orWord.width - 20) / 2; height: 1; color: AuthDesign.hairline; anchors.verticalCenter: parent.verticalCenter }
        Text { id: orWord; text: "或"; color: AuthDesign.faint; font.pixelSize: 12 }
        Rectangle { width: (divider.width - orWord.width - 20) / 2; height: 1; color: AuthDesign.hairline; anchors.verticalCenter: parent.verticalCenter }
    }

    component GuestButton: Rectangle {
        id: guest
        objectName: "guestButton"
        readonly property bool active: !controller.signingIn && !controller.guestSigningIn
        height: 40
        radius: 12
        color: AuthDesign.surface
        border.color: AuthDesign.hairline
        opacity: active || controller.guestSigningIn ? 1 : 0.6
        Text {
            anchors.centerIn: parent
            visible: !controller.guestSigningIn
            text: "游客登录"
            color: AuthDesign.ink
            font.pixelSize: 14
            font.bold: true
        }
        BrandLoadingIndicator {
            anchors.centerIn: parent
            visible: controller.guestSigningIn
        }
        TapHandler {
            enabled: guest.active
            onTapped: controller.handleGuestLogin()
        }
    }

    component RegisterEntry: Row {
        id: entry
        spacing: 4
        Item { width: (entry.width - ask.implicitWidth - reg.implicitWidth - 4) / 2; height: 1 }
        Text { id: ask; text: "还没有账号？"; color: AuthDesign.muted; font.pixelSize: 13 }
        AuthTextLink {
            id: reg
            text: "立即注册"
            size: 13
            onTapped: Navigator.push("/register")
        }
    }

    Row {
        id: agreementBar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        AppCheckBox {
            id: agreeBox
            objectName: "agreeBox"
            anchors.verticalCenter: parent.verticalCenter
            checked: controller.agreed
            padding: 0
            scale: 0.7
            onToggled: controller.agreed = checked
        }
        AuthAgreementText {
            anchors.verticalCenter: parent.verticalCenter
            variant: "login"
        }
    }
}
