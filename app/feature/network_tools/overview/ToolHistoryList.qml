pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// One list of a tool's history sheet: a card per entry (`card` gets `modelData` and `index`),
// newest first, or an inbox and "暂无历史记录".
Item {
    id: list

    property var entries: []
    property Component card
    // Object names for the end-to-end tests: <namePrefix>HistoryEmpty, <namePrefix>HistoryList.
    property string namePrefix

    Column {
        objectName: list.namePrefix + "HistoryEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        visible: list.entries.length === 0
        spacing: 8
        AppSvgIcon { anchors.horizontalCenter: parent.horizontalCenter; assetName: "assets/icons/inbox.svg"; size: 48; color: FaceATheme.textSecondary }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "暂无历史记录"; color: FaceATheme.textSecondary }
    }
    ListView {
        id: view
        objectName: list.namePrefix + "HistoryList"
        anchors.fill: parent
        visible: list.entries.length > 0
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: list.entries
        delegate: list.card
        ScrollBar.vertical: ScrollBar { }

        // The view's own wheel scrolling moved it by about one card for five quick notches;
        // here each notch moves a card's height, a touchpad its own distance.
        WheelHandler {
            target: null
            onWheel: event => {
                const end = Math.max(0, view.contentHeight - view.height) + view.originY
                const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 64
                view.contentY = Math.max(view.originY, Math.min(end, view.contentY - step))
            }
        }
    }
}
