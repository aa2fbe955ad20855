import QtQuick
import Tavrel.App

// One rate: an arrow in the tile's colour and the rate on one line, always whole: the tile
// asks for the room its figure and unit need (`needed`), and the figures' row gives it.
Rectangle {
    id: tile

    property string text: "0 B/s"
    property color accent: Theme.palette.positive
    property bool download: true
    // The figure colour of the connect button's theme (its `textPrimary` field).
    readonly property color figureColor: Theme.connectionButton.textPrimary ? Theme.connectionButton.textPrimary : Theme.colors.onSurface
    // The width that shows the arrow and the whole rate with the tile's margins.
    readonly property real needed: content.implicitWidth + 16

    implicitHeight: 40
    radius: 20
    color: Qt.rgba(accent.r, accent.g, accent.b, Theme.tint.wash)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6

        AppSvgIcon {
            id: arrow
            anchors.verticalCenter: parent.verticalCenter
            assetName: tile.download ? "assets/icons/arrow-down.svg" : "assets/icons/arrow-up.svg"
            size: 14
            color: tile.accent
        }
        Text {
            objectName: "speedTileFigure"
            anchors.verticalCenter: parent.verticalCenter
            text: tile.text
            maximumLineCount: 1
            color: tile.figureColor
            font.family: Theme.text.labelLarge.font.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
