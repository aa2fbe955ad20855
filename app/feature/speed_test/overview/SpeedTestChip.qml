import QtQuick
import Tavrel.App

// A selectable chip of the type selector and the records filter.
Rectangle {
    id: chip

    property string text: ""
    property bool selected: false
    signal tapped()

    width: label.implicitWidth + 28
    height: 32
    radius: 16
    color: chip.selected ? "#E3F2FD" : "#F5F5F5"
    border.color: chip.selected ? "#2196F3" : "#E0E0E0"

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: chip.selected ? "#1565C0" : "#424242"
        font.pixelSize: 13
    }
    TapHandler {
        onTapped: chip.tapped()
    }
}
