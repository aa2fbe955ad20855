pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/vip": the membership page. The header holds the tier tabs (or the title while nothing is
// loaded) and "我的订单"; the body is the loading view, the error view, or one pager page per
// tier with the benefit comparison, the packages, the payment channels and the footer; the
// purchase bar stays at the bottom. Everything that decides is VipPageController's.
Rectangle {
    id: page

    // The route's group argument; -1 when the route has none.
    property int group: -1

    color: Theme.pageBackground

    VipPageController {
        id: ctl
        group: page.group
        dark: Theme.dark
    }

    VipHeader {
        id: header
        width: parent.width
        groups: ctl.view === VipPageController.Content ? ctl.groups : []
        tierIndex: ctl.tierIndex
        chips: ctl.tierChips
        onTierSelected: index => ctl.selectTier(index)
        onOrdersTapped: ctl.openOrders()
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        BrandLoadingIndicator {
            anchors.centerIn: parent
            visible: ctl.view === VipPageController.Loading
        }

        VipErrorView {
            anchors.fill: parent
            visible: ctl.view === VipPageController.Error
            onRetry: ctl.retry()
        }

        Text {
            anchors.centerIn: parent
            visible: ctl.view === VipPageController.Content && ctl.groups.length === 0
            text: "暂无套餐"
            font: Theme.text.bodyMedium.font
            color: Theme.text.bodyMedium.color
        }

        // The chosen tier's page. It shows whatever tier the controller holds, so the lit tab,
        // the cards and the purchase bar cannot part; a sideways drag only slides it, and once
        // let go the controller decides whether it settles on the neighbouring tier.
        Item {
            id: pager
            objectName: "vipTierPager"
            anchors.top: parent.top
            anchors.bottom: purchase.top
            width: parent.width
            visible: ctl.view === VipPageController.Content && ctl.groups.length > 0
            clip: true
            // How far the last sideways drag went.
            property real dragged: 0

            VipTierPage {
                id: tierPage
                width: pager.width
                height: pager.height
                x: swipe.active ? swipe.translation.x : 0
                Behavior on x {
                    enabled: !swipe.active
                    NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                }
                tier: ctl.tier
                allGroups: ctl.groups
                comparison: ctl.comparison
                chosenPackage: ctl.packageIndex
                showChannels: ctl.faceB
                channelView: ctl.channelView
                channels: ctl.channels
                selectedChannelId: ctl.selectedChannelId
                rowsLocked: ctl.creatingOrder
                onPackageTapped: i => ctl.selectPackage(i)
                onChannelTapped: i => ctl.selectChannel(i)
                onRefreshRequested: ctl.refresh()
                Connections {
                    target: ctl
                    function onRefreshFinished() { tierPage.finishRefresh() }
                }
            }

            // Above the page so that it sees a drag first; it takes only sideways drags and
            // leaves taps and vertical scrolling to the page. A finger swipes; the mouse pulls
            // to refresh and picks a tier by its tab.
            Item {
                anchors.fill: parent
                z: 1
                DragHandler {
                    id: swipe
                    target: null
                    acceptedDevices: PointerDevice.TouchScreen
                    yAxis.enabled: false
                    onTranslationChanged: if (active) pager.dragged = translation.x
                    onActiveChanged: if (!active) ctl.settleSwipe(pager.dragged, pager.width)
                }
            }
        }

        VipPurchaseButton {
            id: purchase
            anchors.bottom: parent.bottom
            width: parent.width
            shown: ctl.view === VipPageController.Content && ctl.purchaseVisible
            label: ctl.purchaseLabel
            busy: ctl.creatingOrder
            tierStyle: ctl.tier.style || null
            onTapped: ctl.purchase()
        }
    }
}
