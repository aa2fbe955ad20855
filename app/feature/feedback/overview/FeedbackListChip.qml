import QtQuick
import Tavrel.App

// A pill of the feedback list's cards: a small dot and a one-line text, at most 180 wide.
Rectangle {
    id: chip

    property string text
    property color dot
    property bool emphasised: false

    width: Math.min(180, label.implicitWidth + 30)
    height: 24
    radius: 12
    color: emphasised ? AuthDesign.surface : AuthDesign.tint
    border.color: emphasised ? AuthDesign.focusBorder : AuthDesign.hairline

    Rectangle {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: chip.dot
    }
    Text {
        id: label
        x: 22
        width: chip.width - 30
        anchors.verticalCenter: parent.verticalCenter
        text: chip.text
        elide: Text.ElideRight
        maximumLineCount: 1
        color: chip.emphasised ? AuthDesign.ink : AuthDesign.muted
        font.pixelSize: 12
        font.bold: chip.emphasised
    }
}
