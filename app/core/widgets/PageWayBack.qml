import QtQuick
import Tavrel.App

// The way back of a page that may be opened by its path alone, with nothing beneath it: its ←
// calls leave(), and so do Esc, Backspace, Alt+Left, the keyboard's back key and the mouse's
// back button while the page is shown and no surface lies over it (a surface that is up takes
// its keys itself, and its barrier the presses). Navigator.back() decides where that leads.
Item {
    id: wayBack

    anchors.fill: parent

    function leave() {
        Navigator.back()
    }

    Shortcut {
        // A text field takes Backspace for itself while it has the focus.
        sequences: ["Esc", "Backspace", "Alt+Left", "Back"]
        context: Qt.WindowShortcut
        enabled: wayBack.visible
        onActivated: wayBack.leave()
    }
    // The mouse's back button anywhere on the page; every other button passes through.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: wayBack.leave()
    }
}
