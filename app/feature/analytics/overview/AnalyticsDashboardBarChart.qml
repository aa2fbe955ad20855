pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// One bar per line, height and colour ready-made, the line's name below each; "—" in place of
// the bar of a line that measured no speed.
Item {
    id: root
    property var chart: ({})
    readonly property bool empty: root.chart.empty !== false
    readonly property var bars: root.empty ? [] : (root.chart.bars || [])
    readonly property real plotBottom: height - 20

    Text {
        visible: root.empty
        anchors.centerIn: parent
        text: "暂无数据"
        color: Theme.colors.onSurfaceVariant
    }

    Row {
        id: row
        visible: !root.empty
        x: 8
        width: root.width - 16
        height: root.height
        Repeater {
            model: root.bars
            delegate: Item {
                id: slot
                required property var modelData
                width: row.width / Math.max(1, root.bars.length)
                height: row.height
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(24, slot.width - 8)
                    y: 0
                    height: root.plotBottom
                    radius: 4
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
                }
                Rectangle {
                    visible: slot.modelData.measured === true
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(24, slot.width - 8)
                    height: slot.modelData.height * root.plotBottom
                    y: root.plotBottom - height
                    radius: 4
                    color: slot.modelData.colour
                }
                // A line that measured no speed: its place and name, no bar.
                Text {
                    visible: slot.modelData.measured !== true
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: root.plotBottom - height - 4
                    text: "—"
                    font.pixelSize: 14
                    color: Theme.colors.onSurfaceVariant
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: root.plotBottom + 4
                    width: slot.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: slot.modelData.label
                    font.pixelSize: 10
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }
}
