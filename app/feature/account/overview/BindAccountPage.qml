import QtQuick
import Tavrel.App

// "/bind-account", which the guest bind dialog opens: why to bind, then a card for the phone
// number and one for the e-mail address. It follows the application's light or dark theme;
// the cards keep the account look. An unbound card opens the bind sheet, and a binding shows
// as soon as the current user has reloaded.
Rectangle {
    id: page

    readonly property color titleText: Theme.palette.text
    readonly property color secondaryText: Theme.palette.textMuted
    readonly property color buttonFill: Theme.palette.surfaceRaised
    readonly property color borderColor: Theme.palette.divider

    // The display record of the current user: `phone` (masked) and `email`.
    readonly property var user: display.user

    function showBindAccountSheet(type) { bindSheet.open(type) }

    color: Theme.colors.surface

    UserDisplayModel {
        id: display
    }

    // Header bar: a small round back button and the title.
    Item {
        id: header
        width: parent.width
        height: 56
        Rectangle {
            id: back
            objectName: "bindAccountBack"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 17
            color: page.buttonFill
            border.color: page.borderColor
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/arrow-back.svg"
                size: 18
                color: page.titleText
            }
            TapHandler {
                onTapped: Navigator.pop()
            }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "绑定账号"
            color: page.titleText
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.implicitHeight + 32
        clip: true

        Column {
            id: content
            x: (page.width - width) / 2
            y: 8
            width: Math.min(page.width - 32, 480)
            spacing: 14

            Text {
                width: parent.width
                text: "绑定后可在更换设备、App 重装或多设备登录时恢复会员权益。"
                color: page.secondaryText
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            BindCard {
                objectName: "phoneBindCard"
                width: parent.width
                icon: AppIcons.mobileAlt()
                iconColor: Theme.palette.successStrong
                title: "手机号绑定"
                value: page.user.phone ?? ""
                // While the user loads every card is tappable; a known account that is no
                // guest's cannot be bound again.
                bindable: page.user.isLoggedIn !== true || page.user.isGuest === true
                embedded: false
                onTapped: page.showBindAccountSheet("phone")
            }
            BindCard {
                objectName: "emailBindCard"
                width: parent.width
                icon: { "assetName": "assets/icons/email-envelope.svg", "size": 19, "color": Theme.palette.action }
                iconColor: Theme.palette.action
                title: "邮箱绑定"
                value: page.user.email ?? ""
                // While the user loads every card is tappable; a known account that is no
                // guest's cannot be bound again.
                bindable: page.user.isLoggedIn !== true || page.user.isGuest === true
                embedded: false
                onTapped: page.showBindAccountSheet("email")
            }
        }
    }

    BindAccountSheet {
        id: bindSheet
    }
}
