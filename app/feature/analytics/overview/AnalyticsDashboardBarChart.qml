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
    // The track behind each bar, over the card: a bar is shaded to read on it (and so on the
    // card), whatever its quality's colour.
    readonly property color trackColor: Qt.tint(Theme.colors.surface, Qt.rgba(0.5, 0.5, 0.5, 0.12))
    readonly property real slotWidth: (root.width - 16) / Math.max(1, root.bars.length)
    readonly property real barWidth: Math.min(24, root.slotWidth - 8)
    // Where each bar is drawn and what it lies on (its track above it, the card beside it), for
    // the window sweeps' measures.
    readonly property var marks: {
        const out = [];
        for (let i = 0; i < root.bars.length; ++i) {
            const bar = root.bars[i];
            const h = bar.height * root.plotBottom;
            if (bar.measured !== true || h < 8)
                continue;
            const left = 8 + i * root.slotWidth + (root.slotWidth - root.barWidth) / 2;
            const top = root.plotBottom - h;
            const on = [];
            if (top > 12)
                on.push({ x: left + 4, y: 4, width: root.barWidth - 8, height: top - 8 });
            if ((root.slotWidth - root.barWidth) / 2 >= 4)
                on.push({ x: left - 3, y: root.plotBottom - h / 2 - 2, width: 2, height: 4 });
            out.push({ name: "bar " + i, box: { x: left + 3, y: top + 3, width: root.barWidth - 6, height: h - 6 }, on: on });
        }
        return out;
    }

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
                width: root.slotWidth
                height: row.height
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.barWidth
                    y: 0
                    height: root.plotBottom
                    radius: 4
                    color: root.trackColor
                }
                Rectangle {
                    visible: slot.modelData.measured === true
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.barWidth
                    height: slot.modelData.height * root.plotBottom
                    y: root.plotBottom - height
                    radius: 4
                    color: Theme.readableShade(slot.modelData.colour, root.trackColor, 3.2)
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
