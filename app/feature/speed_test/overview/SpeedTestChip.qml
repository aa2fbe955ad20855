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
    // Locked chips (a run under way) take no tap; the others fade, the lit one (the type that
    // runs) stays readable.
    opacity: enabled || selected ? 1 : 0.5
    color: chip.selected ? PagePalette.buttonFill : PagePalette.chipFill
    border.color: chip.selected ? PagePalette.buttonFill : PagePalette.divider

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: chip.selected ? PagePalette.onButton : PagePalette.chipText
        font.pixelSize: 13
    }
    TapHandler {
        onTapped: chip.tapped()
    }
}
