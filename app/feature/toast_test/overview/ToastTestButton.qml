import QtQuick
import Tavrel.App

// A full-width button of the toast test page: 48 high, rounded, white text on its colour.
Rectangle {
    id: button

    property string text
    property color tone
    signal tapped()

    height: 48
    radius: 10
    color: tap.pressed ? Qt.darker(tone, 1.1) : tone

    Text {
        anchors.centerIn: parent
        text: button.text
        color: "white"
        font.pixelSize: 15
        font.weight: Font.Medium
    }
    TapHandler {
        id: tap
        onTapped: button.tapped()
    }
}
