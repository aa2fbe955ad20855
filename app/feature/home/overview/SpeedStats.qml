import QtQuick
import Tavrel.App

// The live download and upload rates and the delay, in three equal columns; a rate whose
// figure and unit need more room takes it from the delay, which needs less.
Row {
    id: stats

    readonly property real column: (width - 2 * spacing) / 3
    readonly property real rateColumn: Math.max(column, downloadTile.needed, uploadTile.needed)

    spacing: 12

    SpeedStatsModel {
        id: model
    }

    SpeedTile {
        id: downloadTile
        width: stats.rateColumn
        download: true
        accent: Theme.palette.positive
        text: model.downloadText
    }
    SpeedTile {
        id: uploadTile
        width: stats.rateColumn
        download: false
        accent: Theme.palette.accent
        text: model.uploadText
    }
    DelayTile {
        width: stats.width - 2 * (stats.rateColumn + stats.spacing)
    }
}
