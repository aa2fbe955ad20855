import QtQuick
import Tavrel.App

// A section's heading row: a short accent bar, then the heading.
Row {
    id: heading

    property string text: ""

    spacing: 8

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: 16
        radius: 1.5
        color: PagePalette.accentText
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: heading.text
        font: Theme.text.titleMedium.font
        color: PagePalette.textMain
    }
}
