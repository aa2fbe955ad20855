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

        ListView {
            id: pager
            objectName: "vipTierPager"
            anchors.top: parent.top
            anchors.bottom: purchase.top
            width: parent.width
            visible: ctl.view === VipPageController.Content && ctl.groups.length > 0
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 300
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // The tiers change only with a load or the theme, never with a choice; the page
            // hidden under another one (the order list) keeps its pages.
            model: ctl.view === VipPageController.Content ? ctl.groups : []
            // A swipe that settles on another page chooses that tier.
            onMovementEnded: ctl.selectTier(currentIndex)

            // The shown page is always the chosen tier: a new model, a new width or the page
            // coming back into view put the pager where the tabs and the purchase bar are.
            function follow(animated) {
                if (count === 0) return
                if (!animated || currentIndex < 0) positionViewAtIndex(ctl.tierIndex, ListView.Beginning)
                currentIndex = ctl.tierIndex
            }
            onCountChanged: follow(false)
            onWidthChanged: follow(false)
            onVisibleChanged: follow(false)
            Component.onCompleted: follow(false)
            Connections {
                target: ctl
                function onChanged() {
                    if (!pager.moving && pager.currentIndex !== ctl.tierIndex) pager.follow(true)
                }
            }

            delegate: VipTierPage {
                id: tierDelegate
                required property int index
                required property var modelData
                width: pager.width
                height: pager.height
                // Pages wholly outside the pager are not drawn.
                visible: x + width > pager.contentX && x < pager.contentX + pager.width
                tier: modelData
                allGroups: ctl.groups
                comparison: ctl.comparison
                chosenPackage: index === ctl.tierIndex ? ctl.packageIndex : 0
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
                    function onRefreshFinished() { tierDelegate.finishRefresh() }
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
            tierStyle: ctl.groups.length > 0 ? ctl.groups[ctl.tierIndex].style : null
            onTapped: ctl.purchase()
        }
    }
}
