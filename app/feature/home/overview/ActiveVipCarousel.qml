pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The user's active memberships: one card alone, or a row of cards with its neighbours
// peeking in and a page indicator. `compact` is the drawer's smaller size.
Item {
    id: carousel

    property var memberships: []
    property bool compact: false
    // The page nearest to the view's position (0 until it is known).
    property int currentIndex: 0

    readonly property int count: memberships ? memberships.length : 0
    readonly property real rowHeight: compact ? 64 : 84
    readonly property real pageFraction: compact ? 1.0 : 0.88
    readonly property real pageSpace: compact ? 4 : 6
    readonly property real singleSpace: compact ? 0 : 20
    readonly property real indicatorGap: compact ? 6 : 8
    readonly property real dotHeight: compact ? 5 : 6
    readonly property real dotWidth: compact ? 5 : 6
    readonly property real activeDotWidth: compact ? 12 : 14

    signal cardTapped(var membership)

    implicitHeight: count > 1 ? rowHeight + indicatorGap + dotHeight : rowHeight

    VipInfoCard {
        visible: carousel.count === 1
        x: carousel.singleSpace
        width: carousel.width - 2 * carousel.singleSpace
        height: carousel.rowHeight
        compact: carousel.compact
        membership: carousel.count === 1 ? carousel.memberships[0] : ({})
        onTapped: carousel.cardTapped(carousel.memberships[0])
    }

    ListView {
        id: pages
        visible: carousel.count > 1
        width: carousel.width
        height: carousel.rowHeight
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: (width - width * carousel.pageFraction) / 2
        preferredHighlightEnd: preferredHighlightBegin + width * carousel.pageFraction
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: carousel.count > 1 ? carousel.memberships : []
        currentIndex: 0
        onContentXChanged: {
            const page = pages.width * carousel.pageFraction
            if (page > 0)
                carousel.currentIndex = Math.max(0, Math.min(carousel.count - 1,
                    Math.round((pages.contentX - pages.originX + pages.preferredHighlightBegin) / page)))
        }

        delegate: Item {
            id: slot
            required property var modelData
            width: pages.width * carousel.pageFraction
            height: pages.height

            VipInfoCard {
                x: carousel.pageSpace
                width: slot.width - 2 * carousel.pageSpace
                height: slot.height
                compact: carousel.compact
                membership: slot.modelData
                onTapped: carousel.cardTapped(slot.modelData)
            }
        }
    }

    Row {
        visible: carousel.count > 1
        anchors.horizontalCenter: parent.horizontalCenter
        y: carousel.rowHeight + carousel.indicatorGap
        spacing: 6

        Repeater {
            model: carousel.count > 1 ? carousel.count : 0
            delegate: Rectangle {
                required property int index
                readonly property bool current: index === carousel.currentIndex
                height: carousel.dotHeight
                width: current ? carousel.activeDotWidth : carousel.dotWidth
                radius: height / 2
                color: current ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.72)
                               : Qt.rgba(Theme.components.dividerColor.r, Theme.components.dividerColor.g, Theme.components.dividerColor.b, 0.6)
                Behavior on width {
                    NumberAnimation { duration: 200 }
                }
                Behavior on color {
                    ColorAnimation { duration: 200 }
                }
            }
        }
    }
}
