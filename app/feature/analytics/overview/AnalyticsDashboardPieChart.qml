import QtQuick
import Tavrel.App

// The download/upload ring with the total in its hole; shares come ready-made.
Item {
    id: root
    property var pie: ({})
    readonly property bool empty: pie.empty !== false

    onPieChanged: canvas.requestPaint()

    Text {
        visible: root.empty
        anchors.centerIn: parent
        text: "暂无数据"
        color: Theme.colors.onSurfaceVariant
    }

    Canvas {
        id: canvas
        visible: !root.empty
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (root.empty)
                return;
            const cx = width / 2, cy = height / 2, r = Math.min(width, height) / 2 - 8;
            ctx.lineWidth = 28;
            const ring = (from, share, colour) => {
                ctx.strokeStyle = colour;
                ctx.beginPath();
                ctx.arc(cx, cy, r - 14, from, from + share * 2 * Math.PI);
                ctx.stroke();
            };
            const start = -Math.PI / 2;
            if (root.pie.downloadShare + root.pie.uploadShare <= 0) {
                ring(start, 1, "rgba(128,128,128,0.25)");
                return;
            }
            ring(start, root.pie.downloadShare, Theme.palette.metricPrimary);
            ring(start + root.pie.downloadShare * 2 * Math.PI, root.pie.uploadShare, Theme.palette.metricPositive);
        }
    }

    Text {
        visible: !root.empty
        anchors.centerIn: parent
        text: root.pie.centre || ""
        font.bold: true
        color: Theme.colors.onSurface
    }
    Row {
        visible: !root.empty
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        // The ring's colours as words: their ink shades, readable on the card in every theme.
        Text {
            text: "下载 " + (root.pie.downloadTitle || "")
            color: Theme.palette.metricPrimaryText
            font.pixelSize: 11
        }
        Text {
            text: "上传 " + (root.pie.uploadTitle || "")
            color: Theme.palette.metricPositiveText
            font.pixelSize: 11
        }
    }
}
