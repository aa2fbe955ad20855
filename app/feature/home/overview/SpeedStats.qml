import QtQuick
import Tavrel.App

// The live download and upload rates and the delay, in three equal columns.
Row {
    id: stats

    readonly property real column: (width - 2 * spacing) / 3

    spacing: 12

    SpeedStatsModel {
        id: model
    }

    SpeedTile {
        width: stats.column
        download: true
        accent: "#10B981"
        text: model.downloadText
    }
    SpeedTile {
        width: stats.column
        download: false
        accent: "#7C3AED"
        text: model.uploadText
    }
    DelayTile {
        width: stats.column
    }
}
