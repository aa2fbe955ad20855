import QtQuick
import Tavrel.App

// Face B's home screen, the body of the main screen: header and notice, the user-sync banner,
// the connect button with the live figures while connected, and the membership cards or the
// promotion card. Its dialogs (membership required, free-membership claim, invitation,
// notice details, connection error) and the promotion ball lie above it.
// HomePageController decides; this file lays out and animates.
Rectangle {
    id: page

    // Set by the main screen while its drawer is open.
    property bool drawerOpen: false

    signal menuRequested()

    color: Theme.pageBackground

    HomePageController {
        id: controller
        page: page
        drawerOpen: page.drawerOpen
        // The page's own layers; popups of the window (the drawer, the window-wide dialogs)
        // count by the same rule in C++, tooltips do not.
        dialogOpen: permissionDialog.opened || noticeSheet.opened || noticeSheet.pageOpen || claimDialog.opened
                    || inviteDialog.opened || errorNotice.showing

        onPermissionDialogRequested: (code, message, group) => permissionDialog.show(message, group)
        onFreeMemberClaimRequested: minutes => {
            claimDialog.durationMinutes = minutes
            claimDialog.open()
        }
        onInviteGuideRequested: inviteDialog.open()
    }

    Column {
        id: top
        x: 20
        y: 16
        width: page.width - 40
        spacing: 0

        HomeHeader {
            width: top.width
            notice: controller.notice
            onMenuRequested: page.menuRequested()
            onAnnouncementRequested: Navigator.push("/announcement")
            onNoticeTapped: noticeSheet.show(controller.notice.contentHtml, controller.notice.h5Url, controller.notice.title)
        }

        AnimatedVisibility {
            width: top.width
            shown: controller.userSyncError

            Item {
                width: top.width
                height: syncBanner.height + 12
                UserSyncErrorBanner {
                    id: syncBanner
                    y: 12
                    width: parent.width
                    retrying: controller.userSyncRetrying
                    onRetry: controller.retryUserSync()
                }
            }
        }
    }

    // The connect button in the middle of the free space, the figures under it.
    Item {
        id: middle
        anchors.top: top.bottom
        anchors.bottom: bottomCard.top
        anchors.left: parent.left
        anchors.right: parent.right

        Column {
            anchors.centerIn: parent
            spacing: 20

            NeonConnectButton {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 200
                onTapped: controller.toggle()
            }

            // Made only while connected, so the engine's statistics and the delay are
            // followed exactly that long; it fades in when it appears.
            Loader {
                id: speedStats
                width: middle.width - 40
                active: controller.connected
                visible: active
                // The Loader's width passes to the figures.
                sourceComponent: SpeedStats {
                    NumberAnimation on opacity {
                        from: 0
                        to: 1
                        duration: 200
                    }
                }
            }
        }
    }

    Item {
        id: bottomCard
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        height: controller.memberships.length > 0 ? carousel.implicitHeight : promotion.implicitHeight

        ActiveVipCarousel {
            id: carousel
            visible: controller.memberships.length > 0
            width: parent.width
            memberships: controller.memberships
            compact: false
            onCardTapped: membership => VipCardActions.handleTap(membership)
        }

        MembershipPromotionCard {
            id: promotion
            visible: controller.memberships.length === 0
            x: 20
            width: parent.width - 40
            height: implicitHeight
        }
    }

    DesktopConnectionErrorNotice {
        id: errorNotice
        page: page
        routeOnTop: controller.onTop
        ownLayersOpen: controller.dialogOpen
    }

    MembershipRequiredDialog {
        id: permissionDialog
        onUpgradeRequested: group => controller.upgrade(group)
    }

    NoticeDetailSheet {
        id: noticeSheet
    }

    FreeMemberClaimDialog {
        id: claimDialog
    }

    InviteMemberCampaignDialog {
        id: inviteDialog
        onFinished: controller.inviteClosed()
        // Assigned here: a property named "on…" cannot be bound in a declaration.
        Component.onCompleted: {
            inviteDialog.onInvite = function() { controller.inviteChosen() }
            // A wish that could not be stored fails the action, which leaves the dialog open.
            inviteDialog.onNeverPrompt = function() {
                if (!controller.neverPromptChosen())
                    throw new Error("invite_member_guide_hidden not stored")
            }
        }
    }

    // The promotion ball lies over the page's content but under every sheet, dialog and page
    // opened over it (those start at z 800), so it never takes their taps.
    FloatBallWidget {
        z: 700
        // The connect button with the figures under it, also before they show: the ball never
        // starts over the delay tile.
        // (The button, the gap and a row of figures: 200 + 20 + 64, with 8 around.)
        keepClear: Qt.rect(middle.x + 20, middle.y + (middle.height - 284) / 2 - 8, middle.width - 40, 284 + 16)
    }
}
