import QtQuick
import Tavrel.App

// A tinted tile: an icon, the title and the figure. The figure stays inside its tile: a long
// one is set smaller, never into the next tile.
Rectangle {
    id: tile

    property string title: ""
    property string icon: ""
    property string value: ""
    property color tint: Theme.palette.metricPrimary

    height: 84
    radius: 10
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.08)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.25)

    Column {
        anchors.centerIn: parent
        width: tile.width - 12
        spacing: 4
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            AppSvgIcon {
                assetName: "assets/icons/" + tile.icon + ".svg"
                size: 16
                color: tile.tint
            }
            Text { text: tile.title; color: PagePalette.textSecondary; font.pixelSize: 13 }
        }
        Text {
            objectName: "metricTileValue"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.value
            color: tile.tint
            font.pixelSize: 18
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            elide: Text.ElideRight
        }
    }
}
