import QtQuick
import Tavrel.App

// The insight pages' title bar: back, the title, and the page's icon buttons at the end.
Rectangle {
    id: bar

    property string title: ""
    default property alias actions: actionRow.data

    height: 52
    color: PagePalette.surface

    SpeedTestIconButton {
        id: back
        objectName: "speed-test-back"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        icon: "arrow-back"
        tip: "返回"
        onTapped: Navigator.pop()
    }
    Text {
        anchors.left: back.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: PagePalette.textMain
        font.pixelSize: 18
        font.bold: true
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: PagePalette.divider
    }
}
