import QtQuick
import Tavrel.App

// Pull-to-refresh for a vertical list: put the list inside and name it as `flickable`.
// `refresh()` goes out when a pull is released past a quarter of the list's height; call
// `finishRefresh()` when the work is over (it ends the same way after a failure).
Item {
    id: root

    default property alias content: holder.data
    property Flickable flickable: null
    readonly property alias model: state
    readonly property bool refreshing: state.mode === RefreshIndicatorModel.Refresh

    signal refresh()

    function finishRefresh() { state.finishRefresh() }

    RefreshIndicatorModel {
        id: state
        onRefreshRequested: root.refresh()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    QtObject {
        id: feed
        property real lastY: 0
        readonly property real pastTop: root.flickable ? root.flickable.contentY - root.flickable.originY : 0
    }

    Connections {
        target: root.flickable
        function onDraggingChanged() {
            const f = root.flickable
            if (f.dragging) {
                feed.lastY = f.contentY
                state.scrollStarted(true, f.flickableDirection !== Flickable.HorizontalFlick, feed.pastTop, box.height)
            } else {
                state.scrollEnded()
            }
        }
        function onContentYChanged() {
            const f = root.flickable
            const delta = feed.lastY - f.contentY
            feed.lastY = f.contentY
            state.scrollUpdated(f.dragging, feed.pastTop, delta, f.height)
        }
    }

    // The indicator over the list's top edge; it lets every pointer event through.
    Item {
        id: box
        readonly property real shown: state.position
        property real position: shown
        Behavior on position {
            enabled: state.positionAnimated
            NumberAnimation { duration: 200 }
        }
        readonly property bool refreshingNow: state.mode === RefreshIndicatorModel.Refresh
        readonly property bool doneNow: state.mode === RefreshIndicatorModel.Done
        readonly property real progress: Math.max(0, Math.min(1, position))

        width: parent.width
        height: 54
        y: position * 40 - 40
        opacity: position
        visible: state.mode !== RefreshIndicatorModel.None && position > 0

        onProgressChanged: ring.requestPaint()
        onRefreshingNowChanged: ring.requestPaint()
        onDoneNowChanged: ring.requestPaint()

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            Item {
                width: 32
                height: 32
                anchors.horizontalCenter: parent.horizontalCenter

                Canvas {
                    id: ring
                    anchors.fill: parent
                    property real angle
                    rotation: box.refreshingNow ? angle : 0
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const p = box.progress
                        ctx.lineWidth = 2
                        ctx.strokeStyle = Qt.rgba(0.796, 0.835, 0.882, 0.34 + 0.08 * p)
                        ctx.beginPath()
                        ctx.arc(16, 16, 15, 0, Math.PI * 2, false)
                        ctx.stroke()
                        const sweep = box.refreshingNow ? 0.775 : box.doneNow ? 1 : p
                        if (sweep <= 0)
                            return
                        const a = box.refreshingNow ? 0.58 : 0.42 + 0.14 * p
                        ctx.lineCap = "round"
                        ctx.strokeStyle = box.doneNow ? Qt.rgba(0.020, 0.588, 0.412, a) : Qt.rgba(0.392, 0.455, 0.545, a)
                        ctx.beginPath()
                        ctx.arc(16, 16, 15, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * sweep, false)
                        ctx.stroke()
                    }
                    NumberAnimation on angle {
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                        running: box.refreshingNow && WindowExposure.exposed
                    }
                }

                BrandLogo {
                    anchors.centerIn: parent
                    logoSize: 22
                    variant: box.refreshingNow || box.doneNow ? "cat" : "cat_idle"
                    pawOpacity: box.refreshingNow || box.doneNow ? 0.80 : 0.62
                }

                // Done: a green check at the lower right.
                Rectangle {
                    visible: box.doneNow
                    width: 13
                    height: 13
                    radius: 6.5
                    x: 32 - width
                    y: 32 - height
                    color: "#059669"
                    border.width: 1.5
                    border.color: Theme.components.card.color
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/check.svg"
                        size: 8
                        color: "white"
                    }
                }
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: state.statusText
                font.pixelSize: 12
                font.weight: Font.Medium
                lineHeight: 1.4
                color: Theme.palette.textMuted
            }
        }
    }
}
