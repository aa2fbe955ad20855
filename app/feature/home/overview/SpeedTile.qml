import QtQuick
import Tavrel.App

// One rate: an arrow in the tile's colour and the rate on one line.
Rectangle {
    id: tile

    property string text: "0 B/s"
    property color accent: Theme.palette.positive
    property bool download: true
    // The figure colour of the connect button's theme (its `textPrimary` field).
    readonly property color figureColor: Theme.connectionButton.textPrimary ? Theme.connectionButton.textPrimary : Theme.colors.onSurface

    implicitHeight: 40
    radius: 20
    color: Qt.rgba(accent.r, accent.g, accent.b, Theme.tint.wash)

    Row {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, tile.width - 16)
        spacing: 6

        AppSvgIcon {
            id: arrow
            anchors.verticalCenter: parent.verticalCenter
            assetName: tile.download ? "assets/icons/arrow-down.svg" : "assets/icons/arrow-up.svg"
            size: 14
            color: tile.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, tile.width - 16 - arrow.width - 6)
            text: tile.text
            elide: Text.ElideRight
            maximumLineCount: 1
            color: tile.figureColor
            font.family: Theme.text.labelLarge.font.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
