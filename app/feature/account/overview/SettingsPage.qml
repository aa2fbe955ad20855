pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/settings": theme, close behaviour, DNS, password and account security in the first card;
// signing out and closing the account in the second. The rows' labels follow the stored
// choices; SettingsPageController asks and acts.
AuthBackground {
    id: page

    color: AuthDesign.tint

    SettingsPageController {
        id: controller
    }

    component SettingsRow: Item {
        id: row
        property string iconAsset: ""
        property string title: ""
        property bool destructive: false
        default property alias trailing: trailingBox.data
        signal clicked()

        width: parent ? parent.width : 0
        height: 60

        MouseArea {
            anchors.fill: parent
            onClicked: row.clicked()
        }
        Rectangle {
            id: tile
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 12
            color: row.destructive ? AuthDesign.dangerFill : AuthDesign.tint
            border.width: 1
            border.color: row.destructive ? AuthDesign.dangerBorder : AuthDesign.hairline
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: row.iconAsset
                size: 18
                color: row.destructive ? AuthDesign.danger : AuthDesign.muted
            }
        }
        Text {
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: trailingBox.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            elide: Text.ElideRight
            font.pixelSize: 15
            font.bold: true
            color: row.destructive ? AuthDesign.danger : AuthDesign.ink
        }
        Item {
            id: trailingBox
            anchors.right: chevron.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
        AppSvgIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/chevron-right.svg"
            size: 16
            color: row.destructive ? Theme.palette.dangerAccent : AuthDesign.faint
        }
    }

    component SettingsDivider: Item {
        width: parent ? parent.width : 0
        height: 1
        Rectangle {
            x: 64
            width: parent.width - 64 - 16
            height: 1
            color: AuthDesign.hairline
        }
    }

    AuthTopBar {
        id: bar
        x: 20
        y: 16
        width: page.width - 40
        title: "设置"
        onBack: Navigator.pop()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 24
        clip: true

        Column {
            id: content
            width: Math.min(page.width - 40, 480)
            x: (page.width - width) / 2
            spacing: 16

            AuthSurfaceCard {
                width: parent.width
                padding: 0
                spacing: 0

                SettingsRow {
                    objectName: "settings-theme"
                    iconAsset: "assets/icons/brightness-auto.svg"
                    title: "主题模式"
                    onClicked: themeSheet.show()
                    ThemeLabel {
                        mode: controller.themeMode
                    }
                }
                SettingsDivider {}
                SettingsRow {
                    objectName: "settings-close-behavior"
                    iconAsset: "assets/icons/close.svg"
                    title: I18n.texts["settings.closeBehavior.title"] ?? ""
                    onClicked: closeSheet.show()
                    DesktopCloseBehaviorLabel {}
                }
                SettingsDivider {
                    visible: controller.dnsEnabled
                }
                SettingsRow {
                    objectName: "settings-dns"
                    visible: controller.dnsEnabled
                    iconAsset: "assets/icons/dns.svg"
                    title: I18n.texts["settings.dns.title"] ?? ""
                    onClicked: Navigator.pushPage("WindowsDnsSettingsPage")
                }
                SettingsDivider {}
                SettingsRow {
                    objectName: "settings-change-password"
                    iconAsset: "assets/icons/lock.svg"
                    title: "修改密码"
                    onClicked: Navigator.push("/change-password")
                }
                SettingsDivider {}
                SettingsRow {
                    objectName: "settings-account-security"
                    iconAsset: "assets/icons/shield-solid.svg"
                    title: "账号安全"
                    onClicked: Navigator.push("/account-security")
                }
            }

            AuthSurfaceCard {
                width: parent.width
                padding: 0
                spacing: 0

                SettingsRow {
                    objectName: "settings-logout"
                    iconAsset: "assets/icons/logout.svg"
                    title: "退出账号"
                    onClicked: controller.logout()
                }
                SettingsDivider {}
                SettingsRow {
                    objectName: "settings-delete-account"
                    iconAsset: "assets/icons/delete-forever.svg"
                    title: "注销账号"
                    destructive: true
                    onClicked: controller.deleteAccount()
                }
            }
        }
    }

    ThemeSelectorSheet {
        id: themeSheet
    }
    DesktopCloseBehaviorSelectorSheet {
        id: closeSheet
    }
}
