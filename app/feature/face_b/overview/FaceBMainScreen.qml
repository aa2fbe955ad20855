pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// Face B's root page: the home page as its body and the start-side drawer, the navigation hub.
// The drawer's contents exist only while it shows; AppDrawerController decides what they say
// and runs the actions that are more than a navigation.
Item {
    id: screen

    readonly property color textColor: Theme.colors.onSurface
    readonly property color subText: Theme.colors.onSurfaceVariant
    readonly property color cardFill: Theme.dark ? Qt.lighter(Theme.colors.surface, 1.25) : Theme.palette.white
    readonly property color divider: Theme.components.dividerColor

    // The customer-service failure toast outlives the drawer, which closes before the address
    // is ready.
    CustomerServiceToastListener {}

    HomePage {
        id: home
        anchors.fill: parent
        drawerOpen: drawer.visible
        onMenuRequested: drawer.open()
    }

    Drawer {
        id: drawer
        objectName: "app-drawer"
        edge: Qt.LeftEdge
        width: Math.min(screen.width * 0.84, 336)
        height: screen.height
        padding: 0

        background: Item {
            // Rounded on the content side only.
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.pageBackground
            }
            Rectangle {
                width: 20
                height: parent.height
                color: Theme.pageBackground
            }
        }

        // The contents exist only while the drawer shows. (A Repeater of one, not a Loader:
        // the Loader of this Qt version refuses components of a bound file.)
        contentItem: Item {
            Repeater {
                model: drawer.visible ? 1 : 0
                delegate: drawerContents
            }
        }
    }

    // One drawer entry: icon, title, and a loading indicator or the badge and chevron.
    component MenuTile: Item {
        id: tile
        property string icon: ""
        property string glyph: ""
        property string title: ""
        property string badge: ""
        property bool tileEnabled: true
        property bool loading: false
        property color textColor: "black"
        property color subText: "gray"
        signal activated()

        implicitHeight: 44
        opacity: tileEnabled ? 1 : 0.6

        Item {
            id: iconBox
            x: 16
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            AppSvgIcon {
                visible: tile.icon !== ""
                assetName: tile.icon
                size: 18
                color: tile.textColor
            }
            Text {
                visible: tile.icon === ""
                anchors.centerIn: parent
                text: tile.glyph
                font.pixelSize: 16
                color: tile.textColor
            }
        }
        Text {
            anchors.left: iconBox.right
            anchors.leftMargin: 14
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: tile.title
            font.pixelSize: 15
            color: tile.textColor
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            BrandLoadingIndicator {
                visible: tile.loading
                size: 18
                logoSize: 12
            }
            Rectangle {
                objectName: "menu-badge"
                visible: !tile.loading && tile.badge !== ""
                anchors.verticalCenter: parent.verticalCenter
                height: 16
                width: Math.max(16, badgeText.implicitWidth + 8)
                radius: 8
                color: Theme.colors.error
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: tile.badge
                    font.pixelSize: 10
                    color: Theme.colors.surface
                }
            }
            AppSvgIcon {
                visible: !tile.loading
                anchors.verticalCenter: parent.verticalCenter
                assetName: "assets/icons/chevron-right.svg"
                size: 16
                color: tile.subText
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: tile.tileEnabled && !tile.loading
            onClicked: tile.activated()
        }
    }

    // A header line that copies its text: the text, then "点击复制" or "已复制".
    component CopyLine: Item {
        id: line
        property string shown: ""
        property alias copyText: copier.text
        property alias userId: copier.userId
        property color textColor: "black"
        property color subText: "gray"
        implicitHeight: 18
        implicitWidth: lineRow.implicitWidth

        CopyableTextController { id: copier }

        Row {
            id: lineRow
            spacing: 6
            Text {
                text: line.shown
                font.pixelSize: 12
                color: line.textColor
                elide: Text.ElideRight
                width: Math.min(implicitWidth, line.width - hint.implicitWidth - 6)
            }
            Text {
                id: hint
                text: copier.hint
                font.pixelSize: 11
                color: copier.copied ? Theme.palette.brandViolet : line.subText
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: copier.copy()
        }
    }

    Component {
        id: drawerContents

        Item {
            id: contents
            anchors.fill: parent

            AppDrawerController {
                id: controller
                onCloseRequested: drawer.close()
            }

            function closeThen(action) {
                drawer.close()
                action()
            }

            function activate(key) {
                switch (key) {
                case "vip": contents.closeThen(() => Navigator.push("/vip")); break
                case "regions": contents.closeThen(() => Navigator.pushPage("ServerListPage", {}, () => {})); break
                case "invite": contents.closeThen(() => Activities.openInvite()); break
                case "support": controller.openCustomerService(); break
                case "announcement": contents.closeThen(() => Navigator.push("/announcement")); break
                case "feedback": contents.closeThen(() => Navigator.push("/feedback")); break
                case "share": controller.share(); break
                }
            }

            // Compact enough that at the window's 400 x 740 every row shows above the bottom
            // block, with memberships and contact rows; a lower window scrolls the rows.
            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 16
                anchors.bottomMargin: 12
                spacing: 8

                // Header: logo, who is signed in, chevron. A tap opens the account page.
                Item {
                    id: header
                    objectName: "drawer-header"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 12
                    implicitHeight: Math.max(48, headerText.implicitHeight)

                    MouseArea {
                        anchors.fill: parent
                        onClicked: contents.closeThen(() => Navigator.push("/my-account"))
                    }
                    Rectangle {
                        id: logo
                        // The header's plain part: its copy lines take their own taps.
                        objectName: "drawer-header-logo"
                        width: 48
                        height: 48
                        radius: 12
                        color: screen.cardFill
                        border.width: 1
                        border.color: screen.divider
                        AppLogo {
                            anchors.centerIn: parent
                            size: 36
                        }
                    }
                    Column {
                        id: headerText
                        anchors.left: logo.right
                        anchors.leftMargin: 12
                        anchors.right: headerChevron.left
                        anchors.rightMargin: 6
                        spacing: 3
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: controller.headerName
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            color: screen.textColor
                        }
                        CopyLine {
                            objectName: "copy-user-id"
                            visible: controller.headerUserId !== ""
                            width: parent.width
                            shown: controller.headerUserId
                            copyText: controller.headerUserId
                            userId: true
                            textColor: screen.subText
                            subText: Qt.rgba(screen.subText.r, screen.subText.g, screen.subText.b, 0.6)
                        }
                        CopyLine {
                            objectName: "copy-invite-code"
                            visible: controller.headerInviteCode !== ""
                            width: parent.width
                            shown: "邀请码: " + controller.headerInviteCode
                            copyText: controller.headerInviteCode
                            textColor: screen.subText
                            subText: Qt.rgba(screen.subText.r, screen.subText.g, screen.subText.b, 0.6)
                        }
                        Text {
                            visible: text !== ""
                            text: controller.headerPhone
                            font.pixelSize: 12
                            color: screen.subText
                        }
                        Text {
                            visible: text !== ""
                            text: controller.headerEmail
                            font.pixelSize: 12
                            color: screen.subText
                        }
                    }
                    AppSvgIcon {
                        id: headerChevron
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        assetName: "assets/icons/chevron-right.svg"
                        size: 18
                        color: screen.subText
                    }
                }

                // The active memberships, compact.
                ActiveVipCarousel {
                    visible: controller.memberships.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    memberships: controller.memberships
                    compact: true
                    onCardTapped: membership => contents.closeThen(() => VipCardActions.handleTap(membership))
                }

                Flickable {
                    id: scroller
                    objectName: "drawer-rows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentHeight: groups.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    // The drawer keeps the wheel from its view: the rows are scrolled here, a
                    // row's height per notch.
                    WheelHandler {
                        target: null
                        onWheel: event => {
                            const end = Math.max(0, scroller.contentHeight - scroller.height)
                            const next = scroller.contentY - event.angleDelta.y / 120 * 44
                            scroller.contentY = Math.max(0, Math.min(end, next))
                        }
                    }

                    Column {
                        id: groups
                        x: 12
                        width: scroller.width - 24
                        spacing: 8

                        Repeater {
                            model: [
                                [
                                    { key: "vip", icon: "assets/icons/crown.svg", glyph: "", title: "会员中心" },
                                    { key: "regions", icon: "assets/icons/fa-globe.svg", glyph: "", title: "地区列表" },
                                    { key: "invite", icon: "assets/icons/fa-gift.svg", glyph: "", title: "邀请绑定" }
                                ],
                                [
                                    { key: "support", icon: "assets/icons/fa-headset.svg", glyph: "", title: "在线客服" },
                                    { key: "announcement", icon: "assets/icons/fa-info-circle.svg", glyph: "", title: "系统公告" },
                                    { key: "feedback", icon: "assets/icons/email.svg", glyph: "", title: "问题反馈" }
                                ],
                                [
                                    { key: "share", icon: "assets/icons/share.svg", glyph: "", title: "分享给好友" }
                                ]
                            ]
                            delegate: Rectangle {
                                id: group
                                required property var modelData
                                width: groups.width
                                height: groupColumn.implicitHeight
                                radius: 14
                                color: screen.cardFill

                                Column {
                                    id: groupColumn
                                    width: parent.width
                                    Repeater {
                                        model: group.modelData
                                        delegate: Column {
                                            id: entry
                                            required property var modelData
                                            required property int index
                                            width: groupColumn.width
                                            // Between tiles only, indented 48 at the start and 12 at the end.
                                            Rectangle {
                                                visible: entry.index > 0
                                                x: 48
                                                width: parent.width - 60
                                                height: 1
                                                color: screen.divider
                                            }
                                            MenuTile {
                                                objectName: "menu-" + entry.modelData.key
                                                width: parent.width
                                                icon: entry.modelData.icon
                                                glyph: entry.modelData.glyph
                                                title: entry.modelData.title
                                                badge: entry.modelData.key === "announcement" ? controller.announcementBadge : ""
                                                tileEnabled: entry.modelData.key !== "share" || !controller.isSharing
                                                loading: entry.modelData.key === "share" && controller.isSharing
                                                textColor: screen.textColor
                                                subText: screen.subText
                                                onActivated: contents.activate(entry.modelData.key)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // Bottom block: contact rows, the version chip, logout.
                DrawerContactInfo {
                    objectName: "drawer-contacts"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                }

                Rectangle {
                    id: chip
                    objectName: "version-chip"
                    visible: controller.versionVisible
                    Layout.alignment: Qt.AlignHCenter
                    implicitHeight: Math.max(28, chipRow.implicitHeight + 8)
                    implicitWidth: chipRow.implicitWidth + 24
                    radius: height / 2
                    color: Qt.rgba(screen.textColor.r, screen.textColor.g, screen.textColor.b, 0.06)
                    readonly property color tone: controller.versionTone === "error"
                        ? Qt.rgba(Theme.colors.error.r, Theme.colors.error.g, Theme.colors.error.b, 0.78)
                        : Qt.rgba(screen.textColor.r, screen.textColor.g, screen.textColor.b,
                                  controller.versionTone === "idle" ? 0.56 : 0.7)
                    Behavior on implicitWidth { NumberAnimation { duration: 180 } }

                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        Item {
                            width: 15
                            height: 15
                            anchors.verticalCenter: parent.verticalCenter
                            BrandLoadingIndicator {
                                visible: controller.versionMark === "loading"
                                anchors.centerIn: parent
                                size: 15
                                logoSize: 10
                            }
                            AppSvgIcon {
                                visible: controller.versionMark !== "loading"
                                anchors.centerIn: parent
                                size: 14
                                color: chip.tone
                                assetName: controller.versionMark === "check" ? "assets/icons/check.svg"
                                         : controller.versionMark === "update" ? "assets/icons/open-in-new.svg"
                                         : controller.versionMark === "error" ? "assets/icons/warning.svg"
                                         : "assets/icons/refresh.svg"
                            }
                        }
                        Text {
                            id: chipLabel
                            anchors.verticalCenter: parent.verticalCenter
                            text: controller.versionLabel
                            font.pixelSize: 12
                            color: chip.tone
                            Behavior on text {
                                SequentialAnimation {
                                    NumberAnimation { target: chipLabel; property: "opacity"; to: 0; duration: 90 }
                                    PropertyAction {}
                                    NumberAnimation { target: chipLabel; property: "opacity"; to: 1; duration: 90 }
                                }
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: controller.versionEnabled
                        onClicked: controller.checkVersion()
                    }
                }

                AppButton {
                    objectName: "drawer-logout"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.preferredHeight: 42
                    variant: "outlined"
                    text: "退出登录"
                    onClicked: controller.logout()
                }
            }
        }
    }
}
