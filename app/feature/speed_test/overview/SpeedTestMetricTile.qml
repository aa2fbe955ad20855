import QtQuick
import Tavrel.App

// A tinted tile: an icon, the title and the figure.
Rectangle {
    id: tile

    property string title: ""
    property string icon: ""
    property string value: ""
    property color tint: "#2196F3"

    height: 84
    radius: 10
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.08)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.25)

    Column {
        anchors.centerIn: parent
        spacing: 4
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            AppSvgIcon {
                assetName: "assets/icons/" + tile.icon + ".svg"
                size: 16
                color: tile.tint
            }
            Text { text: tile.title; color: "#616161"; font.pixelSize: 13 }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.value
            color: tile.tint
            font.pixelSize: 18
            font.bold: true
        }
    }
}
