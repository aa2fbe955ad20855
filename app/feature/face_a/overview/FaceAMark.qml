import QtQuick
import Tavrel.App

// A face A mark (hub cards, bottom bar): one of our drawings ("assets/icons/….svg"), or short letters ("HTTP").
Item {
    id: mark

    property string icon
    property color tint
    property real size: 20
    property alias font: letters.font

    readonly property bool drawing: mark.icon.endsWith(".svg")

    implicitWidth: mark.drawing ? mark.size : letters.implicitWidth
    implicitHeight: mark.drawing ? mark.size : letters.implicitHeight

    AppSvgIcon {
        anchors.centerIn: parent
        visible: mark.drawing
        assetName: mark.drawing ? mark.icon : ""
        size: mark.size
        color: mark.tint
    }
    Text {
        id: letters
        anchors.centerIn: parent
        visible: !mark.drawing
        text: mark.drawing ? "" : mark.icon
        color: mark.tint
        font.bold: true
    }
}
