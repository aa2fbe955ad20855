import QtQuick
import Tavrel.App

// A line of the face B drawer's header that copies its text: the text, then "点击复制" or
// "已复制".
Item {
    id: line
    property string shown: ""
    property alias copyText: copier.text
    property alias userId: copier.userId
    property color textColor: "black"
    property color subText: "gray"
    implicitHeight: 18
    implicitWidth: lineRow.implicitWidth

    CopyableTextController { id: copier }

    Row {
        id: lineRow
        spacing: 6
        Text {
            text: line.shown
            font.pixelSize: 12
            color: line.textColor
            elide: Text.ElideRight
            width: Math.min(implicitWidth, line.width - hint.implicitWidth - 6)
        }
        Text {
            id: hint
            text: copier.hint
            font.pixelSize: 11
            color: copier.copied ? Theme.palette.accentText : line.subText
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: copier.copy()
    }
}
