import QtQuick
import Tavrel.App

// The download/upload ring with the total in its hole; shares come ready-made.
Item {
    id: root
    property var pie: ({})
    readonly property bool empty: pie.empty !== false
    // The ring stands above its legend, a gap between them: its middle, its outer radius and
    // its thickness.
    readonly property real ringHeight: height - legend.height - 12
    readonly property real centreX: width / 2
    readonly property real centreY: ringHeight / 2
    readonly property real outerRadius: Math.max(0, Math.min(width, ringHeight) / 2 - 8)
    readonly property real thickness: Math.min(28, outerRadius / 2)
    // Each section's middle and the card just outside and inside the ring there, for the window
    // sweeps' measures.
    readonly property var marks: {
        const out = [];
        if (root.empty || !(root.outerRadius > 0))
            return out;
        const sections = [["download", 0, root.pie.downloadShare], ["upload", root.pie.downloadShare, root.pie.uploadShare]];
        for (const [name, from, share] of sections) {
            if (!(share > 0.02))
                continue;
            const angle = -Math.PI / 2 + (from + share / 2) * 2 * Math.PI;
            const at = r => ({ x: root.centreX + r * Math.cos(angle) - 2, y: root.centreY + r * Math.sin(angle) - 2, width: 4, height: 4 });
            out.push({ name: name, box: at(root.outerRadius - root.thickness / 2),
                       on: [at(root.outerRadius + 5), at(root.outerRadius - root.thickness - 5)] });
        }
        return out;
    }

    // The sections' colours: a change of theme paints the ring again.
    readonly property color downloadColor: Theme.palette.metricPrimary
    readonly property color uploadColor: Theme.palette.metricPositive

    onPieChanged: canvas.requestPaint()
    onDownloadColorChanged: canvas.requestPaint()
    onUploadColorChanged: canvas.requestPaint()
    onRingHeightChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()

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
            const cx = root.centreX, cy = root.centreY, r = root.outerRadius;
            ctx.lineWidth = root.thickness;
            const ring = (from, share, colour) => {
                ctx.strokeStyle = colour;
                ctx.beginPath();
                ctx.arc(cx, cy, r - root.thickness / 2, from, from + share * 2 * Math.PI);
                ctx.stroke();
            };
            const start = -Math.PI / 2;
            if (root.pie.downloadShare + root.pie.uploadShare <= 0) {
                ring(start, 1, "rgba(128,128,128,0.25)");
                return;
            }
            ring(start, root.pie.downloadShare, root.downloadColor);
            ring(start + root.pie.downloadShare * 2 * Math.PI, root.pie.uploadShare, root.uploadColor);
        }
    }

    Text {
        visible: !root.empty
        x: root.centreX - width / 2
        y: root.centreY - height / 2
        text: root.pie.centre || ""
        font.bold: true
        color: Theme.colors.onSurface
    }
    Row {
        id: legend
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
