import QtQuick
import Tavrel.App

// A section title of the feedback page with its required marker at the right, in red.
Item {
    id: header

    property string title
    property string marker

    implicitHeight: titleText.implicitHeight

    Text {
        id: titleText
        text: header.title
        color: AuthDesign.ink
        font.pixelSize: 14
        font.bold: true
    }
    Text {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: header.marker
        color: AuthDesign.danger
        font.pixelSize: 11
    }
}
