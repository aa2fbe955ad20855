pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// A line chart over ready-made points: `series` holds lists of y fractions (0 bottom, 1 top;
// null where nothing was measured, which leaves a gap), `chart` the labels and whether there is
// anything to draw.
Item {
    id: root
    property var chart: ({})
    property var series: []
    readonly property bool empty: root.chart.empty !== false
    readonly property real plotLeft: 40
    readonly property real plotBottom: height - 20
    // The room the labels have, handed to the controller that picks how many there are.
    readonly property real plotWidth: width - plotLeft
    readonly property font labelFont: Qt.font({ pixelSize: 10 })
    // The sample axis's places, one per label ("" where none is shown). Counted from the model,
    // not the repeater: its count grows while the labels are made, after they were placed.
    readonly property int places: root.empty ? 0 : (root.chart.labels || []).length

    // The value labels shown, and where each point is drawn and on what (a dot's middle, the
    // plot), for the window sweeps' measures.
    readonly property var valueLabels: root.empty ? [] : (root.chart.yLabels || [])
    readonly property var marks: {
        const out = [];
        if (root.empty)
            return out;
        const plot = { x: root.plotLeft + 1, y: 1, width: root.plotWidth - 2, height: root.plotBottom - 2 };
        for (let s = 0; s < root.series.length; ++s) {
            const values = root.series[s].values || [];
            const n = values.length;
            for (let i = 0; i < n; ++i) {
                if (values[i] === null || values[i] === undefined)
                    continue;
                const x = root.plotLeft + (n > 1 ? i * root.plotWidth / (n - 1) : root.plotWidth / 2);
                const y = root.plotBottom - values[i] * root.plotBottom;
                out.push({ name: "line " + s + " point " + i, box: { x: x - 1, y: y - 1, width: 2, height: 2 }, on: [plot] });
            }
        }
        return out;
    }

    onSeriesChanged: canvas.requestPaint()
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
            const w = width - root.plotLeft, h = root.plotBottom;
            ctx.strokeStyle = "rgba(128,128,128,0.3)";
            ctx.lineWidth = 1;
            ctx.strokeRect(root.plotLeft, 0, w, h);
            for (let s = 0; s < root.series.length; ++s) {
                const values = root.series[s].values || [];
                const n = values.length;
                if (n === 0)
                    continue;
                const xAt = i => root.plotLeft + (n > 1 ? i * w / (n - 1) : w / 2);
                const yAt = v => h - v * h;
                ctx.strokeStyle = root.series[s].colour;
                ctx.fillStyle = root.series[s].colour;
                ctx.lineWidth = 2;
                const measured = i => values[i] !== null && values[i] !== undefined;
                ctx.beginPath();
                for (let i = 0; i < n; ++i) {
                    if (!measured(i))
                        continue;
                    if (i === 0 || !measured(i - 1))
                        ctx.moveTo(xAt(i), yAt(values[i]));
                    else
                        ctx.lineTo(xAt(i), yAt(values[i]));
                }
                ctx.stroke();
                for (let j = 0; j < n; ++j) {
                    if (!measured(j))
                        continue;
                    ctx.beginPath();
                    ctx.arc(xAt(j), yAt(values[j]), 2.5, 0, 2 * Math.PI);
                    ctx.fill();
                }
            }
        }
    }

    Repeater {
        model: root.empty ? [] : (root.chart.yLabels || [])
        delegate: Text {
            required property var modelData
            x: 0
            // Beside its grid line, held inside the chart at the top.
            y: Math.max(0, root.plotBottom - modelData.at * root.plotBottom - height / 2)
            width: root.plotLeft - 4
            horizontalAlignment: Text.AlignRight
            text: modelData.text
            font: root.labelFont
            color: Theme.colors.onSurfaceVariant
        }
    }
    Repeater {
        model: root.empty ? [] : (root.chart.labels || [])
        delegate: Text {
            required property var modelData
            required property int index
            // Under its point, held inside the plot's width at the ends.
            x: Math.max(root.plotLeft, Math.min(root.width - width, root.plotLeft
                + (root.places > 1 ? index * root.plotWidth / (root.places - 1) : root.plotWidth / 2) - width / 2))
            y: root.plotBottom + 4
            text: modelData
            font: root.labelFont
            color: Theme.colors.onSurfaceVariant
        }
    }
}
