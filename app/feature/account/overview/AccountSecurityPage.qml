pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/account-security": whether a phone number and an e-mail address are bound, in the account
// look; for a guest account an unbound row opens the bind sheet (the service binds guests
// only, so another account's unbound row offers nothing). The rows follow the current user's display data,
// so a binding shows as soon as the user has reloaded.
AuthBackground {
    id: page

    // The display record of the current user: `phone` (masked) and `email`.
    readonly property var user: display.user

    function showBindAccountSheet(type) { bindSheet.open(type) }

    color: AuthDesign.tint

    UserDisplayModel {
        id: display
    }

    AuthTopBar {
        id: bar
        x: 20
        y: 16
        width: page.width - 40
        title: "账号安全"
        onBack: Navigator.pop()
        Item {
            width: 32
            height: 32
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: card.height + 24
        clip: true

        AuthSurfaceCard {
            id: card
            width: Math.min(page.width - 40, 420)
            x: (page.width - width) / 2
            padding: 0
            spacing: 0

            BindCard {
                objectName: "phoneBindCard"
                width: parent.width
                icon: AppIcons.mobileAlt()
                iconColor: AuthDesign.muted
                title: "手机号绑定"
                value: page.user.phone ?? ""
                bindable: page.user.isGuest === true
                embedded: true
                onTapped: page.showBindAccountSheet("phone")
            }
            Rectangle {
                x: 64
                width: parent.width - 64 - 16
                height: 1
                color: AuthDesign.hairline
            }
            BindCard {
                objectName: "emailBindCard"
                width: parent.width
                icon: { "assetName": "assets/icons/email-envelope.svg", "size": 19, "color": AuthDesign.muted }
                iconColor: AuthDesign.muted
                title: "邮箱绑定"
                value: page.user.email ?? ""
                bindable: page.user.isGuest === true
                embedded: true
                onTapped: page.showBindAccountSheet("email")
            }
            Rectangle {
                x: 16
                width: parent.width - 32
                height: 1
                color: AuthDesign.hairline
            }
            // The two tips.
            Item {
                width: parent.width
                height: notes.height + 32
                Rectangle {
                    id: notes
                    x: 16
                    y: 16
                    width: parent.width - 32
                    height: tips.implicitHeight + 24
                    radius: AuthDesign.subtleRadius
                    color: AuthDesign.tint
                    border.color: AuthDesign.hairline
                    Column {
                        id: tips
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8
                        Repeater {
                            model: ["绑定手机号或邮箱可用于找回密码", "请勿在不安全的环境登录账号"]
                            delegate: Row {
                                id: tip
                                required property string modelData
                                width: tips.width
                                spacing: 8
                                Rectangle {
                                    y: 6
                                    width: 5
                                    height: 5
                                    radius: 2.5
                                    color: Theme.palette.iconMuted
                                }
                                Text {
                                    width: tip.width - 13
                                    text: tip.modelData
                                    color: AuthDesign.muted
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

    BindAccountSheet {
        id: bindSheet
    }
}
