import QtQuick
import Tavrel.App

// A full-width button of the toast test page: 48 high, rounded, its text in the ink that its
// fill is paired with (white on the theme's solid fills).
Rectangle {
    id: button

    property string text
    property color tone
    property color ink: Theme.palette.onAccent
    signal tapped()

    height: 48
    radius: 10
    color: tap.pressed ? Qt.darker(tone, 1.1) : tone

    Text {
        anchors.centerIn: parent
        text: button.text
        color: button.ink
        font.pixelSize: 15
        font.weight: Font.Medium
    }
    TapHandler {
        id: tap
        onTapped: button.tapped()
    }
}
