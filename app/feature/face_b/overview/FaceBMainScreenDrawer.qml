pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavrel.App

// The face B drawer's contents, made each time the drawer shows: the header with who is signed
// in, the membership cards, the rows, the contact rows, the version chip and logout.
// AppDrawerController decides what they say and what a tap does.
Item {
    id: contents

    // The drawer is to close (before the page a row opens).
    signal closeRequested()

    readonly property color textColor: Theme.colors.onSurface
    readonly property color subText: Theme.colors.onSurfaceVariant
    readonly property color cardFill: Theme.palette.surfaceRaised
    readonly property color divider: Theme.components.dividerColor

    AppDrawerController {
        id: controller
        onCloseRequested: contents.closeRequested()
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
                onClicked: controller.openAccount()
            }
            Rectangle {
                id: logo
                // The header's plain part: its copy lines take their own taps.
                objectName: "drawer-header-logo"
                width: 48
                height: 48
                radius: 12
                color: contents.cardFill
                border.width: 1
                border.color: contents.divider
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
                    color: contents.textColor
                }
                FaceBMainScreenCopyLine {
                    objectName: "copy-user-id"
                    visible: controller.headerUserId !== ""
                    width: parent.width
                    shown: controller.headerUserId
                    copyText: controller.headerUserId
                    userId: true
                    textColor: contents.subText
                    subText: contents.subText
                }
                FaceBMainScreenCopyLine {
                    objectName: "copy-invite-code"
                    visible: controller.headerInviteCode !== ""
                    width: parent.width
                    shown: "邀请码: " + controller.headerInviteCode
                    copyText: controller.headerInviteCode
                    textColor: contents.subText
                    subText: contents.subText
                }
                Text {
                    visible: text !== ""
                    text: controller.headerPhone
                    font.pixelSize: 12
                    color: contents.subText
                }
                Text {
                    visible: text !== ""
                    text: controller.headerEmail
                    font.pixelSize: 12
                    color: contents.subText
                }
            }
            AppSvgIcon {
                id: headerChevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                assetName: "assets/icons/chevron-right.svg"
                size: 18
                color: contents.subText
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
            onCardTapped: membership => {
            contents.closeRequested()
            VipCardActions.handleTap(membership)
        }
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
                    model: controller.menuGroups
                    delegate: Rectangle {
                        id: group
                        required property var modelData
                        width: groups.width
                        height: groupColumn.implicitHeight
                        radius: 14
                        color: contents.cardFill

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
                                        color: contents.divider
                                    }
                                    FaceBMainScreenMenuTile {
                                        objectName: "menu-" + entry.modelData.key
                                        width: parent.width
                                        icon: entry.modelData.icon
                                        title: entry.modelData.title
                                        badge: entry.modelData.badged ? controller.announcementBadge : ""
                                        tileEnabled: !entry.modelData.sharing || !controller.isSharing
                                        loading: entry.modelData.sharing && controller.isSharing
                                        textColor: contents.textColor
                                        subText: contents.subText
                                        onActivated: controller.activate(entry.modelData.key)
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

        FaceBMainScreenVersionChip {
            objectName: "version-chip"
            visible: controller.versionVisible
            Layout.alignment: Qt.AlignHCenter
            drawerController: controller
            textColor: contents.textColor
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
