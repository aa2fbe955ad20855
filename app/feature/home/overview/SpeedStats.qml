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
        accent: Theme.palette.positive
        text: model.downloadText
    }
    SpeedTile {
        width: stats.column
        download: false
        accent: Theme.palette.accent
        text: model.uploadText
    }
    DelayTile {
        width: stats.column
    }
}
