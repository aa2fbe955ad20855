import QtQuick
import Tavrel.App

// A struck-through text (a list price beside the price paid). The strike is drawn here, in the
// text's colour across its line at the font's strike-out height: the font's own strike-out is
// not drawn with the interface's subset faces, and a price without it reads as a second price.
Text {
    id: struck

    FontMetrics {
        id: metrics
        font: struck.font
    }
    Rectangle {
        objectName: "strike"
        visible: struck.text !== ""
        x: struck.horizontalAlignment === Text.AlignRight ? struck.width - struck.contentWidth
           : struck.horizontalAlignment === Text.AlignHCenter ? (struck.width - struck.contentWidth) / 2 : 0
        y: Math.round(struck.baselineOffset - metrics.strikeOutPosition - height / 2)
        width: Math.min(struck.width, struck.contentWidth)
        height: Math.max(1, Math.round(metrics.lineWidth))
        color: struck.color
    }
}
