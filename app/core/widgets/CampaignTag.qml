import QtQuick
import Tavrel.App

// A small pill label of the campaign cards, as wide as its text.
Rectangle {
    id: tag

    property string label: ""
    property color backgroundColor: Theme.palette.noticeFill
    property color textColor: Theme.palette.noticeInk

    implicitWidth: text.implicitWidth + 18
    implicitHeight: text.implicitHeight + 10
    radius: height / 2
    color: backgroundColor

    Text {
        id: text
        anchors.centerIn: parent
        text: tag.label
        color: tag.textColor
        font.pixelSize: 11
        font.weight: Font.ExtraBold
    }
}
